// The local console: the local key poll, external commands run with the serial port handed
// over, and the sysop's shell run with the serial driver suspended. Around both the local
// screen is saved, the local terminal is given to the child in its normal mode and taken back.
#include "setup/console.h"

#include <string>

#include "device/serial.h"
#include "device/serial_ports.h"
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

namespace {

// Logs what a command wrote to standard error, a line each; of a line rewritten in place
// (a progress count) only what it showed last.
void LogCommandErrors(std::string_view command, const std::string& errors) {
    std::string_view program = command.substr(
        command.rfind("&& ") == std::string_view::npos ? 0 : command.rfind("&& ") + 3);
    const std::string name(program.substr(0, program.find(' ')));
    std::size_t at = 0;
    while (at < errors.size()) {
        std::size_t end = errors.find('\n', at);
        if (end == std::string::npos) end = errors.size();
        std::string line = errors.substr(at, end - at);
        at = end + 1;
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
        if (const std::size_t cr = line.rfind('\r'); cr != std::string::npos) line.erase(0, cr + 1);
        if (line.find_first_not_of(' ') != std::string::npos) DoorLog(name + ": " + line);
    }
}

}  // namespace

int RunExternal(std::string_view command, int shared, bool transfer) {
    int port = static_cast<int>(door.comPort);
    DrainCallerQueue();  // the caller reads what was written just before
    SaveLocalScreen();

    int speedCode = 0, parity = 0, stopBits = 0, dataBits = 0, base = 0, irq = 0, error = 0;
    ComGetLineSettings(port, speedCode, parity, stopBits, dataBits, error);
    bool wasOpen = error == 0;
    ComGetPortConfig(port, base, irq, error);
    ComClose(port, error);
    ComReleaseSlot(port, error);

    TransferLine line;
    line.port = port;
    if (!ComPortHandedOver(port)) line.device = ComDevicePath(port);
    std::string errors;

    ViewSuspend();
    const int status = RunCommand(command, shared, transfer ? &line : nullptr, &errors);
    LogCommandErrors(command, errors);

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
