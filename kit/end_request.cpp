// Termination signals during a visit. A request ends the visit the way a carrier loss does: a
// light-red line on the local screen, then CloseDoor, which the caller still sees when the
// line is up. A hard stop cannot run the close-down; it removes this node's marker so that the
// other nodes are not kept out.
#include "kit/end_request.h"

#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "kit/close_door.h"
#include "kit/door_state.h"
#include "kit/output.h"
#include "platform/program_end.h"
#include "platform/terminal_view.h"

namespace {

char markerPath[PATH_MAX] = {};

// Runs on the main thread from a wait: the message, then the close-down.
void EndVisit(int signal) {
    const std::string message = std::string("Door stopped by ") + ProgramEndSignalName(signal) +
                                "...";
    SetLocalColour(12, 0);
    PrintLocal("", 1);
    PrintLocal(message, 1);
    ViewFatalLine(message);
    CloseDoor();
}

// A program-end hook: at a normal end the close-down has removed the marker already.
void RemoveOwnedMarker() {
    if (door.inUseFileMade == 1 && markerPath[0] != '\0') unlink(markerPath);
}

}  // namespace

void WatchEndRequests() {
    ProgramEndSetRequestHandler(EndVisit);
}

void RemoveMarkerOnHardStop() {
    // Kept whole so that a change of working directory cannot point it elsewhere.
    char* full = realpath(door.inUseFileName.c_str(), nullptr);
    const char* path = full ? full : door.inUseFileName.c_str();
    if (std::strlen(path) < sizeof markerPath) {
        std::strcpy(markerPath, path);
        AtProgramEnd(RemoveOwnedMarker);
    }
    free(full);
}
