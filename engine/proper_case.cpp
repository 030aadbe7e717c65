// Proper case of names and ASCII-only case conversions (bytes above 127 are never touched).
#include "engine/proper_case.h"

namespace {

bool IsLower(char c) {
    return c >= 'a' && c <= 'z';
}
bool IsUpper(char c) {
    return c >= 'A' && c <= 'Z';
}
char ToUpper(char c) {
    return IsLower(c) ? static_cast<char>(c - 'a' + 'A') : c;
}
char ToLower(char c) {
    return IsUpper(c) ? static_cast<char>(c - 'A' + 'a') : c;
}
bool IsNameSeparator(char c) {
    return c == '.' || c == '\'' || c == ' ';
}

}  // namespace

std::string UpperAscii(std::string_view text) {
    std::string result(text);
    for (char& c : result) c = ToUpper(c);
    return result;
}

std::string LowerAscii(std::string_view text) {
    std::string result(text);
    for (char& c : result) c = ToLower(c);
    return result;
}

std::string ProperCase(std::string_view text) {
    size_t first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) return "";
    size_t last = text.find_last_not_of(' ');
    std::string v(text.substr(first, last - first + 1));
    v[0] = ToUpper(v[0]);
    size_t i = 1;
    while (i < v.size()) {
        if (IsNameSeparator(v[i])) {
            // The letter after a separator is raised and never lowered.
            if (i + 1 < v.size()) v[i + 1] = ToUpper(v[i + 1]);
            i += 2;
        } else {
            v[i] = ToLower(v[i]);
            i += 1;
        }
    }
    return v;
}
