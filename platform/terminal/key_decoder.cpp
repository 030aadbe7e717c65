// The key decoder's state machine: ESC sequences of xterm, tmux/screen, rxvt and the Linux
// console become extended keys; Alt + letter arrives as ESC + letter or with the meta bit;
// UTF-8 characters become their CP437 byte. The sequences' bytes go through the shared parser
// (platform/terminal/escape_parser.h); this file holds the table of their keys.
#include "platform/terminal/key_decoder.h"

#include <utility>

#include "platform/terminal/cp437.h"

namespace {

constexpr uint8_t kF1 = 59, kF11 = 133, kF12 = 134;
constexpr uint8_t kHome = 71, kUp = 72, kPgUp = 73, kLeft = 75, kRight = 77, kEnd = 79, kDown = 80,
                  kPgDn = 81, kIns = 82, kDel = 83;

// Scan codes of the letters a..z (the Alt + letter keys).
constexpr uint8_t kLetterScan[26] = {30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
                                     49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};

// Queues an ordinary one-character key.
void Plain(KeyDecoder& d, uint8_t c) {
    d.keys.emplace_back(1, static_cast<char>(c));
}

// Queues an extended key: code 0 and the scan code.
void Extended(KeyDecoder& d, uint8_t scan) {
    std::string key(1, '\0');
    key.push_back(static_cast<char>(scan));
    d.keys.push_back(key);
}

// True for ASCII letters.
bool IsLetter(uint8_t c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Queues Alt + the letter c.
void AltLetter(KeyDecoder& d, uint8_t c) {
    Extended(d, kLetterScan[(c | 0x20) - 'a']);
}

// A byte with the top bit set outside UTF-8: Alt + letter when the meta bit marks a letter,
// otherwise the CP437 character itself.
void HighByte(KeyDecoder& d, uint8_t c) {
    uint8_t low = c & 0x7F;
    if (IsLetter(low))
        AltLetter(d, low);
    else
        Plain(d, c);
}

// ESC [ params ~ : the VT220 editing and function keys.
void TildeKey(KeyDecoder& d, int code) {
    switch (code) {
        case 1:
        case 7:
            return Extended(d, kHome);
        case 2:
            return Extended(d, kIns);
        case 3:
            return Extended(d, kDel);
        case 4:
        case 8:
            return Extended(d, kEnd);
        case 5:
            return Extended(d, kPgUp);
        case 6:
            return Extended(d, kPgDn);
        case 11:
        case 12:
        case 13:
        case 14:
        case 15:
            return Extended(d, static_cast<uint8_t>(kF1 + code - 11));
        case 17:
        case 18:
        case 19:
        case 20:
        case 21:
            return Extended(d, static_cast<uint8_t>(kF1 + 5 + code - 17));
        case 23:
            return Extended(d, kF11);
        case 24:
            return Extended(d, kF12);
        default:
            return;  // a key the PC does not have
    }
}

// The letter that ends ESC [ ... or ESC O ...: cursor keys, Home/End, F1-F4.
bool LetterKey(KeyDecoder& d, uint8_t c) {
    switch (c) {
        case 'A':
            Extended(d, kUp);
            return true;
        case 'B':
            Extended(d, kDown);
            return true;
        case 'C':
            Extended(d, kRight);
            return true;
        case 'D':
            Extended(d, kLeft);
            return true;
        case 'H':
            Extended(d, kHome);
            return true;
        case 'F':
            Extended(d, kEnd);
            return true;
        case 'P':
        case 'Q':
        case 'R':
        case 'S':
            Extended(d, static_cast<uint8_t>(kF1 + c - 'P'));
            return true;
        default:
            return false;
    }
}

// ESC O + byte: application-mode cursor keys, F1-F4 and the keypad.
void Ss3Key(KeyDecoder& d, uint8_t c) {
    if (LetterKey(d, c)) return;
    if (c == 'M') return Plain(d, 13);
    if (c >= 'p' && c <= 'y') return Plain(d, static_cast<uint8_t>('0' + c - 'p'));
    static constexpr char kKeypad[] = "*+,-./";  // ESC O j .. o
    if (c >= 'j' && c <= 'o') return Plain(d, static_cast<uint8_t>(kKeypad[c - 'j']));
    if (c == 'X') return Plain(d, '=');
}

// A byte between keys.
void Ground(KeyDecoder& d, uint8_t c);

// Ends a UTF-8 character that broke off: its bytes count one by one.
void AbandonUtf8(KeyDecoder& d) {
    d.state = KeyState::Ground;
    for (int i = 0; i < d.utf8Have; ++i) HighByte(d, d.utf8[i]);
    d.utf8Have = 0;
}

// A byte inside a UTF-8 character; a complete one becomes its CP437 byte.
void Utf8Byte(KeyDecoder& d, uint8_t c) {
    if ((c & 0xC0) != 0x80) {
        AbandonUtf8(d);
        return Ground(d, c);
    }
    d.utf8[d.utf8Have++] = c;
    if (d.utf8Have < d.utf8Need) return;
    d.state = KeyState::Ground;
    char32_t code;
    if (d.utf8Need == 2)
        code = ((d.utf8[0] & 0x1F) << 6) | (d.utf8[1] & 0x3F);
    else if (d.utf8Need == 3)
        code = ((d.utf8[0] & 0x0F) << 12) | ((d.utf8[1] & 0x3F) << 6) | (d.utf8[2] & 0x3F);
    else
        code = ((d.utf8[0] & 0x07) << 18) | ((d.utf8[1] & 0x3F) << 12) | ((d.utf8[2] & 0x3F) << 6) |
               (d.utf8[3] & 0x3F);
    d.utf8Have = 0;
    int byte = Cp437FromUnicode(code);
    if (byte > 0) Plain(d, static_cast<uint8_t>(byte));  // characters the PC lacks are dropped
}

void Ground(KeyDecoder& d, uint8_t c) {
    bool afterCr = d.afterCr;
    d.afterCr = false;
    if (c == 27) {
        d.state = KeyState::Sequence;
        EscapeStart(d.escape);
    } else if (c == 13) {
        d.afterCr = true;
        Plain(d, 13);
    } else if (c == 10) {
        if (!afterCr) Plain(d, 13);
    } else if (c == 127) {
        Plain(d, 8);
    } else if (c == 0) {
        // Ctrl+Space would read as the start of an extended key; it has no PC meaning.
    } else if (c >= 0xC2 && c <= 0xF4) {
        d.state = KeyState::Utf8;
        d.utf8[0] = c;
        d.utf8Have = 1;
        d.utf8Need = c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    } else if (c >= 0x80) {
        HighByte(d, c);
    } else {
        Plain(d, c);
    }
}

// The sequence that the byte ended, as the PC's key.
void FinalKey(KeyDecoder& d, EscapeState form, uint8_t c) {
    const EscapeParser& p = d.escape;
    if (form == EscapeState::LinuxF) {
        if (c >= 'A' && c <= 'E') Extended(d, static_cast<uint8_t>(kF1 + c - 'A'));
    } else if (form == EscapeState::Ss3) {
        Ss3Key(d, c);
    } else if (c == '~') {
        TildeKey(d, p.params[0]);
    } else {
        LetterKey(d, c);  // modifiers (ESC [1;5A) are dropped; unknown finals vanish
    }
}

// A byte inside an escape sequence.
void SequenceByte(KeyDecoder& d, uint8_t c) {
    const EscapeStep step = EscapeFeed(d.escape, c);
    switch (step.kind) {
        case EscapeStepKind::Held:
            return;
        case EscapeStepKind::EscapeAlone:
            return Plain(d, 27);
        case EscapeStepKind::EscapeByte:
            d.state = KeyState::Ground;
            if (IsLetter(c)) return AltLetter(d, c);
            Plain(d, 27);
            return Ground(d, c);
        case EscapeStepKind::Final:
            d.state = KeyState::Ground;
            return FinalKey(d, step.form, c);
        case EscapeStepKind::BrokenOff:
            d.state = KeyState::Ground;
            // After ESC [ [ or ESC O the byte goes with the sequence; elsewhere it still counts.
            if (step.form == EscapeState::LinuxF || step.form == EscapeState::Ss3) return;
            return Ground(d, c);
    }
}

}  // namespace

void KeyDecoderTick(KeyDecoder& d, int64_t nowMs) {
    if (!KeyDecoderPending(d) || nowMs < KeyDecoderFlushAt(d)) return;
    if (d.state == KeyState::Utf8) {
        AbandonUtf8(d);
        return;
    }
    const bool csiStarted = d.escape.csiStarted;
    switch (EscapeTimeOut(d.escape)) {
        case EscapeState::Escape:
            Plain(d, 27);
            break;
        case EscapeState::Ss3:
            AltLetter(d, 'o');
            break;
        case EscapeState::Csi:
            if (!csiStarted) {
                Plain(d, 27);
                Plain(d, '[');
            }
            break;
        default:
            break;
    }
    d.state = KeyState::Ground;
}

void KeyDecoderFeed(KeyDecoder& d, uint8_t byte, int64_t nowMs) {
    KeyDecoderTick(d, nowMs);
    d.lastByteMs = nowMs;
    switch (d.state) {
        case KeyState::Ground:
            return Ground(d, byte);
        case KeyState::Sequence:
            return SequenceByte(d, byte);
        case KeyState::Utf8:
            return Utf8Byte(d, byte);
    }
}

bool KeyDecoderPending(const KeyDecoder& d) {
    return d.state != KeyState::Ground;
}

int64_t KeyDecoderFlushAt(const KeyDecoder& d) {
    return d.lastByteMs + kKeyEscapeTimeoutMs;
}

std::string KeyDecoderNext(KeyDecoder& d) {
    if (d.keys.empty()) return "";
    std::string key = std::move(d.keys.front());
    d.keys.pop_front();
    return key;
}
