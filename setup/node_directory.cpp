// The node directory: a unique name made in one step (so that two nodes that report the same
// node number, or nodes on several machines sharing the door directory, never share one), and
// removed at program end however the program ends.
#include "setup/node_directory.h"

#include "engine/engine.h"
#include "platform/files/work_directory.h"
#include "setup/close_door.h"
#include "state/door_state.h"
#include "state/pc_colour.h"

void OpenNodeDirectory() {
    const long node = door.nodeNumber > 0 ? static_cast<long>(door.nodeNumber) : 0;
    std::string name;
    if (!WorkDirectoryMake("NODE" + std::to_string(node) + ".", name)) {
        DoorPrint("Sorry, but " + door.programName + " cannot create its node directory.", 0, 1,
                  kLightRed);
        CloseDoor();
    }
    door.nodeDirectory = name;
    WorkDirectoryRemoveAtProgramEnd(name);
}

std::string NodeFile(const std::string& name) {
    return door.nodeDirectory.empty() ? name : door.nodeDirectory + "/" + name;
}
