// Tolvane's: the classified-advertising door. Start-up in order, then the main menu until the
// caller quits; every way out ends in CloseDoor.
#include <cmath>
#include <string>

#include "door/door.h"
#include "engine/display_file.h"
#include "engine/output.h"
#include "platform/clock.h"
#include "setup/config_file.h"
#include "setup/node_directory.h"
#include "setup/node_test.h"
#include "setup/open_door.h"
#include "setup/startup_failure.h"
#include "setup/usage.h"
#include "state/door_state.h"

namespace {

// One field of a configuration line: leading blanks skipped, ended by a comma or the line end.
std::string ConfigField(const std::string& line) {
    size_t start = line.find_first_not_of(' ');
    if (start == std::string::npos) return "";
    return line.substr(start, line.find(',', start) - start);
}

// Lines 5 and 6 of the configuration file: the protocol port and speed. Without a
// configuration file (-D alone) the drop file's own port and rate stand for them.
void ReadDoorSettings() {
    if (!ConfigFileInUse()) {
        protocolPort = std::to_string(std::lround(door.comPort));
        protocolSpeed = std::to_string(door.baudRate);
        return;
    }
    std::string port, speed;
    if (!ReadConfigLine(port) || !ReadConfigLine(speed))
        StartupFailure({{"Configuration file ( " + ConfigFileName() +
                             " ) has no door settings on lines 5 and 6!",
                         12}});
    protocolPort = ConfigField(port);
    protocolSpeed = ConfigField(speed);
    CloseConfigFile();
}

}  // namespace

int main(int argc, char** argv) {
    if (PrintInfoRequested(argc, argv)) return 0;
    ClockMarkStartDay();
    SetCommandTail(argc, argv);
    SetConfigLinesNeeded(6);
    OpenDoor();
    door.programName = "Tolvane's";
    door.programVersion = "v1.0";
    ClearScreen();
    ReadDoorSettings();
    door.inUseFileName = "DORINUSE.LCK";
    if (door.multiNode == 1)
        OpenNodeDirectory();  // every node may be inside: no marker to check or make
    else
        CheckNodeInUse();
    door.filterControlKeys = 1;
    door.inputColour = 15;
    std::string welcome = "WELCOME";
    ShowFile(welcome, 1, 0, 1);
    MainMenu();
}
