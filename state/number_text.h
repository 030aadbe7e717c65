// Numbers read from text, as the drop files and the command-line items write them: an optional
// sign, digits, a fraction and an exponent, after leading blanks.
#pragma once

#include <cstddef>
#include <string_view>

// Reads the number at the start of text (after blanks): sign, digits, fraction, exponent.
// Returns how many characters it used, 0 when there is no number (value is then 0).
size_t ScanNumber(std::string_view text, double& value);

// The number at the start of a line, which must end at a blank, a comma or the end of the line;
// false when the line does not start with one.
bool NumberValue(std::string_view line, double& value);

// The numeric value of a text the way the old record formats were read: the number at its start,
// or 0 when it does not start with one.
double LeadingNumber(std::string_view text);

// A whole value rounded half to even and held within [low, high].
long long RoundedWithin(double value, long long low, long long high);
