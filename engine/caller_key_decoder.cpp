// The caller's key decoder as a state machine; its escape sequences go through the shared
// parser (platform/terminal/escape_parser.h) and none gives a key: ESC and one byte 0x30-0x7E
// is one Alt key, ESC and intermediates go on to a final byte. A control or a high byte inside
// a sequence breaks it off and counts as itself. Zmodem's
// headers: ZPAD (`*`), ZDLE (CAN), then A (binary: type, four bytes, CRC-16), C (the same with
// CRC-32) or B (hex: fourteen digits, CR, LF or 0x8A, then XON but after ZFIN and ZACK); inside
// a binary header ZDLE escapes the byte after it.
#include "engine/caller_key_decoder.h"

namespace {

constexpr uint8_t kEscape = 27;
constexpr uint8_t kDelete = 127;
constexpr uint8_t kBackSpace = 8;
constexpr uint8_t kStar = '*';
constexpr uint8_t kCan = 24;
constexpr uint8_t kXon = 17;
constexpr int kHexFrameBytes = 16;  // after B: fourteen digits, CR, LF

bool IsIntermediate(uint8_t c) {
    return c >= 0x20 && c <= 0x2F;
}

void Key(CallerKeyDecoder& d, uint8_t c) {
    d.keys.push_back(static_cast<char>(c));
}

// A byte between keys.
void Ground(CallerKeyDecoder& d, uint8_t c) {
    if (c == kEscape) {
        d.state = CallerKeyState::Sequence;
        EscapeStart(d.escape);
    } else if (c == kStar)
        d.state = CallerKeyState::Star;
    else if (c == kCan) {
        Key(d, kCan);  // Ctrl-X stops a display at once; a second CAN makes it a cancel
        d.state = CallerKeyState::Cancel;
    } else {
        Key(d, c == kDelete ? kBackSpace : c);
    }
}

// A byte that breaks a sequence off: the sequence is dropped, the byte counts.
void BreakOff(CallerKeyDecoder& d, uint8_t c) {
    d.state = CallerKeyState::Ground;
    Ground(d, c);
}

// A byte inside an escape sequence: whole sequences give no key.
void SequenceByte(CallerKeyDecoder& d, uint8_t c) {
    switch (EscapeFeed(d.escape, c).kind) {
        case EscapeStepKind::Held:
            return;
        case EscapeStepKind::EscapeAlone:
            return Key(d, kEscape);
        case EscapeStepKind::EscapeByte:
            if (IsIntermediate(c)) return EscapeBeginIntermediate(d.escape);
            if (c >= 0x30 && c <= 0x7E) {
                d.state = CallerKeyState::Ground;  // ESC and one byte (Alt + key): one key, no text
                return;
            }
            Key(d, kEscape);  // ESC, then a control or a high byte of its own
            return BreakOff(d, c);
        case EscapeStepKind::Final:
            d.state = CallerKeyState::Ground;
            return;
        case EscapeStepKind::BrokenOff:
            return BreakOff(d, c);
    }
}

// A byte after `*` or `**`: another star, the CAN of a header, or the stars were keys.
void StarByte(CallerKeyDecoder& d, uint8_t c) {
    if (c == kCan) {
        d.state = CallerKeyState::FrameStart;
    } else if (c == kStar) {
        if (d.state == CallerKeyState::StarStar) Key(d, kStar);  // three: the first was a key
        d.state = CallerKeyState::StarStar;
    } else {
        Key(d, kStar);
        if (d.state == CallerKeyState::StarStar) Key(d, kStar);
        BreakOff(d, c);
    }
}

// The header's kind after `*` CAN.
void FrameStartByte(CallerKeyDecoder& d, uint8_t c) {
    d.frameEscaped = false;
    if (c == 'B') {
        d.state = CallerKeyState::HexFrame;
        d.frameLeft = kHexFrameBytes;
    } else if (c == 'A' || c == 'C') {
        d.state = CallerKeyState::BinaryFrame;
        d.frameLeft = c == 'A' ? 7 : 9;
    } else if (c == kCan) {
        d.state = CallerKeyState::CancelRun;
    } else {
        BreakOff(d, c);
    }
}

void HexFrameByte(CallerKeyDecoder& d, uint8_t c) {
    if (c == '\n' || c == 0x8A)
        d.state = CallerKeyState::FrameTail;
    else if (--d.frameLeft <= 0)
        d.state = CallerKeyState::Ground;  // no line end where one belongs: the header is over
}

void BinaryFrameByte(CallerKeyDecoder& d, uint8_t c) {
    if (!d.frameEscaped && c == kCan) {
        d.frameEscaped = true;
        return;
    }
    d.frameEscaped = false;
    if (--d.frameLeft <= 0) d.state = CallerKeyState::Ground;
}

// The byte after a CAN: a second starts a cancel, whose further bytes give no key.
void CancelByte(CallerKeyDecoder& d, uint8_t c) {
    if (c == kCan) {
        d.state = CallerKeyState::CancelRun;
        return;
    }
    BreakOff(d, c);
}

}  // namespace

bool CallerKeyMayHold(uint8_t byte) {
    return byte == kEscape || byte == kStar || byte == kCan;  // CAN: a cancel may follow
}

void CallerKeyTick(CallerKeyDecoder& d, int64_t nowMs) {
    if (!CallerKeyPending(d) || nowMs < CallerKeyFlushAt(d)) return;
    // What was held alone is a key; a header or a cancel left unfinished is dropped.
    if (d.state == CallerKeyState::Sequence && EscapeTimeOut(d.escape) == EscapeState::Escape)
        Key(d, kEscape);
    if (d.state == CallerKeyState::Star || d.state == CallerKeyState::StarStar) Key(d, kStar);
    if (d.state == CallerKeyState::StarStar) Key(d, kStar);
    d.state = CallerKeyState::Ground;
}

void CallerKeyFeed(CallerKeyDecoder& d, uint8_t byte, int64_t nowMs) {
    CallerKeyTick(d, nowMs);
    d.lastByteMs = nowMs;
    switch (d.state) {
        case CallerKeyState::Ground:
            return Ground(d, byte);
        case CallerKeyState::Sequence:
            return SequenceByte(d, byte);
        case CallerKeyState::Star:
        case CallerKeyState::StarStar:
            return StarByte(d, byte);
        case CallerKeyState::FrameStart:
            return FrameStartByte(d, byte);
        case CallerKeyState::HexFrame:
            return HexFrameByte(d, byte);
        case CallerKeyState::BinaryFrame:
            return BinaryFrameByte(d, byte);
        case CallerKeyState::FrameTail:
            if (byte == kXon) {
                d.state = CallerKeyState::Ground;
                return;
            }
            return BreakOff(d, byte);
        case CallerKeyState::Cancel:
            return CancelByte(d, byte);
        case CallerKeyState::CancelRun:
            if (byte == kCan || byte == kBackSpace) return;
            return BreakOff(d, byte);
    }
}

bool CallerKeyPending(const CallerKeyDecoder& d) {
    return d.state != CallerKeyState::Ground;
}

int64_t CallerKeyFlushAt(const CallerKeyDecoder& d) {
    return d.lastByteMs + kCallerEscapeMs;
}

std::string CallerKeyNext(CallerKeyDecoder& d) {
    if (d.keys.empty()) return "";
    std::string key(1, d.keys.front());
    d.keys.pop_front();
    return key;
}
