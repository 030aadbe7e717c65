// The orderly stop over a drop file that cannot be used.
#include <cstdlib>

#include "engine/engine.h"
#include "platform/terminal_view.h"
#include "setup/door_log.h"
#include "setup/dropfiles/drop_file_lines.h"

void StopOverDropFile(const std::string& message) {
    DoorLog("start-up failed: " + message);
    SetLocalColour(12, 0);
    PrintLocal(message, 1);
    ViewFatalLine(message);
    std::exit(0);
}
