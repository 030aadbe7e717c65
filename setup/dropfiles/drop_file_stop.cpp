// The orderly stop over a drop file that cannot be used.
#include "setup/dropfiles/drop_file_lines.h"
#include "setup/startup_failure.h"

void StopOverDropFile(const std::string& message, const std::string& advice) {
    if (advice.empty()) StartupFailure({{message, 12}});
    StartupFailure({{message, 12}, {advice, 14}});
}
