// The serial port set-up of a remote caller: the IRQ/address override, the locked rate, the
// driver's speed code and the line settings, then the port opened with CTS flow control.
#include "setup/port_setup.h"

#include <cstdlib>

#include "device/serial.h"
#include "engine/engine.h"
#include "platform/terminal_view.h"
#include "setup/door_log.h"
#include "setup/dropfiles/drop_file_lines.h"
#include "setup/port_speed.h"
#include "state/door_state.h"

namespace {

// Ends the program with a port message in the current local colour.
[[noreturn]] void StopOverPort(const std::string& message) {
    DoorLog("start-up failed: " + message);
    PrintLocal(message, 1);
    ViewFatalLine(message);
    std::exit(0);
}

}  // namespace

void OpenComPort(const std::string& irqItem, const std::string& addrItem) {
    int port = static_cast<int>(RoundedWithin(door.comPort, INT32_MIN, INT32_MAX));
    int irq = IrqOfItem(irqItem);
    int address = AddressOfItem(addrItem);
    int error = 0;
    if (irq != 0 && address != 0) {
        ComSetPortConfig(port, address, irq, error);
        if (error != 0) StopOverPort("Not able to set new IRQ and Address");
    }
    if (door.lockedBaud != 0) door.baudRate = door.lockedBaud;

    bool sevenBits = door.dataBits == 7;
    error = 0;
    ComOpen(port, ComSpeedCode(door.baudRate), sevenBits ? 2 : 0, 1, sevenBits ? 7 : 8, error);
    if (error != 0) {
        SetLocalColour(12, 0);
        StopOverPort("Error " + std::to_string(error) + " opening comm port");
    }
    int flowError = 0;
    ComSetCtsFlow(port, true, flowError);
}
