// Further engine operations: cursor positioning, centring, the visible part of a coded text,
// the time adjustment, the key poll, the modem-line switches, line lists and the prompt with
// an input field. Local cursor coordinates are 1-based screen coordinates.
#include "engine/further_ops.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "device/serial.h"
#include "device/window.h"
#include "engine/input.h"
#include "engine/macro.h"
#include "engine/output.h"
#include "engine/time_limit.h"
#include "setup/setup.h"
#include "state/coded_text.h"
#include "state/door_state.h"

namespace {

constexpr int kLastWorkRow = 23;
constexpr int kLastColumn = 80;
constexpr int kScreenWidth = 80;

// True unless the door runs in local mode (baudRate 1).
bool RemoteMode() {
    return door.baudRate != 1;
}

int Port() {
    return static_cast<int>(door.comPort);
}

// The macro words that act (bell, clear, More, Press-any-key) instead of giving a value.
bool IsActionWord(std::string_view word) {
    return word == "@BEEP@" || word == "@CLS@" || word == "@MORE@" || word == "@WAIT@";
}

// Polls both keyboards once; true when either gave a key that stops a line list.
bool StopKeyPressed() {
    std::string local;
    LocalKeyPressed(local);
    const std::string remote = ReadRemoteKey();
    for (const std::string& key : {local, remote}) {
        if (key == " " || key == "\x0b" || key == "\x18") return true;
    }
    return false;
}

}  // namespace

// Moves the caller's cursor and the local one; ANSI mode only.
void GotoXY(int row, int column) {
    if (door.graphicsMode != 1) return;
    const std::string sequence = "\x1b[" + std::to_string(row) + ";" + std::to_string(column) + "f";
    int error = 0;
    WinSetCursor(door.currentWindow, std::min(row, kLastWorkRow), std::min(column, kLastColumn),
                 error);
    SendRemote(sequence);
}

// Sets tabColumn for a centred start of the text; a text wider than the screen gets none.
void CentreNext(std::string_view text) {
    const int width = static_cast<int>(VisibleText(text).size());
    door.tabColumn = std::max(0, (kScreenWidth - width) / 2);
}

// Walks the text as WriteCoded does, keeping what it would show.
std::string VisibleText(std::string_view text) {
    std::string shown;
    for (CodedWalk walk{text}; !CodedWalkDone(walk);) {
        const CodedPiece piece = NextCodedPiece(walk);
        if (piece.kind == CodedKind::Text)
            shown += piece.text;
        else if (piece.kind == CodedKind::MacroWord && !IsActionWord(piece.text))
            shown += ExpandMacro(piece.text);
    }
    return shown;
}

// Moves the deadline by the given minutes, taking at most the minutes still left.
void AdjustTime(int minutes) {
    const int64_t left = std::max(MinutesLeft(), 0);
    int64_t change = minutes;
    if (-change > left) change = -left;
    door.logoffMinute += static_cast<Number>(change);
    door.timeAdjustment += static_cast<Number>(change);
}

// A local key wins; the caller's queue is only read when no local key is waiting, so that no
// key of the caller is taken and thrown away.
std::string GetKey() {
    std::string key;
    if (LocalKeyPressed(key)) {
        door.inputText = key;
    } else {
        door.inputText = ReadRemoteKey();
    }
    return door.inputText;
}

// Raises (1) or drops DTR on the caller's port.
int SetDTR(int flag) {
    if (!RemoteMode()) return 0;
    int error = 0;
    ComSetDtr(Port(), flag == 1, error);
    return error;
}

// Raises (1) or drops RTS on the caller's port.
int SetRTS(int flag) {
    if (!RemoteMode()) return 0;
    int error = 0;
    ComSetRts(Port(), flag == 1, error);
    return error;
}

// Switches CTS flow control for sending on (1) or off.
int SetFlowControl(int flag) {
    if (!RemoteMode()) return 0;
    int error = 0;
    ComSetCtsFlow(Port(), flag == 1, error);
    return error;
}

// Each text on its own line; when centred, the padding is written with the text itself.
void ShowLines(std::span<const std::string> texts, int centre, int count) {
    const size_t shown = std::min(static_cast<size_t>(std::max(count, 0)), texts.size());
    for (size_t i = 0; i < shown; ++i) {
        if (centre == 1) {
            CentreNext(texts[i]);
            PrintPlain(texts[i], 0);
        } else {
            WriteCoded(texts[i]);
        }
        if (StopKeyPressed()) return;
        LineFeeds(1);
    }
}

// The prompts, the field (typing starts inside it in ANSI mode), then the input itself.
void PromptWithField(std::string_view firstPrompt, std::string_view secondPrompt, int secondColour,
                     int maxLength, int firstColour) {
    DoorPrint(firstPrompt, 0, 0, firstColour);
    DoorPrint(secondPrompt, 0, 0, secondColour);
    if (door.graphicsMode == 1) {
        const size_t width = static_cast<size_t>(std::max(maxLength, 0));
        DoorPrint(" (" + std::string(width, ' ') + ")", 0, 0, 15);
        std::string back;
        for (size_t k = 0; k < width + 1; ++k) back += "\x1b[1D";
        DoorPrint(back, 0, 0, 11);
    } else {
        DoorPrint(" ? ", 0, 0, 15);
    }
    DoorInput("", 0, maxLength, 15);
}
