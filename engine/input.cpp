// DoorInput and InputField: the prompt, then the local keyboard and the caller's line polled in
// turn until a line is finished or a hot key pressed, with the keyboard time-out, the time
// checks, the status line, the sysop's keys and the chat. Between passes the door sleeps in
// WaitForEvent until a key may be there or the next thing is due.
#include "engine/input.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/caller_line.h"
#include "engine/input_run.h"
#include "engine/output.h"
#include "engine/sysop_keys.h"
#include "engine/time_limit.h"
#include "engine/visit_end.h"
#include "platform/clock.h"
#include "platform/terminal/local_keyboard.h"
#include "platform/wait.h"
#include "setup/setup.h"
#include "state/door_state.h"
#include "state/pc_colour.h"

namespace {

// Longest sleep in remote mode. The serial driver wakes the wait when the caller's keys or a
// carrier change arrive; this only bounds a wake-up that never comes, and is long, so that an
// idle door with nothing due sleeps (a thousand nodes on one machine).
constexpr int kRemoteCheckMs = 30000;
// Sleep while the keyboard holds bytes that may still become a key (a lone ESC).
constexpr int kKeyDecodeMs = 20;
constexpr char kEnter = 13;
constexpr char kBackSpace = 8;
constexpr char kEscape = 27;
const std::string kF10("\0D", 2);  // code 0 + scan code 68

enum class InputEnd { Finished, ChatEnded };

// The keys filterControlKeys ignores: codes below 32 or above 127 except Enter and back-space.
// A caller on a UTF-8 line types the characters above 127 as such, so they count as text.
bool Filtered(unsigned char code, bool fromCaller) {
    if (code == kEnter || code == kBackSpace) return false;
    if (code > 127 && fromCaller && door.callerUtf8 == 1) return false;
    return code < 32 || code > 127;
}

// Sleeps until a key may be waiting, the next clock minute, or the keyboard deadline. True when
// a source (a key, the serial driver) ended the sleep early and the sleep began in the minute
// the time checks saw (checkedMinute), before the deadline: the checks would find the same.
bool WaitForNextThing(const InputRun& run, int64_t checkedMinute) {
    const double now = ClockSecondsSinceStartDay();
    const double nextMinute = (std::floor(now / 60) + 1) * 60;
    const double due = std::min(nextMinute, static_cast<double>(run.deadline));
    int ms = static_cast<int>(std::ceil((due - now) * 1000));
    if (!LocalMode()) ms = std::min(ms, kRemoteCheckMs);
    if (KeyboardHasKey()) ms = std::min(ms, kKeyDecodeMs);
    if (const int keyDue = RemoteKeyDueMs(); keyDue >= 0) ms = std::min(ms, keyDue);
    const bool unchanged =
        static_cast<int64_t>(std::floor(now)) / 60 == checkedMinute && now < run.deadline;
    return WaitForEvent(std::max(ms, 1)) && unchanged;
}

// The prompt, the answer so far, then the typing colour.
void ShowPrompt(std::string_view prompt, int lineFeeds, int colour) {
    DoorPrint(prompt, 0, 0, colour);
    if (lineFeeds > 0) LineFeeds(lineFeeds);
    DoorPrint("", 0, 0, door.inputColour);
    EchoText(door.inputText);  // as typed, masked where the input is masked
    std::string sequence;
    SetColour(sequence, door.inputColour, door.currentBackground);
    SendRemote(sequence);
}

// Ends the line after a finished input unless suppressInputNewline asks otherwise, once.
void FinishInput() {
    if (door.suppressInputNewline == 0)
        LineFeeds(1);
    else
        door.suppressInputNewline = 0;
}

// The status line's clock and the time checks, as the input loop last saw them.
struct LoopClock {
    int64_t checkedMinute = -1;  // the clock minute of the last time checks
    int64_t minuteShown = -1;    // the clock minute on the status line
    int minutesShown = 0;        // the minutes left on the status line
};

// The time checks: the minutes left and their warnings, then the keyboard time-out, which
// ends the visit.
void CheckTime(const InputRun& run, LoopClock& clock) {
    clock.checkedMinute = ClockWholeMinutes();
    door.minutesLeft = static_cast<Number>(MinutesLeft());
    const int minutesLeft = static_cast<int>(door.minutesLeft);
    if (minutesLeft < 7) TimeWarnings(minutesLeft);
    if (run.deadline <= ClockWholeSeconds()) {
        DoorPrint("Sorry, but your keyboard time has expired!", 1, 1, kLightRed);
        DoorLog("keyboard time-out");
        EndVisit();
    }
}

// Once a chat key has been echoed: a local line filled to its last column moves its last word
// to a new line. True when it did.
bool WrapChatLine(InputRun& run) {
    if (!run.chatRunning || !run.wrapPending) return false;
    run.wrapPending = false;
    if (LocalCursorColumn() != 79) return false;
    ChatWordWrap();
    return true;
}

// Redraws the status line when the clock minute or the minutes left have changed.
void ShowClock(LoopClock& clock) {
    const int64_t minute = ClockWholeMinutes();
    const int minutesLeft = static_cast<int>(door.minutesLeft);
    if (minute == clock.minuteShown && minutesLeft == clock.minutesShown) return;
    clock.minuteShown = minute;
    clock.minutesShown = minutesLeft;
    DrawStatusLine();
}

enum class SysopKeyEnd { NotSysopKey, Served, ChatEnded };

// The local keys that are not typing: F10 starts a chat, the other extended keys are the
// sysop's commands, ESC ends a chat. On a terminal that may be a caller's (a visit from a drop
// file without --sysop-console) the extended keys do nothing.
SysopKeyEnd ServeSysopKey(InputRun& run, const std::string& key) {
    if (!door.sysopConsole && !key.empty() && key[0] == '\0') return SysopKeyEnd::Served;
    if (key == kF10 && !run.chatRunning) {
        StartChat(run);
        return SysopKeyEnd::Served;
    }
    if (!key.empty() && key[0] == '\0') {
        SysopKey(key, run.deadline);
        return SysopKeyEnd::Served;
    }
    if (key.size() == 1 && key[0] == kEscape && run.chatRunning) {
        EndChat(run);
        return SysopKeyEnd::ChatEnded;
    }
    return SysopKeyEnd::NotSysopKey;
}

// Enter: a new line in a chat, else the end of the input. True when the input is finished.
bool EnterPressed(const InputRun& run) {
    if (run.chatRunning) {
        door.inputText = "";
        LineFeeds(1);
        return false;
    }
    FinishInput();
    return true;
}

// The key is the whole answer of a hot-key input.
void TakeHotKey(const std::string& key) {
    door.inputText = key;
    EchoKey(key);
    FinishInput();
}

// Adds the key to the answer and echoes it (in a chat in the colour of the side that typed
// it); the keyboard time-out starts again.
void AddToAnswer(InputRun& run, const std::string& key, bool fromCaller) {
    door.inputText += key;
    if (run.chatRunning) {
        std::string sequence;
        SetColour(sequence, fromCaller ? door.inputColour : 10, door.currentBackground);
        SendRemote(sequence);
        run.wrapPending = true;
    }
    EchoTypedKey(key);
    run.deadline = ClockWholeSeconds() + door.keyboardTimeout;
}

// A typed key: filtered out, Enter, back-space, outside the allowed keys, the hot key, beyond
// the length limit, or added to the answer. True when the input is finished.
bool TakeKey(InputRun& run, const std::string& key, bool fromCaller) {
    const unsigned char code = static_cast<unsigned char>(key[0]);
    if (door.filterControlKeys == 1 && Filtered(code, fromCaller)) return false;
    if (code == kEnter) return EnterPressed(run);
    if (code == kBackSpace) {
        EraseLastChar(door.inputText);
        return false;
    }
    if (door.allowedKeys.find(key[0]) == std::string::npos) return false;
    if (run.maxLength == kHotKey) {
        TakeHotKey(key);
        return true;
    }
    if (run.maxLength > 0 && static_cast<int>(door.inputText.size()) >= run.maxLength) return false;
    AddToAnswer(run, key, fromCaller);
    return false;
}

// The input loop: returns when the answer is finished or the chat has ended. Each pass makes
// the time checks, wraps a full chat line, redraws the status line, serves the sysop's keys,
// then takes one key, the local keyboard's before the caller's, or sleeps until the next thing.
// The pass that follows a wait ended early by a source takes the key first and leaves the time
// checks to the pass after it, which follows at once: the wait ended before the next minute
// and the keyboard deadline, so they would find what they found before it, and the echo does
// not wait for the clock.
InputEnd ReadAnswer(InputRun& run) {
    LoopClock clock;
    bool keyFirst = false;
    for (;;) {
        const bool checksLater = std::exchange(keyFirst, false);
        if (!checksLater) CheckTime(run, clock);
        if (WrapChatLine(run)) continue;
        if (!checksLater) ShowClock(clock);

        std::string key;
        LocalKeyPressed(key);
        const SysopKeyEnd sysop = ServeSysopKey(run, key);
        if (sysop == SysopKeyEnd::ChatEnded) return InputEnd::ChatEnded;
        if (sysop == SysopKeyEnd::Served) continue;
        const bool fromCaller = key.empty();
        if (fromCaller) key = ReadRemoteKey();
        if (key.empty()) {
            if (!checksLater) keyFirst = WaitForNextThing(run, clock.checkedMinute);
            continue;
        }
        if (TakeKey(run, key, fromCaller)) return InputEnd::Finished;
    }
}

}  // namespace

void DoorInput(std::string_view prompt, int lineFeeds, int maxLength, int colour) {
    InputRun run;
    run.maxLength = maxLength;
    bool showPrompt = true;
    if (lineFeeds == kChatLineFeeds) {
        StartChat(run);
        showPrompt = false;
    } else {
        door.inputText = "";
    }
    for (;;) {
        if (showPrompt) ShowPrompt(prompt, lineFeeds, colour);
        run.deadline = ClockWholeSeconds() + door.keyboardTimeout;
        if (ReadAnswer(run) == InputEnd::Finished) return;
        if (lineFeeds == kChatLineFeeds) return;
        showPrompt = true;
    }
}

void InputField(std::string_view prompt, int maxLength, int rulerColour, int promptColour) {
    door.tabColumn = static_cast<int>(prompt.size());
    std::string ruler(std::max(maxLength, 0) + 2, '-');
    ruler.front() = '(';
    ruler.back() = ')';
    DoorPrint(ruler, 0, 1, rulerColour);
    DoorInput(prompt, 0, maxLength, promptColour);
}
