// The caller's key decoder: the bytes of the caller's line in (CP437), the caller's keys out, one
// character each. The escape sequences that terminals send for cursor, editing and function
// keys (ESC [ parameters final, ESC O x, ESC [ [ x, ESC and one more byte) are recognised whole
// and give no key: none of their bytes may count as text or as a menu key. An ESC with nothing
// after it for kCallerEscapeMs is the ESC key; a sequence left unfinished that long is dropped.
// DEL (127) is back-space (8). An explicit state machine fed one byte at a time; times are
// milliseconds on the door's clock.
#pragma once

#include <cstdint>
#include <deque>
#include <string>

// Longer than the local keyboard's pause: the caller's bytes may come over a slow modem or a
// network that splits them.
constexpr int64_t kCallerEscapeMs = 250;

enum class CallerKeyState : uint8_t {
    Ground,        // between keys
    Escape,        // after ESC
    Intermediate,  // after ESC and intermediate bytes (ESC ( B ...)
    Csi,           // after ESC [
    LinuxF,        // after ESC [ [ (the Linux console's F1-F5)
    Ss3,           // after ESC O
};

struct CallerKeyDecoder {
    CallerKeyState state = CallerKeyState::Ground;
    bool csiStarted = false;  // a byte came after ESC [
    int64_t lastByteMs = 0;
    std::deque<char> keys;
};

// Feeds one byte received at nowMs.
void CallerKeyFeed(CallerKeyDecoder& d, uint8_t byte, int64_t nowMs);
// Ends a sequence left unfinished for kCallerEscapeMs: a lone ESC becomes the ESC key.
void CallerKeyTick(CallerKeyDecoder& d, int64_t nowMs);
// True while bytes are held that may still become part of a sequence.
bool CallerKeyPending(const CallerKeyDecoder& d);
// When a held sequence will be ended (meaningful only while pending).
int64_t CallerKeyFlushAt(const CallerKeyDecoder& d);
// Takes the next key, or "" when none.
std::string CallerKeyNext(CallerKeyDecoder& d);
