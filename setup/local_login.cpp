// The local log-in. Its two questions use the plain console of the local screen: typed keys are
// echoed into the work window and nothing goes through the caller-I/O engine.
#include "setup/local_login.h"

#include <string>
#include <string_view>

#include "device/window.h"
#include "engine/engine.h"
#include "platform/clock.h"
#include "platform/terminal/local_keyboard.h"
#include "platform/terminal/terminal_view.h"
#include "platform/wait.h"
#include "setup/startup_failure.h"
#include "state/door_state.h"
#include "state/pc_colour.h"
#include "state/text_case.h"

namespace {

constexpr size_t kMaxAnswer = 255;
constexpr int kWaitMs = 1000;

void ConsoleWrite(std::string_view text) {
    int error = 0;
    WinWrite(1, text, error);
    ViewChanged();
}

// Reads one line typed at the local keyboard, echoed; Enter ends it, back-space erases.
std::string ConsoleReadLine() {
    std::string line;
    for (;;) {
        std::string key = KeyboardRead();
        if (key.empty()) {
            RequireLocalKeyboard();  // nobody can ever type here: stop instead of waiting
            WaitForEvent(kWaitMs);
            continue;
        }
        unsigned char c = static_cast<unsigned char>(key[0]);
        if (key.size() > 1 || c == 0) continue;  // extended keys mean nothing here
        if (c == 13) break;
        if (c == 8) {
            if (!line.empty()) {
                line.pop_back();
                ConsoleWrite("\b \b");
            }
            continue;
        }
        if (c < 32 || line.size() >= kMaxAnswer) continue;
        line += key;
        ConsoleWrite(key);
    }
    ConsoleWrite("\r\n");
    return line;
}

// One text item of a typed line: leading and trailing blanks dropped; a quoted item runs to
// the next quote, any other item to a comma.
std::string TextItem(const std::string& line) {
    size_t start = line.find_first_not_of(' ');
    if (start == std::string::npos) return "";
    if (line[start] == '"') {
        size_t close = line.find('"', start + 1);
        return line.substr(start + 1,
                           close == std::string::npos ? std::string::npos : close - start - 1);
    }
    std::string item = line.substr(start, line.find(',', start) - start);
    size_t end = item.find_last_not_of(' ');
    return end == std::string::npos ? "" : item.substr(0, end + 1);
}

// Asks a question at the local console in the colour given and returns the typed item.
std::string Ask(std::string_view question, int colour) {
    int error = 0;
    WinSetAttribute(1, static_cast<uint8_t>(colour), error);
    ConsoleWrite(question);
    ConsoleWrite("? ");
    return TextItem(ConsoleReadLine());
}

}  // namespace

void RequireLocalKeyboard() {
    if (ViewIsAttended() || KeyboardHasKey()) return;
    std::vector<StartupLine> lines = {
        {"Local mode needs the local keyboard of a terminal!", kLightRed}};
    StartupFailure(lines);
}

void LocalLogin() {
    door.dataBits = 8;
    door.sysopName = door.sysopFirstName + " " + door.sysopLastName;
    door.baudRate = 1;
    door.byteLimit = 999;

    int error = 0;
    WinClear(1, error);
    door.userName = UpperAscii(Ask("Please enter your full complete name", 14));
    size_t blank = door.userName.find(' ');
    if (blank != std::string::npos && blank > 0) {
        door.firstName = door.userName.substr(0, blank);
        door.lastName = door.userName.substr(blank + 1);
    } else {
        door.firstName = door.userName;
    }

    std::string ansi = Ask("Do you want ANSI graphics (Y/N)", 10);
    door.graphicsMode = !ansi.empty() && (ansi[0] == 'Y' || ansi[0] == 'y') ? 1 : 0;

    door.minutesAllowed = 500;
    door.comPort = 0;
    door.logoffMinute = static_cast<Number>(ClockWholeMinutes() + 500);
    door.minutesLeft = static_cast<Number>(MinutesLeft());
    door.doorStartTime = ClockTimeText().substr(0, 5);

    door.pageBell = kFlagOn;
    door.callerAlarm = kFlagOn;
    door.screenDisplay = kFlagOff;
    door.printerOn = kFlagOff;
    door.nodeNumber = 1;
    door.currentForeground = 7;
}
