// Display files: the graphics version for ANSI callers, codes and macros in every line, a More
// prompt every 24 lines, a stop key from either side, and the two prompts.
#include "engine/display_file.h"

#include <cstdint>

#include "device/window.h"
#include "engine/caller_line.h"
#include "engine/input.h"
#include "engine/output.h"
#include "platform/files/files.h"
#include "platform/files/line_file.h"
#include "setup/setup.h"
#include "state/door_state.h"
#include "state/pc_colour.h"
#include "state/text_case.h"

namespace {

constexpr int kLinesPerPage = 24;
constexpr int kNoMorePrompts = 25;  // a line count that never reaches 24 again
constexpr int kStopCount = -1;
constexpr int kPromptBackground = 0;  // black

// Space, Ctrl-K and Ctrl-X stop a display.
bool IsStopKey(const std::string& key) {
    return key == " " || key == "\x0b" || key == "\x18";
}

// Reads one line ending in CR LF or LF from the bytes still to show (left), counting off what
// it takes; false at the end of the file or of those bytes.
bool ReadLine(LineFile& file, std::string& line, uintmax_t& left) {
    int64_t before = LineFileTell(file);
    if (left == 0 || !LineFileRead(file, line)) return false;
    uintmax_t taken = static_cast<uintmax_t>(LineFileTell(file) - before);
    if (taken > left) {
        line.resize(static_cast<size_t>(left));
        taken = left;
    }
    left -= taken;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return true;
}

// True when a key from either side asks to stop; other keys are discarded.
bool StopKeyPressed() {
    const int remote = RemoteKeysWaiting();
    std::string local;
    LocalKeyPressed(local);
    std::string remoteKey;
    if (remote > 0 || !local.empty()) remoteKey = ReadRemoteChar();
    return IsStopKey(remoteKey) || IsStopKey(local);
}

// Shows the lines of a file, up to length bytes, with a More prompt every 24 lines when asked.
void ShowLines(LineFile& file, uintmax_t length, int morePrompts, const LineWriter& writeLine) {
    WinShowCursor(true);
    int lineCount = 0;
    bool stop = false;
    std::string line;
    StreamingText(true);
    while (!stop && ReadLine(file, line, length)) {
        writeLine(line);
        LineFeeds(1);
        if (StopKeyPressed()) stop = true;
        ++lineCount;
        if (lineCount == kLinesPerPage) {
            if (morePrompts == 0) {
                lineCount = kNoMorePrompts;
            } else {
                StreamingText(false);
                MorePrompt();
                StreamingText(true);
                if (door.inputText == "N") lineCount = kStopCount;
                if (door.inputText == "C") lineCount = kNoMorePrompts;
                if (door.inputText == "Y") lineCount = 0;
            }
        }
        if (lineCount == kStopCount) stop = true;
    }
    StreamingText(false);
}

// Shows an opened file (or says it is not there), then the press-any-key prompt when asked.
void ShowOpened(LineFile& file, uintmax_t length, int morePrompts, int pressKey,
                const LineWriter& writeLine) {
    if (!LineFileIsOpen(file))
        DoorPrint(door.fileNotFoundText, 1, 1, kLightRed);
    else
        ShowLines(file, length, morePrompts, writeLine);
    if (pressKey == 1) PressAnyKey();
}

}  // namespace

void ShowFileBytes(int fd, uintmax_t length, int morePrompts, int pressKey,
                   const LineWriter& writeLine) {
    LineFile file;
    LineFileOpenDescriptor(file, fd);
    ShowOpened(file, length, morePrompts, pressKey, writeLine);
}

void ShowFile(std::string& name, int tryGraphics, int morePrompts, int pressKey,
              const LineWriter& writeLine) {
    if (tryGraphics == 1 && door.graphicsMode == 1) {
        std::string graphicsName = name;
        graphicsName.append("G.");
        if (FileExists(graphicsName)) name = graphicsName;
    }
    LineFile file;
    // What is not a regular file (a folder, a FIFO, a device) is not found either, and is not
    // waited for.
    if (FileExists(name)) LineFileOpen(file, FileSystemName(name));
    ShowOpened(file, UINTMAX_MAX, morePrompts, pressKey, writeLine);
}

void MorePrompt() {
    door.suppressInputNewline = 1;
    // The prompt's own colours, yellow on black, whatever the line before it left.
    door.currentBackground = kPromptBackground;
    DoorPrint("More [@X0CY@X0E]es, [@X0CN@X0E]o, [@X0CC@X0E]ontinous? ", 0, 0, kYellow);
    DoorInput("", 0, -1, kYellow);
    const std::string typed = UpperAscii(door.inputText);
    const bool known = typed == "Y" || typed == "N" || typed == "C";
    door.inputText = known ? typed : std::string(1, 'Y');
    door.commandResult = door.inputText;
    EraseLine();
}

void PressAnyKey() {
    door.suppressInputNewline = 1;
    DoorPrint("                         Press [@X0CANY KEY@X0E] to continue:", 0, 0, kYellow);
    DoorInput("", 0, -1, kYellow);
    EraseLine();
}
