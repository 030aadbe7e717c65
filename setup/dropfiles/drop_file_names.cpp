// Helpers the readers share: port numbers from port texts and the first and last name.
#include "setup/dropfiles/drop_file_parse.h"
#include "state/door_state.h"

int DigitsAt(std::string_view text, size_t at) {
    int value = 0;
    for (size_t i = at; i < text.size() && text[i] >= '0' && text[i] <= '9' && value < 10000; ++i)
        value = value * 10 + (text[i] - '0');
    return value;
}

int TrailingDigits(std::string_view text) {
    size_t start = text.size();
    while (start > 0 && text[start - 1] >= '0' && text[start - 1] <= '9') --start;
    return DigitsAt(text, start);
}

void SplitUserName(bool wholeLastWhenSingle) {
    size_t blank = door.userName.find(' ');
    if (blank == std::string::npos) {
        door.firstName = door.userName;
        if (wholeLastWhenSingle) door.lastName = door.userName;
        return;
    }
    door.firstName = door.userName.substr(0, blank);
    door.lastName = door.userName.substr(blank + 1);
}
