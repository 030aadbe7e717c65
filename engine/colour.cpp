// Colours: PC colour pairs as ANSI select-graphic-rendition sequences for the caller and as
// text attributes for the local window.
#include <charconv>
#include <cstdint>
#include <string>

#include "device/window.h"
#include "engine/output.h"
#include "state/door_state.h"

namespace {

// PC colour order (0 black, 1 blue, ...) to the ANSI foreground numbers 30-37.
int AnsiNumber(int pcColour) {
    static const int kAnsi[8] = {30, 34, 32, 36, 31, 35, 33, 37};
    return pcColour >= 0 && pcColour <= 7 ? kAnsi[pcColour] : pcColour;
}

}  // namespace

std::string AnsiColour(int foreground, int background) {
    int bold = 0;
    if (foreground > 7) {
        bold = 1;
        foreground -= 8;
    }
    // Built in place: a colour code comes with every few lines of a display file.
    char text[48] = "\x1b[";
    char* end = text + 2;
    for (int number : {bold, AnsiNumber(foreground), AnsiNumber(background) + 10}) {
        end = std::to_chars(end, text + sizeof text - 2, number).ptr;
        *end++ = ';';
    }
    end[-1] = 'm';
    return std::string(text, end);
}

void SetLocalColour(int foreground, int background) {
    if (foreground >= 16 && foreground <= 31) {
        foreground -= 16;
        background += 8;
    }
    int error = 0;
    WinSetAttribute(door.currentWindow, static_cast<uint8_t>(foreground + 16 * background), error);
}

void SetColour(std::string& out, int foreground, int background) {
    if (foreground == kKeepColour) return;
    out = AnsiColour(foreground, background);
    SetLocalColour(foreground, background);
    if (door.graphicsMode == 0) out = "";
    door.currentForeground = foreground;
    door.currentBackground = background;
}
