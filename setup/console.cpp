// The local console: the local key poll, external commands run with the serial port handed
// over, and the sysop's shell run with the serial driver suspended. Around both the local
// screen is saved, the local terminal is given to the child in its normal mode and taken back.
#include "setup/console.h"

#include <chrono>
#include <string>

#include "device/serial.h"
#include "engine/engine.h"
#include "platform/local_keyboard.h"
#include "platform/run_command.h"
#include "platform/terminal_view.h"
#include "platform/wait.h"
#include "setup/close_door.h"
#include "setup/door_log.h"
#include "state/door_state.h"

namespace {

// How long the transmit queue may stand still before it is given up on (CTS held off). Real
// time: the line drains at its own pace whatever the door's clock says.
constexpr auto kDrainStall = std::chrono::seconds(5);

bool IsLocal() {
    return door.baudRate == 1;
}

// Lets what is queued for the caller go out before the port is handed over or suspended, so
// that the caller reads the message that was written just before.
void DrainTransmitQueue(int port) {
    if (IsLocal()) return;
    int lastWaiting = -1;
    auto since = std::chrono::steady_clock::now();
    for (;;) {
        int sent = 0, waiting = 0, error = 0;
        ComOutputStatus(port, sent, waiting, error);
        if (error != 0 || waiting == 0) return;
        auto now = std::chrono::steady_clock::now();
        if (waiting != lastWaiting) {
            lastWaiting = waiting;
            since = now;
        } else if (now - since >= kDrainStall) {
            return;
        }
        WaitForEvent(20);
    }
}

}  // namespace

int LocalKeyPressed(std::string& key) {
    key = KeyboardRead();
    return key.empty() ? 0 : 1;
}

int RunExternal(std::string_view command) {
    int port = static_cast<int>(door.comPort);
    DrainTransmitQueue(port);
    SaveLocalScreen();

    int speedCode = 0, parity = 0, stopBits = 0, dataBits = 0, base = 0, irq = 0, error = 0;
    ComGetLineSettings(port, speedCode, parity, stopBits, dataBits, error);
    bool wasOpen = error == 0;
    ComGetPortConfig(port, base, irq, error);
    ComClose(port, error);
    ComReleaseSlot(port, error);

    ViewSuspend();
    const int status = RunCommand(command);

    ComSetPortConfig(port, base, irq, error);
    int reopenError = 0;
    if (wasOpen) ComOpen(port, speedCode, parity, stopBits, dataBits, reopenError);
    RestoreLocalScreen();
    ViewResume();

    // The caller cannot be reached without the port: end the visit as a lost line does.
    if (wasOpen && reopenError != 0 && !IsLocal()) {
        SetLocalColour(12, 0);
        PrintLocal("", 1);
        PrintLocal("Serial port could not be reopened...", 1);
        DoorLog("serial port could not be reopened after " + std::string(command));
        door.baudRate = 1;
        CloseDoor();
    }
    return status;
}

void SysopShell() {
    int port = static_cast<int>(door.comPort);
    LineFeeds(2);
    DoorPrint("Sysop has exited to DOS, please wait...", 0, 1, 11);
    DrainTransmitQueue(port);
    SaveLocalScreen();
    int error = 0;
    ComSuspend(port, error);

    ViewSuspend();
    DoorLog("sysop shell started");
    RunInteractiveShell();
    DoorLog("sysop shell ended");

    ComResume(port, error);
    RestoreLocalScreen();
    ViewResume();
    LineFeeds(2);
    DoorPrint("Thank you for waiting!", 0, 1, 11);
}
