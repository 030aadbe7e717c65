// The stop of a start-up that cannot go on: its lines on the local screen, the port put back,
// exit code 1. Every start-up step calls it; it calls none of them.
#pragma once

#include <string>
#include <utility>
#include <vector>

// A line of a start-up failure and its colour (light red 12, yellow 14).
using StartupLine = std::pair<std::string, int>;
// Ends the program before the visit begins: the lines as plain output on the local screen (and
// on standard error when nobody watches it), the port put back if it was opened, exit code 1.
[[noreturn]] void StartupFailure(const std::vector<StartupLine>& lines);
