// The exit statuses of tolvanes-ads and its one way of saying that a command failed.
#pragma once

#include <string>

constexpr int kDone = 0, kError = 1, kUsage = 2;

// Says on standard error what went wrong with the named file; returns kError.
int Fail(const std::string& name, const std::string& reason);
// The text of an error opening the ad database: a file that is no regular file has its own.
std::string OpenErrorText(int error);
