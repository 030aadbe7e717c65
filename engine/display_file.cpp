// Display files: the graphics version for ANSI callers, codes and macros in every line, a More
// prompt every 24 lines, a stop key from either side, and the two prompts.
#include "engine/display_file.h"

#include <climits>
#include <cstdint>
#include <string_view>

#include "device/window.h"
#include "engine/caller_line.h"
#include "engine/input.h"
#include "engine/output.h"
#include "platform/files/files.h"
#include "platform/files/line_file.h"
#include "setup/setup.h"
#include "state/coded_text.h"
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
// it takes; false at the end of the file or of those bytes. The line is a view into the file's
// buffer, good until the next read.
bool ReadLine(LineFile& file, std::string_view& line, uintmax_t& left) {
    if (left == 0) return false;
    const int64_t before = LineFileTell(file);
    if (!LineFileReadView(file, line)) return false;
    uintmax_t taken = static_cast<uintmax_t>(LineFileTell(file) - before);
    if (taken > left) {
        line = line.substr(0, static_cast<size_t>(left));
        taken = left;
    }
    left -= taken;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    return true;
}

// What a look for a key found: nothing waiting, a key that was discarded, or a stop key.
enum class KeyLook { Nothing, Other, Stop };

// Takes a key from either side if one waits; other keys than the stop keys are discarded.
KeyLook LookForStopKey() {
    const int remote = RemoteKeysWaiting();
    std::string local;
    LocalKeyPressed(local);
    if (remote <= 0 && local.empty()) return KeyLook::Nothing;
    const std::string remoteKey = ReadRemoteChar();
    return IsStopKey(remoteKey) || IsStopKey(local) ? KeyLook::Stop : KeyLook::Other;
}

// True when every code in the line ends inside it and none is a macro word or a lone at-sign,
// so that the line shows the same written alone or together with the lines after it.
bool CodesEndInLine(std::string_view line) {
    for (CodedWalk walk{line}; !CodedWalkDone(walk);) {
        const CodedPiece piece = NextCodedPiece(walk);
        if (piece.kind == CodedKind::Text) continue;
        if (piece.kind == CodedKind::MacroWord || walk.at > line.size()) return false;
        if (piece.kind == CodedKind::Nothing && piece.text != "@@") return false;
    }
    return true;
}

// The length of the whole lines at the start of bytes that end in CR LF and whose codes end
// inside them, at most most lines; lines counts them. WriteCoded over all of them at once shows
// what WriteCoded and LineFeeds(1) show line by line.
std::size_t WholeCodedLines(std::string_view bytes, int most, int& lines) {
    lines = 0;
    std::size_t at = 0;
    std::size_t nextAt = bytes.find('@');
    while (lines < most) {
        const std::size_t lf = bytes.find('\n', at);
        if (lf == std::string_view::npos || lf == at || bytes[lf - 1] != '\r') break;
        if (nextAt < lf) {
            if (!CodesEndInLine(bytes.substr(at, lf - 1 - at))) break;
            nextAt = bytes.find('@', lf);
        }
        at = lf + 1;
        ++lines;
    }
    return at;
}

// Writes at once the run of whole lines WholeCodedLines finds among the bytes read ahead, within
// the bytes still to show (left), at most most lines; returns how many (0: none was there).
int WriteLineRun(LineFile& file, uintmax_t& left, int most) {
    std::string_view held = LineFileHeld(file);
    if (held.size() > left) held = held.substr(0, static_cast<size_t>(left));
    int lines = 0;
    const std::size_t length = WholeCodedLines(held, most, lines);
    if (lines == 0) return 0;
    WriteCoded(held.substr(0, length));
    LineFileSkip(file, length);
    left -= length;
    return lines;
}

// Shows the lines of a file, up to length bytes, with a More prompt every 24 lines when asked.
// A key is looked for after every line, or, with the door's own line writer, after every run
// of lines written at once: a run follows only a look that found no key, and ends at the page.
void ShowLines(LineFile& file, uintmax_t length, int morePrompts, const LineWriter& writeLine) {
    WinShowCursor(true);
    const auto* writer = writeLine.target<void (*)(std::string_view)>();
    const bool inRuns = writer && *writer == WriteCoded;
    int lineCount = 0;
    bool stop = false;
    bool noKeyWaits = false;
    std::string_view line;
    StreamingText(true);
    while (!stop) {
        int lines = 0;
        if (inRuns) {
            const int pageLeft = lineCount < kLinesPerPage ? kLinesPerPage - lineCount : INT_MAX;
            lines = WriteLineRun(file, length, noKeyWaits ? pageLeft : 1);
        }
        if (lines == 0) {
            if (!ReadLine(file, line, length)) break;
            writeLine(line);
            LineFeeds(1);
            lines = 1;
        }
        const KeyLook look = LookForStopKey();
        stop = look == KeyLook::Stop;
        noKeyWaits = look == KeyLook::Nothing;
        lineCount += lines;
        if (lineCount == kLinesPerPage) {
            if (morePrompts == 0) {
                lineCount = kNoMorePrompts;
            } else {
                StreamingText(false);
                MorePrompt();
                StreamingText(true);
                noKeyWaits = false;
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
