// The door log: the LOG item, the line format, and the one-time notice of a log that cannot be
// written.
#include "setup/door_log.h"

#include <cmath>
#include <cstdio>

#include "device/window.h"
#include "platform/files/log_append.h"
#include "platform/terminal/terminal_view.h"
#include "setup/dropfiles/drop_file_formats.h"
#include "state/door_state.h"

namespace {

std::string logPath;
bool failureShown = false;
bool logLeftCut = false;  // a line was left cut short: nothing more is written this visit
bool endLogged = false;
int64_t visitStartSeconds = 0;
int64_t visitEndSeconds = -1;  // -1 until the mark

constexpr uint8_t kLightRedOnBlack = 12;

// Characters that may stand in a log line: no control characters, no DEL.
char Printable(char c) {
    const unsigned char code = static_cast<unsigned char>(c);
    return code < 32 || code == 127 ? '?' : c;
}

// One line in light red in the local work window (and on standard error when nobody watches
// the screen); the window's colour and the caller's screen are left as they were.
void ShowFailureOnce(int error) {
    if (failureShown) return;
    failureShown = true;
    const std::string text =
        "Door log ( " + logPath + " ) cannot be written: " + SystemErrorText(error);
    const WindowRecord* work = WinRecord(1);
    if (work == nullptr || work->top == 255) {
        ViewNoticeLine(text);
        return;
    }
    const uint8_t attribute = work->attribute;
    const bool midLine = work->cursorCol != work->left;
    int status = 0;
    WinSetAttribute(1, kLightRedOnBlack, status);
    WinWrite(1, (midLine ? "\r\n" : "") + text + "\r\n", status);
    WinSetAttribute(1, attribute, status);
    ViewNoticeLine(text);
}

std::string NamedSpeed() {
    return door.baudRate == 1 ? "local" : std::to_string(door.baudRate) + " bit/s";
}

std::string NamedGraphics() {
    if (door.graphicsMode == 1) return "ANSI";
    if (door.graphicsMode == 2) return "AVATAR";
    return "plain";
}

}  // namespace

void TakeLogItem(std::string& items, std::string& typed) {
    size_t at = items.find("LOG");
    if (at == std::string::npos) return;
    size_t end = items.find(' ', at);
    if (end == std::string::npos) end = items.size();
    std::string path;
    if (items.compare(at, 4, "LOG=") == 0)
        path = typed.substr(at + 4, end - at - 4);
    else
        end = at + 3;
    items.erase(at, end - at);
    typed.erase(at, end - at);
    SetDoorLogPath(path.empty() ? kDoorLogDefault : path);
}

void SetDoorLogPath(const std::string& path) {
    logPath = path;
    failureShown = false;
    logLeftCut = false;
}

std::string DoorLogLine(const ClockDate& date, const std::string& time, long node,
                        std::string_view name, std::string_view event) {
    char stamp[40];
    std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02dT%s node %ld ", date.year, date.month,
                  date.day, time.c_str(), node);
    std::string line = stamp;
    line += '[';
    for (char c : name.empty() ? std::string_view("-") : name) line += Printable(c);
    line += "] ";
    for (char c : event) line += Printable(c);
    line += '\n';
    return line;
}

void DoorLog(std::string_view event) {
    if (logPath.empty() || logLeftCut) return;
    // Date and time of the same day, even when midnight passes between the two readings.
    ClockDate date = ClockToday();
    std::string time = ClockTimeText();
    if (ClockToday().day != date.day) {
        date = ClockToday();
        time = ClockTimeText();
    }
    const long node = std::isfinite(door.nodeNumber) ? std::lround(door.nodeNumber) : 0;
    int error = 0;
    const LogAppendResult result =
        LogAppendLine(logPath, DoorLogLine(date, time, node, door.userName, event), error);
    if (result == kLogLeftCut) logLeftCut = true;
    if (result != kLogWritten) ShowFailureOnce(error);
}

void LogVisitStart() {
    visitStartSeconds = ClockWholeSeconds();
    DoorLog("visit started: " + std::string(DropFileKindName(door.dropFileKind)) + ", " +
            NamedSpeed() + ", " + NamedGraphics());
}

void MarkVisitEnd() {
    if (visitEndSeconds < 0) visitEndSeconds = ClockWholeSeconds();
}

void LogVisitEnd() {
    if (endLogged) return;
    endLogged = true;
    MarkVisitEnd();
    const int64_t minutes = (visitEndSeconds - visitStartSeconds) / 60;
    DoorLog("visit ended: " + std::to_string(minutes < 0 ? 0 : minutes) + " minutes used");
}
