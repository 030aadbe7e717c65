// Helpers the readers share: the lines of a text file, port numbers from port texts, the
// caller's line, node numbers, yes/no values, the first and last name, and the steps that end
// the older and the newer text formats.
#include <algorithm>

#include "setup/dropfiles/drop_file_parse.h"
#include "state/door_state.h"

DropFileLines LinesOfFile(std::string_view bytes, int count) {
    DropFileLines file(bytes);
    file.Line(count);  // a file without all its values is damaged
    return file;
}

int DigitsAt(std::string_view text, size_t at) {
    int value = 0;
    // The limit on value stops after five significant digits, which keeps the int from
    // overflowing: "123456" gives 12345.
    for (size_t i = at; i < text.size() && text[i] >= '0' && text[i] <= '9' && value < 10000; ++i)
        value = value * 10 + (text[i] - '0');
    return value;
}

int TrailingDigits(std::string_view text) {
    // Walks back to the first digit of the closing run, which DigitsAt then reads forward: "COM12"
    // stops at 3 and gives 12. Without a digit, start stays at the end and the result is 0.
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
    // Only the first blank cuts, so "ANN VAN DAM" gives "ANN" and "VAN DAM".
    door.firstName = door.userName.substr(0, blank);
    door.lastName = door.userName.substr(blank + 1);
}

void SetCallerLine(bool local, double port, double rate) {
    if (local) {
        door.baudRate = 1;
        door.comPort = 0;
        return;
    }
    door.comPort = static_cast<Number>(RoundedWithin(port, 0, 10000));
    door.baudRate = static_cast<int32_t>(RoundedWithin(rate, 0, INT32_MAX));
}

std::string CallerName(const DropFileLines& file, int realName, int alias) {
    std::string name = file.Text(realName);
    if (name.empty()) name = file.Text(alias);
    if (!name.empty()) return name;
    if (realName == alias)
        throw DropFileDamage{"line " + std::to_string(realName) + " holds no name"};
    throw DropFileDamage{"lines " + std::to_string(std::min(realName, alias)) + " and " +
                         std::to_string(std::max(realName, alias)) + " hold no name"};
}

double NodeNumber(const DropFileLines& file, int n) {
    constexpr double kHighestNode = 99999;
    const double node = file.Number(n);
    // Written as a negated range so that a NaN, which fails both comparisons, is refused too.
    // Nothing is rounded first, so 99999.5 is out of range.
    if (!(node >= 0 && node <= kHighestNode))
        throw DropFileDamage{"the number on line " + std::to_string(n) + " is out of range"};
    return node;
}

bool YesValue(const DropFileLines& file, int n) {
    const std::string text = file.Text(n);
    double number = 0;
    // The number is tried before the letters: "0" is no, "1" and "-1" are yes.
    if (NumberValue(text, number)) return number != 0;
    const char first = text.empty() ? '\0' : text.front();
    return first == 'Y' || first == 'y' || first == 'T' || first == 't';
}

void EndOlderFormat(bool local, int port, int32_t rate) {
    if (local) {
        door.baudRate = 1;
        door.comPort = 0;
    } else {
        door.baudRate = rate;
        door.comPort = port;
    }
    // Reads door.userName, so the parser must have filled it before this call; the same holds for
    // EndNewerFormat.
    SplitUserName(true);
}

void EndNewerFormat(bool local, double port, double rate) {
    SetCallerLine(local, port, rate);
    SplitUserName(false);
    door.pageBell = kFlagOff;
    door.callerAlarm = kFlagOff;
}
