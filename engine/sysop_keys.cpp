// The sysop's extended keys, read from the local keyboard inside DoorInput: flag toggles shown
// on the status line, the shell (F5) and the return to the BBS (F8). F10 and ESC (chat) are
// DoorInput's own steps.
#include "engine/sysop_keys.h"

#include <string>

#include "engine/output.h"
#include "engine/visit_end.h"
#include "platform/clock.h"
#include "setup/setup.h"
#include "state/door_state.h"
#include "state/pc_colour.h"

namespace {

constexpr int kF3 = 61, kF4 = 62, kF5 = 63, kF7 = 65, kF8 = 66, kAltX = 45, kAltN = 49;

// Turns a flag that holds on or off the other way (any other value stays) and logs the key,
// e.g. "sysop key F4: page bell on".
void Toggle(int16_t& flag, const char* keyAndFlag) {
    if (flag == kFlagOn)
        flag = kFlagOff;
    else if (flag == kFlagOff)
        flag = kFlagOn;
    DoorLog(std::string("sysop key ") + keyAndFlag + (flag == kFlagOn ? " on" : " off"));
}

// Sends the caller back to the BBS as on a normal quit.
[[noreturn]] void ReturnToBoard() {
    LineFeeds(3);
    DoorPrint("Sysop requested you return to " + door.boardName + "...", 1, 1, kLightRed);
    DoorLog("sysop key F8: caller sent back to the board");
    EndVisit();
}

}  // namespace

void SysopKey(std::string_view key, int64_t& deadline) {
    if (key.size() != 2 || key[0] != '\0') return;
    switch (static_cast<unsigned char>(key[1])) {
        case kF3:
            Toggle(door.printerOn, "F3: printer");
            DrawStatusLine();
            break;
        case kF4:
            Toggle(door.pageBell, "F4: page bell");
            DrawStatusLine();
            break;
        case kF7:
            Toggle(door.callerAlarm, "F7: caller alarm");
            DrawStatusLine();
            break;
        case kAltX:
            Toggle(door.exitToDos, "Alt-X: exit to DOS");
            door.sysopNext = kFlagOff;
            DrawStatusLine();
            break;
        case kAltN:
            Toggle(door.sysopNext, "Alt-N: sysop next");
            door.exitToDos = kFlagOff;
            DrawStatusLine();
            break;
        case kF5:
            SysopShell();
            deadline = ClockWholeSeconds() + door.keyboardTimeout;
            break;
        case kF8:
            ReturnToBoard();
        default:
            break;
    }
}
