// The N option: the sysop's newsletter NEWSLTR (NEWSLTRG for an ANSI caller when it exists).
#include <string>

#include "door/door.h"
#include "engine/display_file.h"
#include "engine/input.h"
#include "engine/output.h"
#include "platform/files/files.h"
#include "state/door_state.h"
#include "state/pc_colour.h"

void ShowNewsletter() {
    ClearScreen();
    if (!FileExists("NEWSLTR")) {
        ClearScreen();
        DoorPrint("Sorry @FIRST@, no newsletter is currently available to read!", 1, 0, kLightRed);
        DoorPause(5);
        return;
    }
    door.inputColour = 14;
    DoorPrint("Reading Tolvane's Newsletter...", 0, 1, kYellow);
    std::string name = "NEWSLTR";
    ShowFile(name, 1, 1, 1);
    door.inputColour = 15;
}
