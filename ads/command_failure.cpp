// The one way tolvanes-ads says that a command failed: its name, the file and the reason on
// standard error.
#include "ads/command_failure.h"

#include <cstdio>

#include "platform/files/file_lock.h"
#include "platform/files/log_append.h"

int Fail(const std::string& name, const std::string& reason) {
    std::fprintf(stderr, "tolvanes-ads: %s: %s\n", name.c_str(), reason.c_str());
    return kError;
}

std::string OpenErrorText(int error) {
    return error == kNotARegularFile ? "not a regular file" : SystemErrorText(error);
}
