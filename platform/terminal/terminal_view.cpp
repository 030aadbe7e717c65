// The terminal view: page 0 of the video memory drawn on the attended terminal. It keeps a
// copy of what the terminal shows and sends only the cells that differ, as CP437 glyphs in
// UTF-8 with SGR colours. Drawing uses a fixed buffer and plain write(), so that the restore
// at a termination signal can still draw the last changes and put the terminal back.
// Rows and columns are 0-based here; the terminal's own sequences are 1-based.
#include "platform/terminal/terminal_view.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <string>

#include "platform/clock.h"
#include "platform/line/serial_inherited.h"
#include "platform/program_end.h"
#include "platform/terminal/cp437.h"
#include "platform/terminal/local_terminal.h"
#include "platform/terminal/video_memory.h"
#include "platform/wait.h"

namespace {

// Prepared: a terminal was found but is left as it is until the view starts on it.
enum class Mode { NotStarted, Headless, Prepared, Attended };

constexpr int kCells = kScreenRows * kScreenColumns;
constexpr int64_t kStreamIntervalMs = 50;
// The PC's colour bits (blue 1, green 2, red 4) as ANSI colour numbers.
constexpr int kAnsiColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};

Mode mode = Mode::NotStarted;
int inFd = -1;
int outFd = -1;
termios savedTermios;
termios rawTermios;
bool haveSavedTermios = false;
bool suspended = false;
std::atomic<bool> stopped{false};
std::atomic<bool> drawing{false};
bool dead = false;  // the terminal went away; nothing more is written
bool hooksRegistered = false;

// What the terminal shows: character and attribute per cell, valid after a full draw.
uint8_t shown[kCells * 2];
bool shownValid = false;
int shownAttribute = -1;         // the SGR state, -1 unknown
int termRow = -1, termCol = -1;  // where the terminal's cursor is, -1 unknown
int cursorShown = -1;            // 1 shown, 0 hidden, -1 unknown
int termRows = kScreenRows, termCols = kScreenColumns;
int workRows = kScreenRows;  // rows kept at the end; those below are cleared

int64_t lastDrawMs = -kStreamIntervalMs;
long bytesWritten = 0;
long writeCalls = 0;

// SIGWINCH: a flag and a byte down a pipe, so that a blocked wait wakes for the redraw.
volatile sig_atomic_t resized = 0;
int resizePipe[2] = {-1, -1};
struct sigaction previousWinch;
bool winchInstalled = false;

// A crash (fault or abort) puts the terminal modes back, then goes on as it would have.
constexpr int kCrashSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
struct sigaction previousCrash[std::size(kCrashSignals)];
bool crashInstalled = false;

char outBuf[8192];
size_t outLen = 0;

// Milliseconds on the steady clock, to a few milliseconds: enough for the drawing pace, and
// cheap, since text streams through ViewChanged several times a line.
int64_t NowMs() {
    return ClockCoarseTick() / 1000000;
}

// Writes all of buf to the terminal; a terminal that is gone ends all drawing.
void WriteAll(const char* buf, size_t n) {
    int stalls = 0;
    while (n > 0 && !dead) {
        ssize_t w = write(outFd, buf, n);
        ++writeCalls;
        if (w > 0) {
            buf += w;
            n -= static_cast<size_t>(w);
            bytesWritten += w;
            stalls = 0;
        } else if (w < 0 && errno == EINTR) {
            continue;
        } else if (w < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && stalls < 50) {
            pollfd p{outFd, POLLOUT, 0};
            poll(&p, 1, 100);
            ++stalls;
        } else {
            dead = true;
        }
    }
}

// Sends what the buffer holds.
void Flush() {
    WriteAll(outBuf, outLen);
    outLen = 0;
}

// Appends bytes to the buffer, sending it first when full.
void Put(const char* s, size_t n) {
    if (outLen + n > sizeof outBuf) Flush();
    std::memcpy(outBuf + outLen, s, n);
    outLen += n;
}

// Appends a text to the buffer.
void Put(const char* s) {
    Put(s, std::strlen(s));
}

// Appends a number in decimal (no allocation: also used at a signal).
void PutNumber(int v) {
    char digits[12];
    int n = 0;
    do {
        digits[n++] = static_cast<char>('0' + v % 10);
        v /= 10;
    } while (v > 0);
    char text[12];
    for (int i = 0; i < n; ++i) text[i] = digits[n - 1 - i];
    Put(text, n);
}

