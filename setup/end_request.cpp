// Termination signals during a visit. A request ends the visit the way a carrier loss does: a
// light-red line on the local screen, then CloseDoor, which the caller still sees when the
// line is up. (A hard stop cannot run the close-down; the marker is removed by its own
// program-end hook.)
#include "setup/end_request.h"

#include <string>

#include "engine/engine.h"
#include "platform/program_end.h"
#include "platform/terminal/terminal_view.h"
#include "setup/close_door.h"
#include "setup/door_log.h"
#include "state/pc_colour.h"

namespace {

// Runs on the main thread from a wait: the message, then the close-down.
void EndVisit(int signal) {
    const std::string message =
        std::string("Door stopped by ") + ProgramEndSignalName(signal) + "...";
    SetLocalColour(kLightRed, kBlack);
    PrintLocal("", 1);
    PrintLocal(message, 1);
    ViewFatalLine(message);
    DoorLog(std::string("stopped by ") + ProgramEndSignalName(signal));
    CloseDoor();
}

}  // namespace

void WatchEndRequests() {
    ProgramEndSetRequestHandler(EndVisit);
}
