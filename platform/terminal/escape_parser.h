// The escape-sequence parser that the caller's and the local keyboard's key decoders share: it
// follows the ECMA-48 forms a terminal sends for its keys (ESC [ parameters final, ESC O x,
// ESC [ [ x, ESC intermediates final, ESC and one byte) one byte at a time and says where each
// byte leaves the sequence; each decoder maps the ended sequences to its own keys. No clock:
// the decoders time a held sequence out themselves.
#pragma once

#include <cstdint>

enum class EscapeState : uint8_t {
    Ground,        // no sequence
    Escape,        // after ESC
    Intermediate,  // after ESC and intermediate bytes (ESC ( B ...)
    Csi,           // after ESC [
    LinuxF,        // after ESC [ [ (the Linux console's F1-F5)
    Ss3,           // after ESC O
};

enum class EscapeStepKind : uint8_t {
    Held,         // the byte belongs to a sequence that goes on
    EscapeAlone,  // a second ESC: the first was alone, the second starts a sequence
    EscapeByte,   // ESC and a byte that starts no longer form: the decoder says what it is
    Final,        // the byte ended the sequence of the form given
    BrokenOff,    // a control or high byte broke the sequence of the form given off
};

struct EscapeStep {
    EscapeStepKind kind;
    EscapeState form;  // where the byte came (Final, BrokenOff)
};

struct EscapeParser {
    EscapeState state = EscapeState::Ground;
    bool csiStarted = false;  // a byte came after ESC [
    uint16_t params[4] = {};  // ESC [ numbers, up to 9999 each
    uint8_t paramCount = 0;
};

// Starts a sequence at its ESC.
void EscapeStart(EscapeParser& p);
// Feeds the next byte of a started sequence; the parser is back at Ground unless the step is
// Held or EscapeAlone.
EscapeStep EscapeFeed(EscapeParser& p, uint8_t c);
// Goes on after an EscapeByte step as ESC and intermediate bytes, up to a final byte.
void EscapeBeginIntermediate(EscapeParser& p);
// Gives up a held sequence (its time ran out) and returns where it stood.
EscapeState EscapeTimeOut(EscapeParser& p);