// Moves the terminal's cursor to (row, col).
void PutMove(int row, int col) {
    Put("\x1b[");
    PutNumber(row + 1);
    Put(";");
    PutNumber(col + 1);
    Put("H");
    termRow = row;
    termCol = col;
}

// Sets the terminal's colours to a PC text attribute.
void PutAttribute(uint8_t attribute) {
    Put("\x1b[0;");
    if (attribute & 0x80) Put("5;");
    int fg = kAnsiColour[attribute & 0x07];
    PutNumber((attribute & 0x08) ? 90 + fg : 30 + fg);
    Put(";");
    PutNumber(40 + kAnsiColour[(attribute >> 4) & 0x07]);
    Put("m");
    shownAttribute = attribute;
}

// The SGR sequence of a PC text attribute, as a text (for lines written outside the drawing).
std::string AttributeSequence(uint8_t attribute) {
    int fg = kAnsiColour[attribute & 0x07];
    return std::string("\x1b[0;") + ((attribute & 0x80) ? "5;" : "") +
           std::to_string((attribute & 0x08) ? 90 + fg : 30 + fg) + ";" +
           std::to_string(40 + kAnsiColour[(attribute >> 4) & 0x07]) + "m";
}

// Reads the terminal's size; 80 x 25 when it cannot tell.
void ReadSize() {
    winsize ws{};
    if (ioctl(outFd, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0) {
        termRows = ws.ws_row;
        termCols = ws.ws_col;
    } else {
        termRows = kScreenRows;
        termCols = kScreenColumns;
    }
}

// True while the view owns an attended terminal.
bool CanDraw() {
    return mode == Mode::Attended && !suspended && !stopped.load() && !dead;
}

// Sends what changed since the last draw (everything when full), then places the cursor.
// Caller holds the drawing flag.
void DrawLocked(bool full) {
    if (resized) {
        resized = 0;
        full = true;
    }
    if (full) {
        ReadSize();
        Put("\x1b[0m\x1b[2J");
        shownValid = false;
        shownAttribute = -1;
        termRow = termCol = -1;
        cursorShown = -1;
    }
    int rows = termRows < kScreenRows ? termRows : kScreenRows;
    int cols = termCols < kScreenColumns ? termCols : kScreenColumns;
    const uint8_t* page = VideoMemory();
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < cols; ++c) {
            int i = (r * kScreenColumns + c) * 2;
            uint8_t ch = page[i], at = page[i + 1];
            if (shownValid && shown[i] == ch && shown[i + 1] == at) continue;
            if (termRow != r || termCol != c) PutMove(r, c);
            if (shownAttribute != at) PutAttribute(at);
            char glyph[4];
            Put(glyph, Cp437ToUtf8(ch, glyph));
            shown[i] = ch;
            shown[i + 1] = at;
            // After the terminal's last column the cursor position is not to be trusted.
            if (++termCol >= termCols) termRow = termCol = -1;
        }
    }
    shownValid = true;
    const VideoCursor& vc = VideoCursorState();
    bool visible =
        vc.visible && vc.page == 0 && vc.row >= 0 && vc.row < rows && vc.col >= 0 && vc.col < cols;
    if (visible && (termRow != vc.row || termCol != vc.col)) PutMove(vc.row, vc.col);
    int want = visible ? 1 : 0;
    if (want != cursorShown) Put(want ? "\x1b[?25h" : "\x1b[?25l");
    cursorShown = want;
    Flush();
    lastDrawMs = NowMs();
}

// Draws unless a draw is already under way (a signal arrived in the middle of one).
void Draw(bool full) {
    if (!CanDraw()) return;
    if (drawing.exchange(true)) return;
    DrawLocked(full);
    drawing.store(false);
}

// SIGWINCH: the next draw is a full one.
void OnWinch(int) {
    int saved = errno;
    resized = 1;
    if (resizePipe[1] >= 0) {
        [[maybe_unused]] ssize_t w = write(resizePipe[1], "w", 1);
    }
    errno = saved;
}

// Empties the resize pipe once a wait saw it.
void DrainResizePipe(int fd) {
    char buf[64];
    while (read(fd, buf, sizeof buf) > 0) {
    }
}

