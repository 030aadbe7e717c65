// The caller's key decoder: the bytes of the caller's line in (CP437), the caller's keys out, one
// character each. The escape sequences that terminals send for cursor, editing and function
// keys (ESC [ parameters final, ESC O x, ESC [ [ x, ESC and one more byte) are recognised whole
// and give no key: none of their bytes may count as text or as a menu key. An ESC with nothing
// after it for kCallerEscapeMs is the ESC key; a sequence left unfinished that long is dropped.
// DEL (127) is back-space (8). What a Zmodem receiver sends is no key either: a header (`**` or
// `*`, CAN, then A, B or C) is dropped to its end (a hex header's line end and XON, a binary
// header's type, position and check value), and of a run of CANs (a cancel) only the first is a
// key (Ctrl-X), the rest and the back-spaces after them give none. A `*` is held until the next
// byte shows what it is, or kCallerEscapeMs has gone. An explicit state machine fed one
// byte at a time; times are milliseconds on the door's clock.
#pragma once

#include <cstdint>
#include <deque>
#include <string>

#include "platform/terminal/escape_parser.h"

// Longer than the local keyboard's pause: the caller's bytes may come over a slow modem or a
// network that splits them.
constexpr int64_t kCallerEscapeMs = 250;

enum class CallerKeyState : uint8_t {
    Ground,       // between keys
    Sequence,     // inside an escape sequence (see escape)
    Star,         // after `*`
    StarStar,     // after `**`
    FrameStart,   // after `*` or `**` and CAN: the header's kind next
    HexFrame,     // inside a hex header, up to its line end
    BinaryFrame,  // inside a binary header, frameLeft bytes to go
    FrameTail,    // after a hex header: its XON
    Cancel,       // after a CAN (the key Ctrl-X)
    CancelRun,    // inside a run of CANs and the back-spaces after it
};

struct CallerKeyDecoder {
    CallerKeyState state = CallerKeyState::Ground;
    EscapeParser escape;
    int frameLeft = 0;          // bytes a header may still hold
    bool frameEscaped = false;  // a binary header's last byte was its escape (CAN)
    int64_t lastByteMs = 0;
    std::deque<char> keys;
};

// True when the byte may begin a sequence (the decoder then needs the time it came).
bool CallerKeyMayHold(uint8_t byte);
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
