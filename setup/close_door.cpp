// Close-down: removes the download's work files and this node's marker, says good-bye, logs the
// visit's end, writes the drop file back, puts the sharing retries and the serial port back, and
// ends the program. The good-bye waits at most a few seconds in all for room on the caller's
// line, so that a caller who stopped reading cannot hold back the write-back. Each step runs
// once, even when close-down is entered again from inside itself (a carrier loss during the
// good-bye, the time running out in one of its texts): the later entry goes on with the steps
// not yet begun. Linking it in installs it as the engine's end of a visit.
#include "setup/close_door.h"

#include <cstdlib>

#include "device/serial.h"
#include "engine/engine.h"
#include "platform/files/file_lock.h"
#include "platform/files/files.h"
#include "platform/files/in_use_marker.h"
#include "setup/door_log.h"
#include "setup/dropfiles/drop_file_write.h"
#include "state/door_state.h"
#include "state/pc_colour.h"

namespace {

// Seconds the close-down's texts may wait in all for room in the transmit queue.
constexpr double kGoodByeOutputWait = 3;

enum CloseStep { kRemoveMarker, kGoodBye, kWriteBack, kShareRetries, kClosePort, kStepCount };
bool begun[kStepCount] = {};

// True the first time a step is reached; it is then marked as begun.
bool Begin(CloseStep step) {
    if (begun[step]) return false;
    begun[step] = true;
    return true;
}

// The engine's carrier, time and keyboard checks end the visit here.
[[maybe_unused]] const bool installed = (SetVisitEnd(CloseDoor), true);

}  // namespace

void CloseDoor() {
    LimitCallerOutputWait(kGoodByeOutputWait);
    MarkVisitEnd();
    if (Begin(kRemoveMarker) && door.inUseFileMade == 1) {
        // The download's work files go with the visit that made them, while its marker still
        // keeps every other node out (under MULTINODE they go with the node directory).
        for (const char* name : {"TOLVANES.TXT", "TOLVANES.ZIP", "TOLVANES.TMP"})
            FileRemoveIfThere(name);
        MarkerRelease();
        door.inUseFileMade = 0;
    }
    if (Begin(kGoodBye)) {
        DoorPrint("Closing Door ", 0, 0, kLightGreen);
        for (int dot = 0; dot < 3; ++dot) {
            DoorPause(1);
            DoorPrint(". ", 0, 0, kLightMagenta);
        }
        DoorPrint("@X0CClick!", 0, 1, kLightRed);
        DoorPrint("@X0EReturning you to @BOARDNAME@ @X0D. . . @X0FPlease wait @X0D. . .", 0, 1,
                  kYellow);
    }
    LogVisitEnd();  // after what the good-bye ran into
    if (Begin(kWriteBack)) WriteDropFileBack();
    if (Begin(kShareRetries) && door.fileSharing == 1) FileSetShareRetries(3);
    if (Begin(kClosePort) && door.baudRate != 1 && door.comPortName != "COM0:") {
        int error = 0;
        int port = static_cast<int>(door.comPort);
        DrainCallerQueue();  // closing discards what is queued: the good-bye goes out first
        ComSetCtsFlow(port, false, error);
        ComClose(port, error);
    }
    std::exit(0);
}
