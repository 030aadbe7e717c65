// The node in-use test. The marker is created in one create-if-absent step, so two nodes that
// start in the same instant cannot both get in.
#include "setup/node_test.h"

#include "engine/engine.h"
#include "platform/file_lock.h"
#include "setup/close_door.h"
#include "setup/door_log.h"
#include "state/door_state.h"

void CheckNodeInUse() {
    std::string marker = door.programName +
                         " - Now Busy - Wickport 4.0 (marker of the node inside the door; "
                         "delete it only when no node runs the door)\r\n";
    switch (FileCreateExclusive(door.inUseFileName, marker)) {
        case kCreateDone:
            door.inUseFileMade = 1;
            // Killed before close-down, the door must not lock every node out.
            FileRemoveAtProgramEnd(door.inUseFileName);
            return;
        case kCreateExists:
            DoorLog("door in use by another node");
            DoorPrint("Sorry, but " + door.programName + " is in use by the other node.", 0, 1, 12);
            CloseDoor();
        case kCreateFailed:
            // Without its marker the door cannot keep other nodes out: stop rather than share.
            DoorPrint("Sorry, but " + door.programName + " cannot create its in-use file " +
                          door.inUseFileName + ".",
                      0, 1, 12);
            CloseDoor();
    }
}
