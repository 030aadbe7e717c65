// The output engine: DoorPrint and WriteCoded, which turn colour codes and macro words into
// ANSI sequences for the caller and attributes for the local window, and the screen helpers
// around them (clear, line feeds, bell, erasing the line).
#include "engine/output.h"

#include <algorithm>
#include <string>

#include "device/window.h"
#include "engine/caller_line.h"
#include "engine/macro.h"
#include "engine/time_limit.h"
#include "engine/caller_charset.h"
#include "platform/terminal/terminal_view.h"
#include "setup/setup.h"
#include "state/door_state.h"

namespace {

// One hexadecimal digit of a colour code (0-9, A-F); anything else counts as 0.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return 0;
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

// Handles "@X..." at position i; returns the position after it.
size_t ColourCode(std::string_view text, size_t i) {
    const char code = i + 2 < text.size() ? text[i + 2] : '\0';
    switch (code) {
        case 'b':
            SendAttributeCode("\x1b[5m");
            SetLocalColour(door.currentForeground + 16, door.currentBackground);
            return i + 3;
        case 'i':
            SendAttributeCode("\x1b[7m");
            SetLocalColour(door.currentBackground, door.currentForeground);
            return i + 3;
        case 'n':
            SendAttributeCode("\x1b[0m");
            SetLocalColour(door.currentForeground, door.currentBackground);
            return i + 3;
        default:
            break;
    }
    const int background = HexDigit(code);
    const int foreground = HexDigit(i + 3 < text.size() ? text[i + 3] : '\0');
    std::string sequence;
    SetColour(sequence, foreground, background);
    SendRemote(sequence);
    return i + 4;
}

}  // namespace

std::string_view CallerLineBytes(std::string_view cp437, std::string& buffer) {
    if (door.callerUtf8 != 1) return cp437;
    AppendCp437ForUtf8Line(buffer, cp437);
    return buffer;
}

void WriteCoded(std::string_view text) {
    DrawStatusLine();
    size_t i = 0;
    while (i < text.size()) {
        if (text[i] != '@') {
            size_t end = std::min(text.find('@', i), text.size());
            WritePlain(text.substr(i, end - i));
            i = end;
        } else if (i + 1 < text.size() && text[i + 1] == 'X') {
            i = ColourCode(text, i);
        } else if (i + 1 < text.size() && text[i + 1] == '@') {
            i += 2;
        } else if (size_t close = text.find('@', i + 1); close != std::string_view::npos) {
            // A macro may wait for the caller (a More or press-any-key prompt): what a
            // streaming file gathered goes out before it.
            const bool wasGathering = PauseGathering();
            std::string value = ExpandMacro(text.substr(i, close - i + 1));
            ResumeGathering(wasGathering);
            SendRemote(value);
            PrintLocal(value, 0);
            i = close + 1;
        } else {
            i += 2;  // a lone at-sign takes the next character with it
        }
    }
    if (!LocalMode() && !CarrierPresent()) HandleCarrierLoss();
}

void WriteColourCodesOnly(std::string_view text) {
    DrawStatusLine();
    size_t i = 0;
    while (i < text.size()) {
        if (text.compare(i, 2, "@X") == 0) {
            i = ColourCode(text, i);
            continue;
        }
        const size_t end = std::min(text.find("@X", i + 1), text.size());
        std::string shown;
        for (char c : text.substr(i, end - i))
            if (static_cast<unsigned char>(c) >= 32 && c != 127) shown += c;
        WritePlain(shown);
        i = end;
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
