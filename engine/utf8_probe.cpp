// UTF8=AUTO's question to the caller's terminal and the reading of its answer.
#include "engine/utf8_probe.h"

#include <algorithm>
#include <cmath>

#include "device/serial.h"
#include "engine/caller_line.h"
#include "engine/input.h"
#include "engine/output.h"
#include "platform/clock.h"
#include "platform/wait.h"

namespace {

constexpr double kAnswerWaitSeconds = 0.5;
// Carriage return, U+00E9 in UTF-8, the cursor-position request.
constexpr std::string_view kQuestion = "\r\xC3\xA9\x1b[6n";
// What the question may have left on a terminal that shows it (the two CP437 characters of the
// UTF-8 bytes and "<-[6n"), blanked.
constexpr std::string_view kBlanks = "\r        \r";

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

}  // namespace

size_t CursorAnswerEnd(std::string_view bytes, int& column) {
    for (size_t at = bytes.find("\x1b["); at != std::string_view::npos;
         at = bytes.find("\x1b[", at + 1)) {
        size_t i = at + 2;
        const size_t rowStart = i;
        while (i < bytes.size() && IsDigit(bytes[i])) ++i;
        if (i == rowStart || i >= bytes.size() || bytes[i] != ';') continue;
        const size_t columnStart = ++i;
        int value = 0;
        while (i < bytes.size() && IsDigit(bytes[i]) && i - columnStart < 4)
            value = value * 10 + (bytes[i++] - '0');
        if (i == columnStart || i >= bytes.size() || bytes[i] != 'R') continue;
        column = value;
        return i + 1;
    }
    return std::string_view::npos;
}

bool CallerTerminalSpeaksUtf8() {
    int error = 0;
    ComWrite(CallerPort(), kQuestion, error);
    ComPushOutput(CallerPort(), error);
    const double deadline = ClockSecondsSinceStartDay() + kAnswerWaitSeconds;
    std::string read;
    int column = 0;
    size_t end = std::string::npos;
    for (;;) {
        int count = 0;
        error = 0;
        ComInputCount(CallerPort(), count, error);
        if (error == 0 && count > 0) {
            // One byte at a time: what follows the answer stays queued.
            read += ComRead(CallerPort(), 1, error);
            end = CursorAnswerEnd(read, column);
            if (end != std::string::npos) break;
            continue;
        }
        const double left = deadline - ClockSecondsSinceStartDay();
        if (left <= 0 || !CarrierPresent()) break;
        WaitForEvent(std::max(1, static_cast<int>(std::ceil(left * 1000))));
    }
    ComWrite(CallerPort(), kBlanks, error);
    ComPushOutput(CallerPort(), error);
    const bool answered = end != std::string::npos;
    // The caller's keys typed before the answer; the answer itself is nobody's key.
    FeedCallerBytes(answered ? read.substr(0, read.rfind("\x1b[", end - 1)) : read);
    return answered && column == 2;
}
