// Proper case of names (ASCII letters only; bytes above 127 are never touched).
#include "engine/proper_case.h"

#include "state/text_case.h"

namespace {

bool IsNameSeparator(char c) {
    return c == '.' || c == '\'' || c == ' ';
}

}  // namespace

std::string ProperCase(std::string_view text) {
    size_t first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) return "";
    size_t last = text.find_last_not_of(' ');
    std::string v(text.substr(first, last - first + 1));
    v[0] = UpperAscii(v[0]);
    size_t i = 1;
    while (i < v.size()) {
        if (IsNameSeparator(v[i])) {
            // The letter after a separator is raised and never lowered.
            if (i + 1 < v.size()) v[i + 1] = UpperAscii(v[i + 1]);
            i += 2;
        } else {
            v[i] = LowerAscii(v[i]);
            i += 1;
        }
    }
    return v;
}