// Catches SIGWINCH and makes the resize pipe a wake-up source of the waits.
void InstallWinch() {
    if (resizePipe[0] < 0 && pipe2(resizePipe, O_NONBLOCK | O_CLOEXEC) != 0)
        resizePipe[0] = resizePipe[1] = -1;
    if (resizePipe[0] >= 0) {
        WaitAddSource(resizePipe[0]);
        WaitSetDrain(resizePipe[0], DrainResizePipe);
    }
    struct sigaction action = {};
    action.sa_handler = OnWinch;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    winchInstalled = sigaction(SIGWINCH, &action, &previousWinch) == 0;
}

// A fault or abort: modes back, then the previous handling.
void OnCrash(int sig) {
    int saved = errno;
    if (mode == Mode::Attended && !stopped.exchange(true) && !suspended) {
        static const char kReset[] = "\x1b[0m\x1b[?25h\r\n";
        [[maybe_unused]] ssize_t w = write(outFd, kReset, sizeof kReset - 1);
        if (haveSavedTermios) tcsetattr(inFd, TCSANOW, &savedTermios);
    }
    for (size_t i = 0; i < std::size(kCrashSignals); ++i)
        if (kCrashSignals[i] == sig) sigaction(sig, &previousCrash[i], nullptr);
    errno = saved;
    raise(sig);  // delivered to the previous handler once this one returns
}

// Catches the crash signals, once.
void InstallCrashHandlers() {
    if (crashInstalled) return;
    crashInstalled = true;
    struct sigaction action = {};
    action.sa_handler = OnCrash;
    sigemptyset(&action.sa_mask);
    for (size_t i = 0; i < std::size(kCrashSignals); ++i)
        sigaction(kCrashSignals[i], &action, &previousCrash[i]);
}

// The row after the last one of the work rows that holds text (0 when none does).
int RowAfterLastText() {
    const uint8_t* page = VideoMemory();
    for (int r = workRows - 1; r >= 0; --r)
        for (int c = 0; c < kScreenColumns; ++c) {
            uint8_t ch = page[(r * kScreenColumns + c) * 2];
            if (ch != ' ' && ch != 0 && ch != 0xff) return r + 1;
        }
    return 0;
}

// Clears the shown rows below the work rows and puts the cursor at the start of the row after
// the last text, so that nothing of the last screen scrolls away.
void LeaveLastScreen() {
    int rows = termRows < kScreenRows ? termRows : kScreenRows;
    for (int r = workRows; r < rows; ++r) {
        PutMove(r, 0);
        Put("\x1b[2K");
    }
    int below = RowAfterLastText();
    if (below < termRows) {
        PutMove(below, 0);
    } else {
        PutMove(termRows - 1, 0);
        Put("\r\n");
    }
}

// Sets the terminal to what it was when the view started, cursor shown: on a clear screen, or
// below the last screen.
void HandBack(bool clear) {
    Put("\x1b[0m\x1b[?25h");
    if (clear)
        Put("\x1b[2J\x1b[H");
    else
        LeaveLastScreen();
    Flush();
    shownAttribute = -1;
    termRow = termCol = -1;
    cursorShown = -1;
    if (haveSavedTermios) tcsetattr(inFd, TCSANOW, &savedTermios);
}

// One line on stderr, while the terminal is still in its own mode: the screen will not fit.
void WarnSmallTerminal() {
    const std::string line = "The terminal is " + std::to_string(termCols) + " x " +
                             std::to_string(termRows) + ", smaller than the door's " +
                             std::to_string(kScreenColumns) + " x " + std::to_string(kScreenRows) +
                             ": the status rows and the ends of lines will not show.\n";
    size_t done = 0;
    while (done < line.size()) {
        ssize_t w = write(STDERR_FILENO, line.data() + done, line.size() - done);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) break;
        done += static_cast<size_t>(w);
    }
}

}  // namespace

