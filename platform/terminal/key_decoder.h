// The local keyboard's decoder: raw terminal bytes in, the PC's keys out. A key is one
// character, or two (code 0 and the scan code) for the extended keys. An explicit state
// machine fed one byte at a time; an escape sequence left unfinished for 50 ms is flushed
// (a lone ESC is the key 27). Times are milliseconds on any steady clock.
#pragma once

#include <cstdint>
#include <deque>
#include <string>

#include "platform/terminal/escape_parser.h"

constexpr int64_t kKeyEscapeTimeoutMs = 50;

enum class KeyState : uint8_t {
    Ground,    // between keys
    Sequence,  // inside an escape sequence (see escape)
    Utf8,      // inside a UTF-8 character
};

struct KeyDecoder {
    KeyState state = KeyState::Ground;
    int64_t lastByteMs = 0;
    bool afterCr = false;  // an LF right after CR is the same Enter
    EscapeParser escape;
    uint8_t utf8[4] = {};
    uint8_t utf8Have = 0;
    uint8_t utf8Need = 0;
    std::deque<std::string> keys;
};

// Feeds one byte received at nowMs.
void KeyDecoderFeed(KeyDecoder& d, uint8_t byte, int64_t nowMs);
// Flushes an unfinished sequence once 50 ms passed since its last byte.
void KeyDecoderTick(KeyDecoder& d, int64_t nowMs);
// True while bytes are held that may still become a key.
bool KeyDecoderPending(const KeyDecoder& d);
// When a pending sequence will be flushed (meaningful only while pending).
int64_t KeyDecoderFlushAt(const KeyDecoder& d);
// Takes the next decoded key, or "" when none.
std::string KeyDecoderNext(KeyDecoder& d);
