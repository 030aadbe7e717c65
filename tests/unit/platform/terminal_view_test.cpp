// The terminal view and the local keyboard on a pseudo-terminal: raw mode and its restore,
// drawing by difference, CP437 as UTF-8, colours, a small terminal, suspend and resume, and a
// terminal that hangs up.
#include "platform/terminal/terminal_view.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "platform/terminal/local_keyboard.h"
#include "platform/terminal/local_terminal.h"
#include "platform/terminal/video_memory.h"
#include "platform/wait.h"

namespace {

// Compares field by field, since the struct also holds members that are not under test here, such
// as the line speeds. The control characters are an array of single bytes, so memcmp covers them.
bool SameModes(const termios& a, const termios& b) {
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_lflag == b.c_lflag &&
           a.c_cflag == b.c_cflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

class PtyView : public ::testing::Test {
protected:
    // The test plays the person at the terminal on the master side, and the view gets the slave as
    // both input and output. A master of -1 means it is already closed, which TearDown checks.
    int master = -1, slave = -1;
    termios before{};

    void SetUp() override {
        // Video memory and cursor are shared by the whole process, so each test first clears what
        // the previous one left. The loop then makes the 80 x 25 cells blanks in attribute 7; a
        // cell is its character byte followed by its attribute byte.
        std::memset(VideoMemory(), 0, kVideoBytes);
        for (int i = 0; i < 2000; ++i) {
            VideoMemory()[2 * i] = ' ';
            VideoMemory()[2 * i + 1] = 7;
        }
        VideoCursorState() = VideoCursor{};
        winsize ws{};
        ws.ws_row = 30;
        ws.ws_col = 100;
        ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, &ws), 0);
        // Has to be read before ViewStartOn switches the slave to raw mode, as the restore tests
        // compare against it.
        tcgetattr(slave, &before);
        ViewStartOn(slave, slave);
    }
    void TearDown() override {
        // The view must stop while the slave is still open, because stopping writes to it and puts
        // its modes back.
        ViewStop();
        KeyboardAttach(-1);
        if (master >= 0) close(master);
        close(slave);
    }
    // Everything the view sent, read until the terminal stays quiet for 100 ms.
    std::string Drain() {
        std::string out;
        char buf[4096];
        pollfd p{master, POLLIN, 0};
        // Each poll starts a new 100 ms, so a long draw is collected whole however many reads it
        // takes.
        while (poll(&p, 1, 100) > 0) {
            ssize_t n = read(master, buf, sizeof buf);
            if (n <= 0) break;
            out.append(buf, n);
        }
        return out;
    }
    // Row and column count from 0: Put(2, 9) writes bytes 338 and 339. The view is not told, so a
    // test has to call ViewRefresh or ViewChanged afterwards.
    static void Put(int row, int col, uint8_t ch, uint8_t attr) {
        VideoMemory()[(row * 80 + col) * 2] = ch;
        VideoMemory()[(row * 80 + col) * 2 + 1] = attr;
    }
};

TEST_F(PtyView, RawWhileRunningAndPutBackAsFound) {
    ASSERT_TRUE(ViewIsAttended());
    termios now{};
    tcgetattr(slave, &now);
    // With these off, keys arrive at once, are not echoed, and Ctrl-C is a plain byte instead of a
    // signal.
    EXPECT_EQ(now.c_lflag & (ICANON | ECHO | ISIG), 0u);
    EXPECT_EQ(now.c_iflag & ICRNL, 0u);
    ViewStop();
    tcgetattr(slave, &now);
    EXPECT_TRUE(SameModes(now, before));
    std::string tail = Drain();
    EXPECT_NE(tail.find("\x1b[?25h"), std::string::npos) << "cursor shown again";
    EXPECT_NE(tail.find("\x1b[0m"), std::string::npos) << "colours reset";
}

TEST_F(PtyView, OneCellChangeSendsOnlyThatCell) {
    std::string first = Drain();
    EXPECT_GT(first.size(), 2000u) << "the first draw is complete";
    Put(2, 9, 0xC9, 0x1E);  // ╔, bright yellow on blue
    ViewRefresh();
    std::string change = Drain();
    EXPECT_LT(change.size(), 40u) << testing::PrintToString(change);
    // Cell (2, 9) is 3;10 on a terminal, which counts from 1. In 0x1E the low half 14 gives 93 and
    // the high half 1 gives 44. Searching backwards from position 0 makes this a "starts with"
    // check.
    EXPECT_EQ(change.rfind("\x1b[3;10H\x1b[0;93;44m\xe2\x95\x94", 0), 0u)
        << testing::PrintToString(change);
    ViewRefresh();
    EXPECT_EQ(Drain(), "") << "nothing changed, nothing sent";
}

TEST_F(PtyView, StreamingOutputIsNotDrawnOncePerCharacter) {
    Drain();
    long before = ViewBytesWritten();
    long writesBefore = ViewWriteCalls();
    // A thousand characters, each noted as it lands, as the window driver does.
    for (int i = 0; i < 1000; ++i) {
        // The thousand letters fill rows 0 to 11 and 40 cells of row 12.
        Put(i / 80, i % 80, static_cast<uint8_t>('a' + i % 26), 7);
        VideoCursorState().row = (i + 1) / 80;
        VideoCursorState().col = (i + 1) % 80;
        ViewChanged();
    }
    // Sends whatever the last batch left undrawn, so that the byte count covers every letter.
    ViewRefresh();
    long sent = ViewBytesWritten() - before;
    // Drawn in batches (at most one every 50 ms), not once per character; the cells follow
    // one another, so the bytes are little more than the glyphs.
    EXPECT_LT(ViewWriteCalls() - writesBefore, 100);
    EXPECT_GE(sent, 1000);
    EXPECT_LT(sent, 1400);
    Drain();
}

