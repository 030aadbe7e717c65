// The SAFEADS line writer of Read: colour codes only, and the reader's colour back after an ad.
#include "door/safe_ads.h"

#include <string>
#include <string_view>

#include "engine/output.h"
#include "state/door_state.h"

namespace {

// The 70 "=" that open and close every record's heading and text.
bool IsRule(std::string_view line) {
    return line.size() == 70 && line.find_first_not_of('=') == std::string_view::npos;
}

// Normal attributes (no blink, no inverse), then the colours.
void PutColourBack(int foreground, int background) {
    if (door.graphicsMode != 0) SendRemote("\x1b[0m");
    std::string sequence;
    SetColour(sequence, foreground, background);
    SendRemote(sequence);
}

}  // namespace

LineWriter SafeAdWriter() {
    const int foreground = door.currentForeground;
    const int background = door.currentBackground;
    return [foreground, background, changed = false](std::string_view line) mutable {
        if (changed && IsRule(line)) {
            PutColourBack(foreground, background);
            changed = false;
        }
        WriteColourCodesOnly(line);
        if (line.find("@X") != std::string_view::npos) changed = true;
    };
}
