// The serial port set-up of a remote caller: the IRQ/address override, the locked rate, the
// driver's speed code and the line settings, then the port opened with CTS flow control.
#include "setup/port_setup.h"

#include "device/serial.h"
#include "device/serial_ports.h"
#include "platform/terminal/terminal_view.h"
#include "setup/port_speed.h"
#include "setup/startup_failure.h"
#include "state/door_state.h"
#include "state/number_text.h"
#include "state/pc_colour.h"

namespace {

constexpr int kHandedOverCode = -384;  // 38400, for a handed-over line whose rate means nothing
constexpr int32_t kHandedOverRate = 38400;

}  // namespace

void OpenComPort(const std::string& irqItem, const std::string& addrItem) {
    int port = static_cast<int>(RoundedWithin(door.comPort, INT32_MIN, INT32_MAX));
    int irq = IrqOfItem(irqItem);
    int address = AddressOfItem(addrItem);
    int error = 0;
    if (irq != 0 && address != 0) {
        ComSetPortConfig(port, address, irq, error);
        if (error != 0) StartupFailure({{"Not able to set new IRQ and Address", kLightGrey}});
    }
    if (door.lockedBaud != 0) door.baudRate = door.lockedBaud;
    const bool lineNamed = ComPortDeviceNamed(port);
    std::string reason;
    if (!ComConnectPortLine(port, reason))
        StartupFailure(
            {{"Could not connect to ( " + ComDevicePath(port) + " ): " + reason + "!", kLightRed}});
    // A drop file that gives no rate leaves the line at its own; a line without one (a socket,
    // a pipe) gets the rate that stands for a handed-over line.
    if (door.baudRate == kRateNotGiven) {
        const int own = ComLineRate(port);
        door.baudRate = own > 0 ? own : kHandedOverRate;
    }

    // On a line the board handed over the rate is only the drop file's word (status line,
    // macros, protocol scripts): the driver gets one it takes when that one is not.
    int speedCode = ComSpeedCode(door.baudRate);
    if (ComPortHandedOver(port) && !ComSpeedCodeValid(speedCode)) speedCode = kHandedOverCode;
    bool sevenBits = door.dataBits == 7;
    error = 0;
    ComOpen(port, speedCode, sevenBits ? 2 : 0, 1, sevenBits ? 7 : 8, error);
    if (error != 0)
        StartupFailure({{"Error " + std::to_string(error) + " opening comm port", kLightRed}});
    int flowError = 0;
    ComSetCtsFlow(port, true, flowError);
    // On a line the sysop never named, nothing else says where the door waits: it is told,
    // unless the terminal is the sysop's own console.
    if (!lineNamed && !door.sysopConsole) {
        const std::string n = std::to_string(port);
        ViewNoticeLine("COM" + n + " is " + ComDevicePath(port) + " (TOLVANES_COM" + n +
                       " is not set): the door opened it and waits for a caller there.");
    }
}