TEST_F(PtyView, AttributesBecomeSgrAndTheCursorFollows) {
    Drain();
    // The low four bits are the foreground, the next three the background and the top bit is
    // blinking. PC and SGR number red and blue the other way round: in 0x4A background 4 becomes
    // 41.
    struct Case {
        uint8_t attr;
        const char* sgr;
    } cases[] = {{0x07, "\x1b[0;37;40m"},
                 {0x0C, "\x1b[0;91;40m"},
                 {0x71, "\x1b[0;34;47m"},
                 {0x8E, "\x1b[0;5;93;40m"},
                 {0x4A, "\x1b[0;92;41m"}};
    for (const Case& c : cases) {
        // Draws the cell in a neighbouring colour first, 0x06 before 0x07, so that the draw under
        // test has a change to send.
        Put(5, 0, 'x', static_cast<uint8_t>(c.attr ^ 0x01));
        ViewRefresh();
        Drain();
        Put(5, 0, 'x', c.attr);
        VideoCursorState().row = 10;
        VideoCursorState().col = 20;
        ViewRefresh();
        std::string out = Drain();
        EXPECT_NE(out.find(c.sgr), std::string::npos) << testing::PrintToString(out);
        EXPECT_NE(out.find("\x1b[11;21H"), std::string::npos) << testing::PrintToString(out);
        // Moves the cursor away so that the next case has to bring it back to row 10.
        VideoCursorState().row = 0;
    }
    VideoCursorState().visible = false;
    ViewRefresh();
    // The row went from 10 back to 0 since the last refresh, yet a hidden cursor sends no move.
    EXPECT_EQ(Drain(), "\x1b[?25l");
}

TEST_F(PtyView, ResizeRedrawsWhatFitsOnASmallTerminal) {
    Drain();
    winsize ws{};
    ws.ws_row = 10;
    ws.ws_col = 40;
    ioctl(master, TIOCSWINSZ, &ws);
    // The pseudo-terminal is not this process's controlling terminal, so the size change raises no
    // signal here and the test sends it.
    kill(getpid(), SIGWINCH);
    // On 10 rows of 40 columns, A is in the last visible corner, B is one row below it and C one
    // column to the right.
    Put(9, 39, 'A', 7);
    Put(10, 0, 'B', 7);
    Put(0, 40, 'C', 7);
    ViewRefresh();
    std::string out = Drain();
    EXPECT_NE(out.find("\x1b[2J"), std::string::npos);
    EXPECT_NE(out.find('A'), std::string::npos);
    EXPECT_EQ(out.find('B'), std::string::npos);
    EXPECT_EQ(out.find('C'), std::string::npos);
    EXPECT_EQ(out.find("\x1b[11;"), std::string::npos) << "nothing below the terminal";
}

TEST_F(PtyView, SuspendHandsOverTheNormalModeAndResumeRedrawsAll) {
    Drain();
    ViewSuspend();
    termios now{};
    tcgetattr(slave, &now);
    EXPECT_TRUE(SameModes(now, before));
    Drain();
    Put(0, 0, 'Z', 7);
    ViewRefresh();
    EXPECT_EQ(Drain().find('Z'), std::string::npos) << "the child has the terminal";
    ViewResume();
    tcgetattr(slave, &now);
    EXPECT_EQ(now.c_lflag & ICANON, 0u);
    // No ViewRefresh comes before this, so the full redraw, with the Z stored during the
    // suspension, is the work of ViewResume itself.
    std::string out = Drain();
    EXPECT_GT(out.size(), 2000u);
    EXPECT_NE(out.find('Z'), std::string::npos);
}

TEST_F(PtyView, KeysTypedOnTheTerminalAndAHangUpThatNeverSpins) {
    ASSERT_EQ(write(master,
                    "\x1b[B"
                    "q\x7f",
                    5),
              5);
    EXPECT_TRUE(WaitForEvent(1000));
    // Down arrow becomes code 0 and scan code 80, 'P'. The length is given because the string
    // begins with a zero byte. Each read returns one key, and DEL arrives as backspace.
    EXPECT_EQ(KeyboardRead(), std::string("\0P", 2));
    EXPECT_EQ(KeyboardRead(), "q");
    EXPECT_EQ(KeyboardRead(), "\b");
    EXPECT_EQ(KeyboardRead(), "");
    close(master);
    master = -1;
    EXPECT_EQ(KeyboardRead(), "");
    EXPECT_FALSE(KeyboardHasKey());
    // A hung-up descriptor always polls as ready, so a wait that still included it would return at
    // once and its callers would loop without pause.
    EXPECT_FALSE(WaitForEvent(20)) << "a hung-up terminal no longer wakes the wait";
}

TEST(HeadlessView, FatalLineGoesToStandardErrorAsOnePlainLine) {
    int p[2];
    ASSERT_EQ(pipe(p), 0);
    // A pipe is not a terminal, so the view starts unattended.
    ViewStartOn(p[0], p[1]);
    EXPECT_FALSE(ViewIsAttended());
    testing::internal::CaptureStderr();
    // The literal is split because the C of "Config" would otherwise be read as another hex digit
    // of \x0c. The form feed and the carriage return are dropped, and CP437 0x82 and 0xE9 come out
    // as UTF-8.
    ViewFatalLine(
        "\x0c"
        "Config file \x82t\xe9 missing!\r\n");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Config file \xc3\xa9t\xce\x98 missing!\n");
    close(p[0]);
    close(p[1]);
}

}  // namespace
