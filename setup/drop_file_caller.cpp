// The caller from the drop file: the reader's fields, then the port, then the clock.
#include "setup/drop_file_caller.h"

#include "device/serial_ports.h"
#include "engine/engine.h"
#include "platform/clock.h"
#include "setup/dropfiles/drop_file_parse.h"
#include "setup/dropfiles/drop_files.h"
#include "setup/port_setup.h"
#include "state/door_state.h"

// Fills the door state from the drop file before it touches the port, because the speed decides
// whether a port is opened at all, and starts the caller's clock only after that.
void ReadDropFile(DropFileKind kind, const std::string& irqItem, const std::string& addrItem) {
    door.dataBits = 8;
    door.sysopName = door.sysopFirstName + " " + door.sysopLastName;
    ReadDropFileFields(kind);

    if (door.baudRate != 1) {
        if (kind == DropFileKind::Door32) ComNamePortDevice(1, Door32LineDevice());
        OpenComPort(irqItem, addrItem);
    }

    // Started at minute 600 with 45 minutes allowed, the visit has its log-off at minute 645.
    door.logoffMinute = static_cast<Number>(ClockWholeMinutes()) + door.minutesAllowed;
    door.minutesLeft = MinutesLeft();
    door.doorStartTime = ClockTimeText().substr(0, 5);
    door.currentForeground = 7;
}
