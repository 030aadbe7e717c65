// Numbers read from text: the drop files' values and the command line's items.
#include "state/number_text.h"

#include <cmath>
#include <cstdlib>
#include <string>

namespace {

// Reads a number from the front of a text. ScanNumber measures the longest stretch that forms a
// number, converts it and returns the position after it, or 0 when there is none; NumberValue also
// checks what follows, and LeadingNumber keeps just the value.
bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

size_t SkipBlanks(std::string_view text, size_t at = 0) {
    while (at < text.size() && IsBlank(text[at])) ++at;
    return at;
}

// Counts the digits starting at `at`.
size_t DigitRun(std::string_view text, size_t at) {
    size_t n = 0;
    while (at + n < text.size() && IsDigit(text[at + n])) ++n;
    return n;
}

}  // namespace

size_t ScanNumber(std::string_view text, double& value) {
    value = 0;
    size_t at = SkipBlanks(text);
    size_t start = at;
    if (at < text.size() && (text[at] == '-' || text[at] == '+')) ++at;
    size_t whole = DigitRun(text, at);
    at += whole;
    size_t fraction = 0;
    if (at < text.size() && text[at] == '.') {
        fraction = DigitRun(text, at + 1);
        // A point needs a digit on either side: "5." and ".5" count, "." alone does not.
        if (whole > 0 || fraction > 0) at += 1 + fraction;
    }
    if (whole == 0 && fraction == 0) return 0;
    // An exponent counts only when digits follow it.
    if (at < text.size() && (text[at] == 'E' || text[at] == 'e')) {
        size_t e = at + 1;
        if (e < text.size() && (text[e] == '-' || text[e] == '+')) ++e;
        size_t digits = DigitRun(text, e);
        // Otherwise the position stays before the letter, so "2E+" reads as 2 and returns 1.
        if (digits > 0) at = e + digits;
    }
    std::string number(text.substr(start, at - start));
    value = std::strtod(number.c_str(), nullptr);
    // An overflow such as "1E999" becomes 0 but still counts as a number found.
    if (!std::isfinite(value)) value = 0;
    return at;
}

bool NumberValue(std::string_view line, double& value) {
    size_t end = ScanNumber(line, value);
    if (end == 0) return false;
    // "12,5" is accepted as 12; "12A" is refused, though value already holds 12.
    return end == line.size() || IsBlank(line[end]) || line[end] == ',';
}

double LeadingNumber(std::string_view text) {
    double value;
    ScanNumber(text, value);
    return value;
}

long long RoundedWithin(double value, long long low, long long high) {
    if (std::isnan(value)) return 0;
    // In the default rounding mode halves go to the even neighbour: 2.5 gives 2, 3.5 gives 4.
    double whole = std::nearbyint(value);
    if (whole < static_cast<double>(low)) return low;
    if (whole > static_cast<double>(high)) return high;
    return static_cast<long long>(whole);
}
