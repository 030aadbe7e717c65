// The modem-line switches of the caller's port, through the serial driver; nothing in local
// mode (baudRate 1).
#include "engine/modem_lines.h"

#include "device/serial.h"
#include "state/door_state.h"

namespace {

// True unless the door runs in local mode (baudRate 1).
bool RemoteMode() {
    return door.baudRate != 1;
}

int Port() {
    return static_cast<int>(door.comPort);
}

}  // namespace

// Raises (1) or drops DTR on the caller's port.
int SetDTR(int flag) {
    if (!RemoteMode()) return 0;
    int error = 0;
    ComSetDtr(Port(), flag == 1, error);
    return error;
}

// Raises (1) or drops RTS on the caller's port.
int SetRTS(int flag) {
    if (!RemoteMode()) return 0;
    int error = 0;
    ComSetRts(Port(), flag == 1, error);
    return error;
}

// Switches CTS flow control for sending on (1) or off.
int SetFlowControl(int flag) {
    if (!RemoteMode()) return 0;
    int error = 0;
    ComSetCtsFlow(Port(), flag == 1, error);
    return error;
}
