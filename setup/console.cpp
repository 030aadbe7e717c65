// The local console: the local key poll, external commands run with the serial port handed
// over, and the sysop's shell run with the serial driver suspended. Around both the local
// screen is saved, the local terminal is given to the child in its normal mode and taken back.
#include "setup/console.h"

#include <string>

#include "device/serial.h"
#include "engine/engine.h"
#include "platform/run_command.h"
#include "platform/terminal/local_keyboard.h"
#include "platform/terminal/terminal_view.h"
#include "setup/close_door.h"
#include "setup/door_log.h"
#include "state/door_state.h"
#include "state/pc_colour.h"

int LocalKeyPressed(std::string& key) {
    key = KeyboardRead();
    return key.empty() ? 0 : 1;
}

int RunExternal(std::string_view command, int shared) {
    int port = static_cast<int>(door.comPort);
    DrainCallerQueue();  // the caller reads what was written just before
    SaveLocalScreen();

    int speedCode = 0, parity = 0, stopBits = 0, dataBits = 0, base = 0, irq = 0, error = 0;
    ComGetLineSettings(port, speedCode, parity, stopBits, dataBits, error);
    bool wasOpen = error == 0;
    ComGetPortConfig(port, base, irq, error);
    ComClose(port, error);
    ComReleaseSlot(port, error);

    ViewSuspend();
    const int status = RunCommand(command, shared);

    ComSetPortConfig(port, base, irq, error);
    int reopenError = 0;
    if (wasOpen) ComOpen(port, speedCode, parity, stopBits, dataBits, reopenError);
    RestoreLocalScreen();
    ViewResume();

    // The caller cannot be reached without the port: end the visit as a lost line does.
    if (wasOpen && reopenError != 0 && !LocalMode()) {
        SetLocalColour(kLightRed, kBlack);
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
    DoorPrint("Sysop has exited to DOS, please wait...", 0, 1, kLightCyan);
    DrainCallerQueue();  // the caller reads what was written just before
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
    DoorPrint("Thank you for waiting!", 0, 1, kLightCyan);
}
