// Number texts: sign or space, digits, a decimal point only when the value has a fraction.
#include "state/number_format.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

// Writes |value| with the given significant digits, dropping a leading "0" before the point.
std::string Digits(double magnitude, int significant) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.*G", significant, magnitude);
    std::string text = buffer;
    if (text.size() > 1 && text[0] == '0' && text[1] == '.') text.erase(0, 1);
    return text;
}

std::string Format(double value, int significant) {
    if (std::isnan(value)) return " 0";
    std::string sign = std::signbit(value) && value != 0 ? "-" : " ";
    double magnitude = std::fabs(value);
    if (magnitude == std::floor(magnitude) && magnitude < 1e15) {
        char buffer[32];
        std::snprintf(buffer, sizeof buffer, "%.0f", magnitude);
        return sign + buffer;
    }
    return sign + Digits(magnitude, significant);
}

}  // namespace

std::string FormatNumber(float value) {
    return Format(value, 7);
}

std::string FormatNumber(double value) {
    return Format(value, 16);
}

std::string FormatNumber(long long value) {
    std::string digits =
        std::to_string(value < 0 ? -(unsigned long long)value : (unsigned long long)value);
    return (value < 0 ? "-" : " ") + digits;
}
