// Text into the local work window: PrintLocal writes at the current window's cursor and leaves
// the caller's line alone.
#include <string_view>

#include "device/window.h"
#include "engine/output.h"
#include "state/door_state.h"

void PrintLocal(std::string_view s, int newLine) {
    int error = 0;
    if (!s.empty()) WinWrite(door.currentWindow, s, error);
    if (newLine == 1) WinWrite(door.currentWindow, "\r\n", error);
}