void ViewStartOn(int in, int out) {
    if (mode == Mode::Attended) ViewStop();
    inFd = in;
    outFd = out;
    suspended = false;
    dead = false;
    stopped.store(false);
    shownValid = false;
    outLen = 0;
    bytesWritten = 0;
    writeCalls = 0;
    haveSavedTermios = tcgetattr(inFd, &savedTermios) == 0;
    if (!haveSavedTermios || !isatty(outFd)) {
        mode = Mode::Headless;
        return;
    }
    ReadSize();
    if (termRows < kScreenRows || termCols < kScreenColumns) WarnSmallTerminal();
    rawTermios = savedTermios;
    cfmakeraw(&rawTermios);
    rawTermios.c_cc[VMIN] = 1;
    rawTermios.c_cc[VTIME] = 0;
    tcsetattr(inFd, TCSANOW, &rawTermios);
    mode = Mode::Attended;
    if (!hooksRegistered) {
        hooksRegistered = true;
        AtProgramEnd(ViewStop);
        WaitSetBeforeBlock(ViewRefresh);
    }
    InstallWinch();
    InstallCrashHandlers();
    KeyboardAttach(inFd);
    Draw(true);
}

void ViewPrepare() {
    if (mode != Mode::NotStarted) return;
    // Standard input and output may be the caller's line: then nothing is drawn on them.
    if (!StdioIsCallerLine() && isatty(STDIN_FILENO) && isatty(STDOUT_FILENO))
        mode = Mode::Prepared;
    else
        mode = Mode::Headless;
}

void ViewLeaveTerminal() {
    if (mode == Mode::NotStarted || mode == Mode::Prepared) mode = Mode::Headless;
}

void ViewStart() {
    ViewPrepare();
    if (mode == Mode::Prepared) ViewStartOn(STDIN_FILENO, STDOUT_FILENO);
}

void ViewSetWorkRows(int rows) {
    workRows = rows < 0 ? 0 : rows > kScreenRows ? kScreenRows : rows;
}

bool ViewIsAttended() {
    return mode == Mode::Attended;
}

bool ViewIsHeadless() {
    return mode == Mode::Headless;
}

long ViewBytesWritten() {
    return bytesWritten;
}

long ViewWriteCalls() {
    return writeCalls;
}

void ViewRefresh() {
    Draw(false);
}

void ViewChanged() {
    if (!CanDraw()) return;
    if (NowMs() - lastDrawMs >= kStreamIntervalMs) Draw(false);
}

void ViewBell() {
    if (!CanDraw() || drawing.exchange(true)) return;
    Put("\a");
    Flush();
    drawing.store(false);
}

void ViewSuspend() {
    if (!CanDraw()) return;
    if (drawing.exchange(true)) return;
    DrawLocked(false);
    HandBack(true);
    suspended = true;
    drawing.store(false);
}

void ViewResume() {
    if (mode != Mode::Attended || !suspended || stopped.load()) return;
    suspended = false;
    tcsetattr(inFd, TCSANOW, &rawTermios);
    Draw(true);
}

void ViewStop() {
    if (mode != Mode::Attended || stopped.exchange(true)) return;
    if (winchInstalled) {
        sigaction(SIGWINCH, &previousWinch, nullptr);
        winchInstalled = false;
    }
    if (suspended || dead) {
        // The child has the terminal in its normal mode, or there is no terminal left.
        if (!suspended && haveSavedTermios) tcsetattr(inFd, TCSANOW, &savedTermios);
        return;
    }
    // A signal that arrives in the middle of a draw only restores; the draw is left alone.
    if (drawing.exchange(true)) {
        if (haveSavedTermios) tcsetattr(inFd, TCSANOW, &savedTermios);
        return;
    }
    DrawLocked(false);
    HandBack(false);
    drawing.store(false);
}

void ViewNoticeLine(std::string_view text) {
    ViewFatalLine(text);
}

void ViewFatalLine(std::string_view text, int attribute) {
    if (mode == Mode::Attended) {
        ViewRefresh();
        return;
    }
    // One plain line: at the cursor of a terminal not yet taken (in its colour), else on stderr.
    const bool atCursor = mode == Mode::Prepared;
    std::string line;
    if (atCursor && attribute >= 0) line = AttributeSequence(static_cast<uint8_t>(attribute));
    for (char ch : text) {
        uint8_t c = static_cast<uint8_t>(ch);
        if (c < 32 || c == 127) continue;
        char glyph[4];
        line.append(glyph, Cp437ToUtf8(c, glyph));
    }
    if (atCursor && attribute >= 0) line += "\x1b[0m";
    line += atCursor ? "\r\n" : "\n";
    const int fd = atCursor ? STDOUT_FILENO : STDERR_FILENO;
    size_t done = 0;
    while (done < line.size()) {
        ssize_t w = write(fd, line.data() + done, line.size() - done);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) break;
        done += static_cast<size_t>(w);
    }
}
