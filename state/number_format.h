// Numbers as the door prints them: a minus sign or one leading space, then the digits, no
// thousands separators, and no decimal point for whole values.
#pragma once

#include <string>

// Formats a single-precision value (up to 7 significant digits).
std::string FormatNumber(float value);
// Formats a double-precision value (up to 16 significant digits).
std::string FormatNumber(double value);
// Formats an integer.
std::string FormatNumber(long long value);
inline std::string FormatNumber(int value) {
    return FormatNumber(static_cast<long long>(value));
}
