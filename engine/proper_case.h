// Proper case of names; the ASCII case conversions behind it are in state/text_case.h.
#pragma once

#include <string>
#include <string_view>

// The text without leading and trailing spaces, first letter and each letter after a space,
// full stop or apostrophe in upper case, every other letter in lower case.
std::string ProperCase(std::string_view text);
