// Case of the ASCII letters in the door's CP437 texts: only a-z and A-Z change; every other
// byte, the CP437 characters above 127 included, stays as it is.
#pragma once

#include <string>
#include <string_view>

// a-z to A-Z; other characters unchanged.
constexpr char UpperAscii(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}
// A-Z to a-z; other characters unchanged.
constexpr char LowerAscii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}
// The text with a-z in upper case.
std::string UpperAscii(std::string_view text);
// The text with A-Z in lower case.
std::string LowerAscii(std::string_view text);
