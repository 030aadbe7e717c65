// WinWrite puts runs of printable bytes into the cells in one go: a text written whole leaves
// the same cells, cursor and window state as the same text written one byte per call.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "device/window.h"
#include "platform/terminal/video_memory.h"

namespace {

// Text as the door writes it: words and long runs, line ends, tabs, back-spaces, bells, form
// feeds, colour sequences, word wrap switched on, and bytes above 127.
std::string RandomText(std::mt19937& rng) {
    static const char* const kPieces[] = {
        "Hello",      " ",       "classified ads for sale ",
        "\r\n",       "\t",      "\b",
        "\a",         "\f",      "\x1b[1;33;44m",
        "\x1b[0m",    "\x1b[7h", "\x1b[5C",
        "\x1b[2;10H", "\x1b[K",  "\xC9\xCD\xBB",
        "\x1b",       "[",       "9",
    };
    std::uniform_int_distribution<int> pick(0, sizeof kPieces / sizeof kPieces[0] - 1);
    std::uniform_int_distribution<int> pieces(1, 40), runLength(1, 200);
    std::string text;
    for (int i = pieces(rng); i > 0; --i) {
        if (i % 5 == 0)
            text += std::string(runLength(rng), static_cast<char>('a' + i % 26));
        else
            text += kPieces[pick(rng)];
    }
    return text;
}

struct State {
    std::vector<uint8_t> video;
    WindowRecord record;
};

// Writes text to window 1 (whole, or one byte per call) and returns what it left.
State WriteAndCapture(const std::string& text, bool ansi, int left, int right, bool bytewise) {
    WinReset();
    std::memset(VideoMemory(), 0, kVideoBytes);
    int e;
    WinDefine(1, 0, 2, left, 9, right, e);
    if (ansi) WinAnsiOn(1, e);
    WinClear(1, e);
    if (bytewise) {
        for (char c : text) WinWrite(1, std::string_view(&c, 1), e);
    } else {
        WinWrite(1, text, e);
    }
    return {std::vector<uint8_t>(VideoMemory(), VideoMemory() + kVideoBytes), *WinRecord(1)};
}

TEST(WindowRuns, WholeTextAndByteByByteLeaveTheSameScreen) {
    struct Shape {
        bool ansi;
        int left, right;
    } shapes[] = {{true, 1, 80}, {false, 1, 80}, {true, 30, 45}, {true, 7, 7}, {false, 79, 80}};
    std::mt19937 rng(11);
    for (const Shape& s : shapes) {
        for (int round = 0; round < 200; ++round) {
            std::string text = RandomText(rng);
            State whole = WriteAndCapture(text, s.ansi, s.left, s.right, false);
            State bytes = WriteAndCapture(text, s.ansi, s.left, s.right, true);
            ASSERT_EQ(whole.video, bytes.video) << testing::PrintToString(text);
            ASSERT_EQ(whole.record.cursorRow, bytes.record.cursorRow);
            ASSERT_EQ(whole.record.cursorCol, bytes.record.cursorCol);
            ASSERT_EQ(whole.record.attribute, bytes.record.attribute);
            ASSERT_EQ(whole.record.ansiState, bytes.record.ansiState);
            ASSERT_EQ(whole.record.wordWrap, bytes.record.wordWrap);
        }
    }
}

TEST(WindowRuns, RunReachingTheLastColumnWrapsOnce) {
    WinReset();
    std::memset(VideoMemory(), 0, kVideoBytes);
    int e;
    WinDefine(1, 0, 1, 1, 23, 80, e);
    WinClear(1, e);
    WinWrite(1, std::string(80, 'x') + "y", e);
    const uint8_t* video = VideoMemory();
    EXPECT_EQ(video[79 * 2], 'x');
    EXPECT_EQ(video[80 * 2], 'y');  // first cell of row 2
    int row, col;
    WinGetCursor(1, row, col, e);
    EXPECT_EQ(row, 2);
    EXPECT_EQ(col, 2);
}

}  // namespace
