// The output engine: DoorPrint and WriteCoded, which turn colour codes and macro words (read by
// the walk of state/coded_text.h) into ANSI sequences for the caller and attributes for the
// local window, the time warnings DoorPrint runs (5, 3 and 1 minutes, time up), and the screen
// helpers around them (clear, line feeds, bell, erasing the line).
#include "engine/output.h"

#include <algorithm>
#include <string>

#include "device/window.h"
#include "engine/caller_line.h"
#include "engine/macro.h"
#include "engine/time_limit.h"
#include "engine/visit_end.h"
#include "platform/terminal/terminal_view.h"
#include "setup/setup.h"
#include "state/coded_text.h"
#include "state/door_state.h"
#include "state/pc_colour.h"

namespace {

constexpr int kTimeUp = 99;

// One warning: a new line, then the text in light red with a bell.
void Warn(int minutes, const char* text) {
    door.timeCheckArmed.assign(1, 'N');
    LineFeeds(1);
    DoorPrint(text, 1, 1, kLightRed);
    door.lastTimeWarning = minutes;
    DoorLog("time warning: " + std::to_string(minutes) + (minutes == 1 ? " minute" : " minutes") +
            " left");
}

// Writes plain characters to both screens: queued for the caller without the carrier test,
// waiting for room instead of dropping bytes.
void WritePlain(std::string_view run) {
    PrintLocal(run, 0);
    std::string buffer;
    QueueForCaller(CallerLineBytes(run, buffer));
}

// What clears the caller's screen: a form feed, or the colours and ESC [2J in clear style 1. A
// UTF-8 line gets the colours, the cursor home and ESC [2J: many UTF-8 terminals take a form feed
// for a new line.
std::string CallerClear(const std::string& colours) {
    if (door.callerUtf8 == 1) return colours + "\x1b[H\x1b[2J";
    return door.clearStyle == 1 ? colours + "\x1b[2J" : "\f";
}

// Sends a one-letter code's sequence (blink, inverse, normal) outside plain mode.
void SendAttributeCode(const char* sequence) {
    if (door.graphicsMode != 0) SendRemote(sequence);
}

// Blink, inverse or normal ("@Xb", "@Xi", "@Xn") on both screens.
void ApplyAttribute(char letter) {
    switch (letter) {
        case 'b':
            SendAttributeCode("\x1b[5m");
            SetLocalColour(door.currentForeground + 16, door.currentBackground);
            break;
        case 'i':
            SendAttributeCode("\x1b[7m");
            SetLocalColour(door.currentBackground, door.currentForeground);
            break;
        default:  // 'n'
            SendAttributeCode("\x1b[0m");
            SetLocalColour(door.currentForeground, door.currentBackground);
            break;
    }
}

// A colour code's colours on both screens; false for a piece that is no colour code.
bool ApplyColourCode(const CodedPiece& piece) {
    if (piece.kind == CodedKind::Attribute) {
        ApplyAttribute(piece.letter);
        return true;
    }
    if (piece.kind != CodedKind::Colour) return false;
    std::string sequence;
    SetColour(sequence, piece.foreground, piece.background);
    SendRemote(sequence);
    return true;
}

// A macro word's value on both screens. A macro may wait for the caller (a More or
// press-any-key prompt): what a streaming file gathered goes out before it.
void WriteMacroWord(std::string_view word) {
    const bool wasGathering = PauseGathering();
    std::string value = ExpandMacro(word);
    ResumeGathering(wasGathering);
    SendRemote(value);
    PrintLocal(value, 0);
}

}  // namespace

void TimeWarnings(int minutesLeft) {
    if (door.lastTimeWarning != 5 && minutesLeft == 5) Warn(5, "You have 5 minutes remaining.");
    if (door.lastTimeWarning != 3 && minutesLeft == 3) Warn(3, "You have 3 minutes remaining.");
    if (door.lastTimeWarning != 1 && minutesLeft == 1) Warn(1, "You have 1 minute remaining.");
    if (door.lastTimeWarning != kTimeUp && minutesLeft <= 0) {
        LineFeeds(2);
        door.timeCheckArmed.assign(1, 'N');
        door.lastTimeWarning = kTimeUp;
        DoorPrint("Sorry, but your time is up!", 1, 1, kLightRed);
        DoorLog("time up");
        EndVisit();
    }
}

void WriteCoded(std::string_view text) {
    DrawStatusLine();
    for (CodedWalk walk{text}; !CodedWalkDone(walk);) {
        const CodedPiece piece = NextCodedPiece(walk);
        if (piece.kind == CodedKind::Text)
            WritePlain(piece.text);
        else if (piece.kind == CodedKind::MacroWord)
            WriteMacroWord(piece.text);
        else
            ApplyColourCode(piece);  // "@@" and a lone at-sign show nothing
    }
    if (!LocalMode() && !CarrierPresent()) HandleCarrierLoss();
}

void WriteColourCodesOnly(std::string_view text) {
    DrawStatusLine();
    for (CodedWalk walk{text, 0, true}; !CodedWalkDone(walk);) {
        const CodedPiece piece = NextCodedPiece(walk);
        if (ApplyColourCode(piece)) continue;
        std::string shown;
        for (char c : piece.text)
            if (static_cast<unsigned char>(c) >= 32 && c != 127) shown += c;
        WritePlain(shown);
    }
    if (!LocalMode() && !CarrierPresent()) HandleCarrierLoss();
}

void DoorPrint(std::string_view text, int beep, int lineFeeds, int colour) {
    std::string sequence;
    SetColour(sequence, colour, door.currentBackground);
    SendRemote(sequence);
    std::string padded;
    if (door.tabColumn != 0) {
        padded.assign(std::max(door.tabColumn - LocalCursorColumn(), 0), ' ');
        door.tabColumn = 0;
    }
    padded += text;
    if (door.timeCheckArmed != "N") {
        door.minutesLeft = MinutesLeft();
        TimeWarnings(static_cast<int>(door.minutesLeft));
    } else {
        door.timeCheckArmed = "Y";
    }
    WriteCoded(padded);
    if (beep == 1) Beep();
    if (lineFeeds > 0) LineFeeds(lineFeeds);
}

void ClearScreen() {
    door.currentWindow = 1;
    std::string sequence;
    SetColour(sequence, door.currentForeground, door.currentBackground);
    int error = 0;
    WinClear(1, error);
    if (!LocalMode()) SendRemote(CallerClear(sequence));
    DrawStatusLine();
}

void LineFeeds(int count) {
    for (int n = 0; n < count; ++n) {
        PrintLocal("", 1);
        SendRemote("\r\n");
    }
}

void Beep() {
    if (door.pageBell == kFlagOn) ViewBell();
    SendRemote("\a");
}

void EraseFrom(int column) {
    std::string backOver;
    for (int n = LocalCursorColumn() - column; n > 0; --n) backOver += "\b \b";
    if (backOver.empty()) return;
    PrintLocal(backOver, 0);
    SendRemote(backOver);
}

void EraseLine() {
    EraseFrom(1);
}
