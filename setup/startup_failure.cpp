// The stop of a start-up that cannot go on: logged, shown, the configuration file closed and a
// port the driver took put back.
#include "setup/startup_failure.h"

#include <cstdint>
#include <cstdlib>

#include "device/serial.h"
#include "device/serial_ports.h"
#include "device/window.h"
#include "platform/terminal/terminal_view.h"
#include "setup/config_file.h"
#include "setup/door_log.h"
#include "state/door_state.h"
#include "state/pc_colour.h"

namespace {

constexpr int kStartupFailed = 1;  // the exit code of every start-up failure

}  // namespace

void StartupFailure(const std::vector<StartupLine>& lines) {
    if (!lines.empty()) DoorLog("start-up failed: " + lines.front().first);
    int error = 0;
    for (const StartupLine& line : lines) {
        WinSetAttribute(1, static_cast<uint8_t>(line.second + 16 * kBlack), error);
        WinWrite(1, line.first + "\r\n", error);
        ViewFatalLine(line.first, line.second + 16 * kBlack);
    }
    CloseConfigFile();
    // Only a port the driver took is put back: a line that failed to open is not opened again.
    const bool numbered = door.comPort >= 1 && door.comPort <= kComPorts;
    const int port = numbered ? static_cast<int>(door.comPort) : 0;
    if (door.baudRate != 0 && door.baudRate != 1 && SlotOfPort(port) >= 0) {
        ComSetCtsFlow(port, false, error);
        ComClose(port, error);
    }
    std::exit(kStartupFailed);
}
