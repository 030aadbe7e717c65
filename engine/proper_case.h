// Proper case of names and the small ASCII letter tests behind it.
#pragma once

#include <string>
#include <string_view>

// The text without leading and trailing spaces, first letter and each letter after a space,
// full stop or apostrophe in upper case, every other letter in lower case.
std::string ProperCase(std::string_view text);
// a-z to A-Z; other characters unchanged.
std::string UpperAscii(std::string_view text);
// A-Z to a-z; other characters unchanged.
std::string LowerAscii(std::string_view text);
