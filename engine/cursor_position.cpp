// Cursor positioning and centring: ESC [row;columnf to an ANSI caller with the local cursor
// beside it, and the tab column that centres a coded text on 80 columns.
#include "engine/cursor_position.h"

#include <algorithm>
#include <string>

#include "device/window.h"
#include "engine/output.h"
#include "engine/visible_text.h"
#include "state/door_state.h"

namespace {

constexpr int kLastWorkRow = 23;
constexpr int kLastColumn = 80;
constexpr int kScreenWidth = 80;

}  // namespace

// Moves the caller's cursor and the local one; ANSI mode only.
void GotoXY(int row, int column) {
    if (door.graphicsMode != 1) return;
    const std::string sequence = "\x1b[" + std::to_string(row) + ";" + std::to_string(column) + "f";
    int error = 0;
    WinSetCursor(door.currentWindow, std::min(row, kLastWorkRow), std::min(column, kLastColumn),
                 error);
    SendRemote(sequence);
}

// Sets tabColumn for a centred start of the text; a text wider than the screen gets none.
void CentreNext(std::string_view text) {
    const int width = static_cast<int>(VisibleText(text).size());
    door.tabColumn = std::max(0, (kScreenWidth - width) / 2);
}
