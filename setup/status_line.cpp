// The status line: rows 24 and 25 of the local screen (the status window, handle 2), drawn
// from DoorState. Columns here are 1-based screen columns. Nothing is written past column 79,
// so that the window never wraps or scrolls.
#include "setup/status_line.h"

#include <cstring>
#include <string>
#include <string_view>

#include "device/window.h"
#include "engine/engine.h"
#include "platform/clock.h"
#include "platform/terminal/video_memory.h"
#include "state/door_state.h"
#include "state/number_format.h"
#include "state/pc_colour.h"

namespace {

constexpr int kStatusWindow = 2;
constexpr int kWorkWindow = 1;
constexpr int kLastColumn = 79;
constexpr int kNameWidth = 48;

// Colours of the status line.
constexpr int kBlinkingGrey = 23;

int CursorColumn() {
    int row = 0, column = 0, error = 0;
    WinGetCursor(kStatusWindow, row, column, error);
    return column;
}

// Writes text at the cursor, cut where it would pass column 79.
void Put(std::string_view text) {
    int room = kLastColumn + 1 - CursorColumn();
    if (room <= 0) return;
    if (static_cast<int>(text.size()) > room) text = text.substr(0, room);
    PrintLocal(text, 0);
}

// Writes blanks from the cursor up to the column before `column`.
void BlanksBefore(int column) {
    int count = column - CursorColumn();
    if (count > 0) Put(std::string(count, ' '));
}

// A number as the door prints it, without its leading blank.
std::string Digits(Number value) {
    std::string text = FormatNumber(value);
    if (!text.empty() && text[0] == ' ') text.erase(0, 1);
    return text;
}

std::string SpeedText() {
    return door.baudRate == 1 ? "Local" : Digits(static_cast<Number>(door.baudRate));
}

std::string GraphicsText() {
    if (door.graphicsMode == 2) return "AVT";
    if (door.graphicsMode == 1) return "GR";
    return "NGR";
}

void DrawRow24() {
    int error = 0;
    WinSetCursor(kStatusWindow, 24, 1, error);
    if (door.fileSharing == 1) {
        std::string node = Digits(door.nodeNumber);
        if (node.size() == 1) node += ' ';
        SetLocalColour(kYellow, kRed);
        Put(node);
    } else {
        SetLocalColour(kBlack, kLightGrey);
        Put("  ");
    }
    SetLocalColour(kBlack, kLightGrey);
    BlanksBefore(3);
    Put(" (" + SpeedText() + ") " + door.userName);
    BlanksBefore(40);
    std::string flags = "(";
    if (door.printerOn == kFlagOn) flags += 'P';
    if (door.pageBell == kFlagOn) flags += 'B';
    if (door.callerAlarm == kFlagOn) flags += 'A';
    Put(flags + ")");
    BlanksBefore(46);
    Put("(" + GraphicsText() + ")");
    BlanksBefore(62);
    Put("Timeleft : " + FormatNumber(door.minutesLeft));
    BlanksBefore(kLastColumn + 1);
}

void DrawRow25() {
    int error = 0;
    WinSetCursor(kStatusWindow, 25, 1, error);
    SetLocalColour(kBlue, kLightGrey);
    Put(" Wickport 4.0B");
    std::string name = door.programName + " " + door.programVersion;
    if (name.size() > kNameWidth) name.resize(kNameWidth);
    SetLocalColour(kBlack, kLightGrey);
    Put(std::string((kNameWidth - name.size()) / 2, ' ') + name);
    BlanksBefore(68);
    Put(door.doorStartTime);
    std::string letters;
    if (door.exitToDos == kFlagOn) letters += 'X';
    if (door.sysopNext == kFlagOn) letters += 'N';
    if (letters.empty()) {
        Put(" ");
    } else {
        SetLocalColour(kBlinkingGrey, kBlack);
        Put(letters);
        SetLocalColour(kBlack, kLightGrey);
    }
    Put(ClockTimeText().substr(0, 5));
    BlanksBefore(kLastColumn + 1);
}

// Everything the two rows are drawn from.
struct StatusInputs {
    decltype(door.fileSharing) fileSharing;
    decltype(door.nodeNumber) nodeNumber;
    decltype(door.baudRate) baudRate;
    std::string userName;
    decltype(door.printerOn) printerOn;
    decltype(door.pageBell) pageBell;
    decltype(door.callerAlarm) callerAlarm;
    decltype(door.graphicsMode) graphicsMode;
    decltype(door.minutesLeft) minutesLeft;
    std::string programName;
    std::string programVersion;
    std::string doorStartTime;
    decltype(door.exitToDos) exitToDos;
    decltype(door.sysopNext) sysopNext;
    int clockMinute;  // the hh:mm shown
};

// The last drawing: its inputs, the status window's cells and record just after it.
struct LastDrawing {
    bool valid = false;
    StatusInputs inputs;
    WindowRecord record;
    uint8_t cells[2 * kScreenRows * kScreenColumns];
    size_t cellBytes = 0;
};
LastDrawing last;

// While text streams: the tick the rows were last looked at in, and the colours that drawing
// left in the status window then.
bool streaming = false;
int64_t lookedAtTick = -1;
int leftColour = -1;
int leftBackground = -1;

// True when text streams, the rows were looked at in this clock tick and nothing the drawing
// leaves behind has changed since: the call would change nothing.
bool LookedAtThisTick() {
    if (!streaming || !last.valid || door.currentWindow != kWorkWindow ||
        leftColour != door.inputColour || leftBackground != door.currentBackground)
        return false;
    const int64_t tick = ClockCoarseTick();
    if (tick == lookedAtTick) return true;
    lookedAtTick = tick;
    return false;
}

StatusInputs CurrentInputs() {
    return {door.fileSharing, door.nodeNumber,     door.baudRate,
            door.userName,    door.printerOn,      door.pageBell,
            door.callerAlarm, door.graphicsMode,   door.minutesLeft,
            door.programName, door.programVersion, door.doorStartTime,
            door.exitToDos,   door.sysopNext,      static_cast<int>(ClockTimeOfDay()) / 60};
}

// The status window's rows on its page, whole screen rows.
uint8_t* WindowRows(const WindowRecord& w, size_t& bytes) {
    bytes = static_cast<size_t>(w.bottom - w.top + 1) * w.columns * 2;
    return VideoRows(w.page, w.top, w.bottom);
}

// The window as the drawing left it, but for its cursor and attribute, which drawing sets.
bool SameWindow(const WindowRecord& a, const WindowRecord& b) {
    return a.ansiMode == b.ansiMode && a.page == b.page && a.top == b.top && a.left == b.left &&
           a.bottom == b.bottom && a.right == b.right && a.wordWrap == b.wordWrap &&
           a.tabWidth == b.tabWidth && a.columns == b.columns && a.ansiState == b.ansiState &&
           a.ansiIndex == b.ansiIndex &&
           std::memcmp(a.ansiParams, b.ansiParams, sizeof a.ansiParams) == 0 &&
           a.savedRow == b.savedRow && a.savedCol == b.savedCol;
}

// True when the door fields and the clock minute are what the rows were drawn from; compared
// where they stand, since text streams through here once a line.
bool SameInputs(const StatusInputs& a) {
    return a.fileSharing == door.fileSharing && a.nodeNumber == door.nodeNumber &&
           a.baudRate == door.baudRate && a.userName == door.userName &&
           a.printerOn == door.printerOn && a.pageBell == door.pageBell &&
           a.callerAlarm == door.callerAlarm && a.graphicsMode == door.graphicsMode &&
           a.minutesLeft == door.minutesLeft && a.programName == door.programName &&
           a.programVersion == door.programVersion && a.doorStartTime == door.doorStartTime &&
           a.exitToDos == door.exitToDos && a.sysopNext == door.sysopNext &&
           a.clockMinute == static_cast<int>(ClockTimeOfDay()) / 60;
}

// True when drawing the rows now would write exactly the cells they already hold.
bool RowsUnchanged() {
    const WindowRecord* w = WinRecord(kStatusWindow);
    if (!last.valid || w == nullptr || !SameWindow(*w, last.record) || !SameInputs(last.inputs))
        return false;
    size_t bytes = 0;
    const uint8_t* rows = WindowRows(*w, bytes);
    return bytes == last.cellBytes && std::memcmp(rows, last.cells, bytes) == 0;
}

// Remembers what the rows were drawn from and what they hold now.
void RememberDrawing(StatusInputs&& inputs) {
    const WindowRecord* w = WinRecord(kStatusWindow);
    last.valid = false;
    if (w == nullptr) return;
    const uint8_t* rows = WindowRows(*w, last.cellBytes);
    if (last.cellBytes > sizeof last.cells) return;
    std::memcpy(last.cells, rows, last.cellBytes);
    last.record = *w;
    last.inputs = std::move(inputs);
    last.valid = true;
}

}  // namespace

void StatusLineStreaming(bool on) {
    streaming = on;
    lookedAtTick = -1;
}

void DrawStatusLine() {
    if (!door.sysopConsole) return;  // the terminal may be a caller's: no sysop's rows on it
    if (LookedAtThisTick()) {
        WinShowCursor(true);
        return;
    }
    int row = 0, column = 0, error = 0;
    WinGetCursor(kWorkWindow, row, column, error);
    WinShowCursor(false);
    door.currentWindow = kStatusWindow;
    // Text streams through here once a line: rows that would come out the same are not
    // drawn again, only the cursor is left where drawing leaves it.
    if (RowsUnchanged()) {
        WinSetCursor(kStatusWindow, last.record.cursorRow + 1, last.record.cursorCol + 1, error);
    } else {
        StatusInputs inputs = CurrentInputs();
        DrawRow24();
        DrawRow25();
        RememberDrawing(std::move(inputs));
    }
    WinShowCursor(true);
    SetLocalColour(door.inputColour, door.currentBackground);
    leftColour = door.inputColour;
    leftBackground = door.currentBackground;
    door.currentWindow = kWorkWindow;
    WinSetCursor(kWorkWindow, row, column, error);
}
