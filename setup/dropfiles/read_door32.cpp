// DOOR32.SYS: eleven values, one per line, for boards that hand the door an open line. Line 1
// is the comm type (0 local, 1 serial, 2 telnet), line 2 the handle of the open line, which on
// Linux is a descriptor the door inherited (-1: standard input and output). The BBS name on
// line 4 and the alias on line 7 are read but not kept: the board's name comes from the
// configuration file.
#include <cmath>
#include <cstdint>

#include "device/serial.h"
#include "device/serial_ports.h"
#include "platform/line/serial_inherited.h"
#include "setup/dropfiles/drop_file_parse.h"
#include "setup/port_speed.h"
#include "state/door_state.h"

namespace {

std::string lineDevice;
const std::string kStdioAdvice =
    "A handle of -1 is the door's standard input and output: set TOLVANES_COM1=stdio!";

// True for a whole rate the port set-up can hand the driver as a speed code it takes.
bool DriverTakesRate(double rate) {
    return rate >= 0 && rate <= INT32_MAX && rate == std::floor(rate) &&
           ComSpeedCodeValid(ComSpeedCode(static_cast<int32_t>(rate)));
}

// True for a handle that is a descriptor the door holds open as a socket or terminal, other than
// its standard input, output and error (a local visit's own terminal).
bool HandleIsLine(double handle) {
    return handle >= 3 && handle <= 65535 && handle == std::floor(handle) &&
           DescriptorIsLine(static_cast<int>(handle));
}

}  // namespace

void ParseDoor32(std::string_view bytes) {
    const DropFileLines file = LinesOfFile(bytes, 11);

    long long commType = file.Whole(1, 0, 2);
    // The sysop's TOLVANES_COM1 wins over the comm type and the handle, which is then not read
    // (a board that runs the door on standard input and output writes 0 and -1 there).
    const bool handleUsed = !ComPortDeviceNamed(1);
    const bool handleIsStdio = handleUsed && file.Number(2) == -1;
    double rate = file.Number(3);
    door.userRecordNumber = static_cast<Number>(file.Number(5));
    door.userName = file.Text(6);
    file.Text(7);
    door.securityLevel = file.Int32(8);
    door.minutesAllowed = static_cast<Number>(file.Number(9));
    door.graphicsMode = file.Whole(10, 0, 4) == 0 ? 0 : 1;  // ANSI, AVATAR, RIP, MaxGfx: ANSI
    door.nodeNumber = NodeNumber(file, 11);
    if (door.userName.empty()) throw DropFileDamage{"line 6 holds no name"};

    door.dataBits = 8;
    door.pageBell = kFlagOff;
    door.callerAlarm = kFlagOff;
    lineDevice.clear();
    // Comm type 0 is local only when the handle is no line the door holds: boards write 0 with
    // -1 for standard input and output (Synchronet) or with their socket's handle (WWIV).
    if (commType == 0 && handleUsed && !handleIsStdio && !HandleIsLine(file.Number(2))) {
        door.baudRate = 1;
        door.comPort = 0;
    } else {
        door.comPort = 1;
        if (handleIsStdio && commType != 0)
            throw DropFileDamage{"the number on line 2 is out of range", kStdioAdvice};
        if (handleIsStdio)
            lineDevice = "stdio";
        else if (handleUsed)
            lineDevice = "fd:" + std::to_string(file.Whole(2, 0, 65535));
        if (DriverTakesRate(rate))
            door.baudRate = static_cast<int32_t>(rate);
        else if (commType != 1)
            door.baudRate = 38400;  // a socket has no rate; one the driver takes stands for it
        else
            door.baudRate = static_cast<int32_t>(RoundedWithin(rate, 0, INT32_MAX));
    }
    SplitUserName(false);
}

const std::string& Door32LineDevice() {
    return lineDevice;
}
