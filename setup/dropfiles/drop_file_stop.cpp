// The orderly stop over a drop file that cannot be used.
#include "setup/dropfiles/drop_file_lines.h"
#include "setup/open_door.h"

void StopOverDropFile(const std::string& message) {
    StartupFailure({{message, 12}});
}
