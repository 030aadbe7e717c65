// Draws the door's two local windows on the terminal (a CP437 box in the work window, a text
// in the status window) and shows each key pressed until Q (! aborts); for the local-screen
// tests.
#include <cstdlib>
#include <string>

#include "device/window.h"
#include "platform/terminal/local_keyboard.h"
#include "platform/terminal/terminal_view.h"
#include "platform/wait.h"

namespace {

// Writes a key as the PC sees it: "Key 65" or, for an extended key, "Key 0;59".
std::string KeyText(const std::string& key) {
    if (key.size() == 2 && key[0] == '\0')
        return "Key 0;" + std::to_string(static_cast<unsigned char>(key[1]));
    return "Key " + std::to_string(static_cast<unsigned char>(key[0]));
}

}  // namespace

int main() {
    ViewStart();
    if (!ViewIsAttended()) {
        ViewFatalLine("screen_demo needs a terminal");
        return 0;
    }
    int e;
    WinDefine(1, 0, 1, 1, 23, 80, e);
    WinAnsiOn(1, e);
    WinDefine(2, 0, 24, 1, 25, 80, e);
    WinAnsiOn(2, e);
    WinSetAttribute(2, 0x70, e);
    WinClear(2, e);
    WinWrite(2, " Status window: row 24\r\n Second status row", e);
    WinClear(1, e);
    std::string bar(30, '\xCD');
    WinWrite(1, "\x1b[1;33;44m\xC9" + bar + "\xBB\r\n", e);
    std::string label = " Work window box";
    label.resize(bar.size(), ' ');
    WinWrite(1, "\xBA" + label + "\xBA\r\n", e);
    WinWrite(1, "\xC8" + bar + "\xBC\x1b[0m\r\n", e);
    WinWrite(1, "Press keys; Q ends.\r\n", e);
    for (;;) {
        WaitForEvent(1000);
        while (KeyboardHasKey()) {
            std::string key = KeyboardRead();
            if (key.empty()) continue;
            if (key == "q" || key == "Q") return 0;
            if (key == "!") std::abort();  // a crash, for the restore test
            WinWrite(1, KeyText(key) + "\r\n", e);
        }
    }
}
