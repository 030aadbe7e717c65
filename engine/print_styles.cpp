// Print styles beside DoorPrint: plain (no colour, time check or bell), highlighted by
// character class, and the rainbow cycle. Colours are the PC's 0-15.
#include "engine/print_styles.h"

#include <algorithm>
#include <string>

#include "device/window.h"
#include "engine/output.h"
#include "state/door_state.h"

namespace {

// The colour of the next character of a highlighted text; a character without a class of
// its own (a space among them) keeps the previous colour, except inside brackets.
int HighlightColour(char ch, int colour, int previous, bool& inBracket) {
    switch (ch) {
        case '{':
        case '(':
        case '<':
        case '[':
            inBracket = true;
            return 15;
        case '}':
        case ')':
        case '>':
        case ']':
            inBracket = false;
            return 15;
        case ':':
        case '!':
        case '$':
        case '*':
        case '&':
        case '+':
        case '=':
            return 14;
        case ' ':
            return previous;
        default:
            break;
    }
    if (ch >= 'A' && ch <= 'Z') return colour == 11 ? 14 : 11;
    if (ch >= 'a' && ch <= 'z') return colour == 10 ? 13 : 10;
    if (ch >= '0' && ch <= '9') return colour == 12 ? 9 : 12;
    return inBracket ? 13 : previous;
}

// The rainbow's next colour: 9 -> 11 -> 10 -> 14 -> 12 -> 13 -> 9; the others stay.
int RainbowSuccessor(int colour) {
    static constexpr std::string_view kCycle = "ABCDEFGHILOKNJMP";
    if (colour < 0 || colour >= static_cast<int>(kCycle.size())) return colour;
    return kCycle[static_cast<size_t>(colour)] - 'A';
}

}  // namespace

// The spaces up to tabColumn, the coded text, the line feeds.
void PrintPlain(std::string_view text, int lineFeeds) {
    std::string line;
    if (door.tabColumn != 0) {
        int row = 0;
        int column = 0;
        int error = 0;
        WinGetCursor(door.currentWindow, row, column, error);
        line.assign(static_cast<size_t>(std::max(door.tabColumn - column, 0)), ' ');
        door.tabColumn = 0;
    }
    line += text;
    WriteCoded(line);
    if (lineFeeds > 0) LineFeeds(lineFeeds);
}

// Each character locally in its class colour; to the caller with the current colour
// sequence in front (SetColour leaves that sequence empty in plain mode, so plain callers get
// the character alone).
void PrintHighlighted(std::string_view text, int colour, int lineFeeds) {
    int current = 0;
    bool inBracket = false;
    std::string sequence;
    for (char ch : text) {
        const int next = HighlightColour(ch, colour, current, inBracket);
        if (next != current) {
            SetColour(sequence, next, door.currentBackground);
            current = next;
        }
        const std::string one(1, ch);
        PrintLocal(one, 0);
        SendRemote(sequence + one);
    }
    if (lineFeeds > 0) LineFeeds(lineFeeds);
}

// Each character with DoorPrint in the next colour, then the line feeds, then the bell.
void PrintRainbow(std::string_view text, int beep, int lineFeeds, int startColour) {
    int current = startColour;
    for (char ch : text) {
        current = RainbowSuccessor(current);
        DoorPrint(std::string_view(&ch, 1), 0, 0, current);
    }
    if (lineFeeds > 0) LineFeeds(lineFeeds);
    if (beep == 1) Beep();
}
