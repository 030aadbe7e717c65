// The window driver over the video memory: control bytes, wrap and scroll inside the window,
// word wrap, the ANSI interpreter and the error codes.
#include "device/window.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/terminal/video_memory.h"

namespace {

// The door's two windows: work area rows 1-23, status rows 24-25, both ANSI.
class Windows : public ::testing::Test {
protected:
    void SetUp() override {
        WinReset();
        std::memset(VideoMemory(), 0, kVideoBytes);
        int e;
        WinDefine(1, 0, 1, 1, 23, 80, e);
        ASSERT_EQ(e, 0);
        WinAnsiOn(1, e);
        WinDefine(2, 0, 24, 1, 25, 80, e);
        WinAnsiOn(2, e);
        WinClear(1, e);
        WinClear(2, e);
    }

    static void Write(int handle, std::string_view text) {
        int e = 99;
        WinWrite(handle, text, e);
        ASSERT_EQ(e, 0);
    }
    // The characters of screen row (1-based), columns from..to (1-based).
    static std::string Row(int row, int from = 1, int to = 80) {
        std::string s;
        for (int c = from; c <= to; ++c)
            s += static_cast<char>(VideoMemory()[((row - 1) * 80 + c - 1) * 2]);
        return s;
    }
    static uint8_t Attr(int row, int col) {
        return VideoMemory()[((row - 1) * 80 + col - 1) * 2 + 1];
    }
    static std::pair<int, int> Cursor(int handle) {
        int r, c, e;
        WinGetCursor(handle, r, c, e);
        return {r, c};
    }
};

TEST_F(Windows, TextWrapsAtTheRightEdgeAndScrollsOnlyTheWorkRows) {
    Write(2, "status line");
    Write(1, "top line\r\n");
    for (int i = 0; i < 21; ++i) Write(1, "\r\n");
    EXPECT_EQ(Row(1, 1, 8), "top line") << "not scrolled yet";
    Write(1, std::string(80, 'x') + "yz");
    EXPECT_EQ(Row(1, 1, 8), std::string(8, ' '));  // blanked row of the first scroll came up
    EXPECT_EQ(Row(22), std::string(80, 'x'));
    EXPECT_EQ(Row(23, 1, 3), "yz ");
    EXPECT_EQ(Attr(23, 3), 7);
    EXPECT_EQ(Row(24, 1, 11), "status line");
    EXPECT_EQ(Cursor(1), std::make_pair(23, 3));
    const VideoCursor& vc = VideoCursorState();
    EXPECT_EQ(vc.row, 22);
    EXPECT_EQ(vc.col, 2);
}

// A scrolled window holds the last lines in order, each row that came up blanked in the
// attribute of the moment; cells outside the rectangle keep what they had. Full-width windows
// and narrower ones scroll by different means.
TEST_F(Windows, ScrollKeepsTheLastLinesInOrderWholeWidthOrNot) {
    struct Rectangle {
        int top, left, bottom, right;
    } rectangles[] = {{1, 1, 23, 80}, {3, 11, 9, 70}};
    for (const Rectangle& r : rectangles) {
        std::memset(VideoMemory(), '#', kVideoBytes);
        int e;
        WinDefine(1, 0, r.top, r.left, r.bottom, r.right, e);
        const int height = r.bottom - r.top + 1;
        const int lines = 2 * height;  // every row of the window has come up from the bottom
        for (int n = 0; n < lines; ++n) {
            WinSetAttribute(1, static_cast<uint8_t>(0x10 + n), e);
            Write(1, "\r\nline " + std::to_string(n));
        }
        for (int row = 1; row <= 25; ++row) {
            for (int col = 1; col <= 80; ++col) {
                if (row >= r.top && row <= r.bottom && col >= r.left && col <= r.right) continue;
                ASSERT_EQ(Row(row, col, col), "#") << row << "," << col;
                ASSERT_EQ(Attr(row, col), '#') << row << "," << col;
            }
            if (row < r.top || row > r.bottom) continue;
            const int n = lines - height + (row - r.top);  // the line now on this row
            std::string text = "line " + std::to_string(n);
            ASSERT_EQ(Row(row, r.left, r.right),
                      text + std::string(r.right - r.left + 1 - text.size(), ' '))
                << "row " << row;
            EXPECT_EQ(Attr(row, r.left), 0x10 + n);
            EXPECT_EQ(Attr(row, r.right), 0x10 + n);
        }
    }
}

// A full-width window scrolls by turning its rows; whoever reads the video memory finds them
// in place. The same writes, to the work window and to a narrower window over some of its rows
// (which scrolls by moving cells), leave the same screen whether it is read after every write or
// only at the end, the lines counted so that the rows stand turned in between.
TEST(WindowScroll, TurnedRowsReadTheSameWhenReadAfterEveryWriteOrAtTheEnd) {
    std::vector<uint8_t> screens[2];
    for (int readEvery = 0; readEvery < 2; ++readEvery) {
        WinReset();
        std::memset(VideoMemory(), '#', kVideoBytes);
        int e;
        WinDefine(1, 0, 1, 1, 23, 80, e);
        WinDefine(2, 0, 6, 21, 14, 60, e);
        WinAnsiOn(2, e);
        for (int n = 0; n < 157; ++n) {
            WinSetAttribute(1, static_cast<uint8_t>(n), e);
            WinWrite(1, "\r\nwork line " + std::to_string(n) + std::string(n % 90, '='), e);
            if (n % 7 == 3) WinWrite(2, "\x1b[31mnarrow " + std::to_string(n) + "\r\n", e);
            if (n % 29 == 5) {
                WinDefine(2, 0, 3, 1, 9, 80, e);  // a full-width window over other rows
                WinWrite(2, "\r\nwide " + std::to_string(n) + "\r\n\r\n", e);
                WinDefine(2, 0, 6, 21, 14, 60, e);
            }
            if (readEvery) (void)VideoMemory();
        }
        screens[readEvery].assign(VideoMemory(), VideoMemory() + kVideoBytes);
    }
    EXPECT_EQ(screens[0], screens[1]);
    std::string row1;
    for (int c = 0; c < 12; ++c) row1 += static_cast<char>(screens[0][c * 2]);
    EXPECT_NE(row1.find("work line"), std::string::npos) << row1;
}

TEST_F(Windows, WordWrapMovesAWholeWordAndBreaksAnOverlongOne) {
    Write(1, "\x1b[7h");
    EXPECT_EQ(WinRecord(1)->wordWrap, 1);
    Write(1, std::string(75, 'a') + " word");  // 'd' lands in column 80
    EXPECT_EQ(Row(1, 76, 80), "     ");
    EXPECT_EQ(Row(2, 1, 4), "word");
    EXPECT_EQ(Cursor(1), std::make_pair(2, 5));
    Write(1, "\r\n" + std::string(85, 'b'));
    EXPECT_EQ(Row(3), std::string(80, 'b'));
    EXPECT_EQ(Row(4, 1, 6), "bbbbb ");
    Write(1, "\x1b[l");
    EXPECT_EQ(WinRecord(1)->wordWrap, 0);
}

TEST_F(Windows, WordWrapOnTheBottomRowScrollsAndCarriesTheWord) {
    Write(1, "\x1b[7h\x1b[23;1H" + std::string(70, 'c') + " tail");
    Write(1, "ending");  // the second 'n' fills column 80
    EXPECT_EQ(Row(22, 1, 70), std::string(70, 'c'));
    EXPECT_EQ(Row(22, 71, 80), std::string(10, ' '));
    EXPECT_EQ(Row(23, 1, 11), "tailending ");
    EXPECT_EQ(Cursor(1), std::make_pair(23, 11));
    EXPECT_EQ(Row(24, 1, 1), " ");
}

TEST_F(Windows, AnsiSequencesActOnTheWindowOnly) {
    Write(2, "keep");
    Write(1, "hello\x1b[2J");
    EXPECT_EQ(Row(1, 1, 5), "     ");
    EXPECT_EQ(Row(24, 1, 4), "keep");
    EXPECT_EQ(Cursor(1), std::make_pair(1, 1));
    Write(1, "\x1b[J");
    EXPECT_EQ(Row(1, 1, 1), "J");
    Write(2, "\x1b[10;5H");
    EXPECT_EQ(Cursor(2), std::make_pair(24, 5));
    Write(1, "\x1b[0;1;33;44m");
    EXPECT_EQ(WinRecord(1)->attribute, 0x1E);
    Write(1, "\x1b[m");
    EXPECT_EQ(WinRecord(1)->attribute, 7);
}

TEST_F(Windows, GraphicParametersTable) {
    struct Case {
        uint8_t before;
        const char* seq;
        uint8_t after;
    } cases[] = {
        {0x1E, "\x1b[0m", 0x07},     {0x07, "\x1b[1m", 0x0F},
        {0x0F, "\x1b[2m", 0x07},     {0x47, "\x1b[4m", 0x41},
        {0x07, "\x1b[5m", 0x87},     {0x9E, "\x1b[7m", 0xE9},
        {0x1E, "\x1b[8m", 0x00},     {0x07, "\x1b[31m", 0x04},
        {0x07, "\x1b[36;41m", 0x43}, {0x07, "\x1b[3;6;9;38;39;48;99m", 0x07},
        {0x07, "\x1b[1;m", 0x07},
    };
    for (const Case& c : cases) {
        int e;
        WinSetAttribute(1, c.before, e);
        Write(1, c.seq);
        EXPECT_EQ(WinRecord(1)->attribute, c.after) << testing::PrintToString(std::string(c.seq));
    }
}

TEST_F(Windows, EraseLineThenTextContinuesAtTheCursor) {
    Write(1, "abcdefgh\x1b[5D\x1b[KXY");
    EXPECT_EQ(Row(1, 1, 10), "abcXY     ");
    EXPECT_EQ(Cursor(1), std::make_pair(1, 6));
}

TEST_F(Windows, SequenceSplitAcrossWritesIsStillUnderstood) {
    Write(1, "ab\x1b");
    Write(1, "[1");
    Write(1, ";33");
    Write(1, "mc");
    EXPECT_EQ(Row(1, 1, 3), "abc");
    EXPECT_EQ(Attr(1, 3), 0x0E);
}

TEST_F(Windows, ControlBytes) {
    Write(1, "\b\bab\b\bX\rY");
    EXPECT_EQ(Row(1, 1, 2), "Yb") << "backspace stops at the edge and erases nothing";
    EXPECT_EQ(Cursor(1), std::make_pair(1, 2));
    Write(1, "\t");
    EXPECT_EQ(Cursor(1), std::make_pair(1, 9));
    Write(1, "\t\t");
    EXPECT_EQ(Cursor(1), std::make_pair(1, 25));
    Write(1, "\x1b[1;75H\t");
    EXPECT_EQ(Cursor(1), std::make_pair(2, 1)) << "a tab past the edge starts the next line";
    Write(1, "\x1b[1;10Hq\n");
    EXPECT_EQ(Cursor(1), std::make_pair(2, 11)) << "LF keeps the column";
    Write(1, "\f");
    EXPECT_EQ(Row(1, 1, 10), std::string(10, ' '));
    EXPECT_EQ(Cursor(1), std::make_pair(1, 1));
    Write(1, "\x1b[7m\x1b\x01");
    EXPECT_EQ(Row(1, 1, 2), "\x01 ") << "ESC not followed by [ is lost, its byte shown";
    EXPECT_EQ(Attr(1, 1), 0x70);
}

TEST_F(Windows, MovesStopAtTheWindowEdgesWhateverTheCount) {
    Write(2, "\x1b[999;999H");
    EXPECT_EQ(Cursor(2), std::make_pair(25, 80));
    Write(2, "\x1b[65535A");
    EXPECT_EQ(Cursor(2), std::make_pair(24, 80));
    Write(2, "\x1b[99999999999D");
    EXPECT_EQ(Cursor(2), std::make_pair(24, 1));
    Write(2, "\x1b[B\x1b[3C");
    EXPECT_EQ(Cursor(2), std::make_pair(25, 4));
    Write(2, "\x1b[u");
    EXPECT_EQ(Cursor(2), std::make_pair(24, 1)) << "no saved position: screen top-left, clamped";
    Write(1, "\x1b[5;7H\x1b[s\x1b[H\x1b[u");
    EXPECT_EQ(Cursor(1), std::make_pair(5, 7));
}

TEST_F(Windows, ErrorCodesAndClamping) {
    int e = 0;
    WinWrite(3, "x", e);
    EXPECT_EQ(e, kWinBadHandle);
    WinDefine(0, 0, 1, 1, 2, 2, e);
    EXPECT_EQ(e, kWinBadHandle);
    WinDefine(1, 4, 1, 1, 2, 2, e);
    EXPECT_EQ(e, kWinBadPage);
    WinReset();
    WinWrite(1, "x", e);
    EXPECT_EQ(e, kWinUndefined);
    WinClear(2, e);
    EXPECT_EQ(e, kWinUndefined);
    // A rectangle off the screen is pulled onto it.
    WinDefine(1, 3, 0, 70, 99, 300, e);
    EXPECT_EQ(e, 0);
    const WindowRecord* w = WinRecord(1);
    EXPECT_EQ(w->top, 0);
    EXPECT_EQ(w->left, 69);
    EXPECT_EQ(w->bottom, 24);
    EXPECT_EQ(w->right, 79);
    WinSetCursor(1, 50, 1, e);
    EXPECT_EQ(Cursor(1), std::make_pair(25, 70));
    EXPECT_EQ(WinRecord(7), nullptr);
}

}  // namespace
