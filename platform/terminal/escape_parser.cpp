// The escape-sequence parser: intermediate bytes 0x20-0x2F, parameter bytes 0x30-0x3F (the
// numbers of ESC [ and their ';'), final bytes 0x40-0x7E; after ESC O or ESC [ [ one byte, with
// digits after ESC O a modifier. Anything outside 0x20-0x7E breaks a sequence off.
#include "platform/terminal/escape_parser.h"

#include <algorithm>
#include <iterator>

namespace {

constexpr uint8_t kEscape = 27;

bool IsIntermediate(uint8_t c) {
    return c >= 0x20 && c <= 0x2F;
}

bool IsPrintable(uint8_t c) {
    return c >= 0x20 && c <= 0x7E;
}

EscapeStep Held() {
    return {EscapeStepKind::Held, EscapeState::Ground};
}

// Ends the sequence at form with the kind given.
EscapeStep End(EscapeParser& p, EscapeStepKind kind, EscapeState form) {
    p.state = EscapeState::Ground;
    return {kind, form};
}

// A byte after ESC [: numbers and other parameters, intermediates, then the final byte.
EscapeStep CsiByte(EscapeParser& p, uint8_t c) {
    const bool first = !p.csiStarted;
    p.csiStarted = true;
    if (first && c == '[') {
        p.state = EscapeState::LinuxF;
    } else if (c >= '0' && c <= '9') {
        if (p.paramCount == 0) p.paramCount = 1;
        uint16_t& v = p.params[p.paramCount - 1];
        v = static_cast<uint16_t>(std::min(v * 10 + (c - '0'), 9999));
    } else if (c == ';') {
        if (p.paramCount == 0) p.paramCount = 1;
        if (p.paramCount < 4) ++p.paramCount;
    } else if (c >= 0x20 && c <= 0x3F) {
        // private markers and intermediates
    } else {
        return End(p, c <= 0x7E && c >= 0x40 ? EscapeStepKind::Final : EscapeStepKind::BrokenOff,
                   EscapeState::Csi);
    }
    return Held();
}

}  // namespace

void EscapeStart(EscapeParser& p) {
    p.state = EscapeState::Escape;
}

EscapeStep EscapeFeed(EscapeParser& p, uint8_t c) {
    const EscapeState form = p.state;
    switch (form) {
        case EscapeState::Ground:
            return {EscapeStepKind::BrokenOff, form};  // no sequence was started
        case EscapeState::Escape:
            if (c == '[') {
                p.state = EscapeState::Csi;
                p.csiStarted = false;
                p.paramCount = 0;
                std::fill(std::begin(p.params), std::end(p.params), uint16_t{0});
                return Held();
            }
            if (c == 'O') {
                p.state = EscapeState::Ss3;
                return Held();
            }
            if (c == kEscape) return {EscapeStepKind::EscapeAlone, form};
            return End(p, EscapeStepKind::EscapeByte, form);
        case EscapeState::Intermediate:
            if (IsIntermediate(c)) return Held();
            break;
        case EscapeState::Csi:
            return CsiByte(p, c);
        case EscapeState::LinuxF:
            break;
        case EscapeState::Ss3:
            if (c >= '0' && c <= '9') return Held();
            break;
    }
    return End(p, IsPrintable(c) ? EscapeStepKind::Final : EscapeStepKind::BrokenOff, form);
}

void EscapeBeginIntermediate(EscapeParser& p) {
    p.state = EscapeState::Intermediate;
}

EscapeState EscapeTimeOut(EscapeParser& p) {
    const EscapeState held = p.state;
    p.state = EscapeState::Ground;
    return held;
}
