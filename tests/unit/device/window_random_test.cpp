// Whatever reaches WinWrite, nothing outside the window's cells changes and the cursor stays
// inside the window.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "device/window.h"
#include "platform/terminal/video_memory.h"

namespace {

// A piece of hostile input: random bytes, or a sequence with huge or many parameters.
std::string RandomPiece(std::mt19937& rng) {
    // Final characters for the sequences built in case 1: cursor, erase and mode commands mixed
    // with characters that are odd in that place.
    static const char kFinals[] = "ABCDHfsuJKhlm?n=;[@~";
    std::uniform_int_distribution<int> kind(0, 3), byte(0, 255), count(0, 20);
    std::string s;
    switch (kind(rng)) {
        case 0:
            // Counting down to 0 inclusive gives 1 to 21 bytes, so this piece is never empty.
            for (int i = count(rng); i >= 0; --i) s += static_cast<char>(byte(rng));
            break;
        case 1: {
            s = "\x1b[";
            for (int i = count(rng); i > 0; --i) {
                // Values reach 11 digits, more than a 32-bit int can hold, and up to 20 of them
                // follow each other.
                s += std::to_string(std::uniform_int_distribution<long>(0, 99999999999L)(rng));
                s += ';';
            }
            // The distribution includes its upper bound, so 2 is taken off: one for the
            // terminating NUL, one to reach the last index.
            s += kFinals[std::uniform_int_distribution<int>(0, sizeof kFinals - 2)(rng)];
            break;
        }
        case 2:
            // Up to 100 letters without a space are longer than the widest window (80 columns), so
            // wrapping has to split a word.
            s = "\x1b[7h" + std::string(count(rng) * 5, 'w') + " " + std::string(count(rng), 'v');
            break;
        default:
            s = std::string(1, "\r\n\t\b\f\a\x1b"[count(rng) % 7]);
            break;
    }
    return s;
}

TEST(WindowRandomInput, NothingOutsideTheWindowChangesAndTheCursorStaysInside) {
    // An inner window, the last two rows of a page, and single cells in two corners, where a slip
    // of one row or column leaves the window at once.
    struct Rect {
        int page, top, left, bottom, right;
    } rects[] = {{1, 5, 20, 10, 50}, {0, 24, 1, 25, 80}, {3, 1, 80, 1, 80}, {2, 25, 1, 25, 1}};
    std::mt19937 rng(20261220);
    for (const Rect& r : rects) {
        WinReset();
        uint8_t* video = VideoMemory();
        for (int i = 0; i < kVideoBytes; ++i) video[i] = static_cast<uint8_t>(i * 7 + 3);
        // Taken before the windows are defined, so a stray change made by WinDefine or WinAnsiOn
        // counts as well.
        std::vector<uint8_t> before(video, video + kVideoBytes);
        // Window 1 plain, window 2 ANSI, over the same rectangle.
        int e;
        WinDefine(1, r.page, r.top, r.left, r.bottom, r.right, e);
        ASSERT_EQ(e, 0);
        WinDefine(2, r.page, r.top, r.left, r.bottom, r.right, e);
        WinAnsiOn(2, e);
        for (int step = 0; step < 4000; ++step) {
            std::string piece = RandomPiece(rng);
            int handle = 1 + step % 2;
            WinWrite(handle, piece, e);
            ASSERT_EQ(e, 0);
            int row, col;
            WinGetCursor(handle, row, col, e);
            ASSERT_TRUE(row >= r.top && row <= r.bottom && col >= r.left && col <= r.right)
                << "cursor " << row << "," << col << " after " << testing::PrintToString(piece);
            const VideoCursor& vc = VideoCursorState();
            // The video cursor counts from 0, the window calls from 1.
            ASSERT_EQ(vc.row + 1, row);
            ASSERT_EQ(vc.col + 1, col);
            ASSERT_EQ(vc.page, r.page);
        }
        for (int i = 0; i < kVideoBytes; ++i) {
            // Each cell takes two bytes. Row 5, column 20 is cell 4 * 80 + 19 = 339, bytes 678 and
            // 679 of its page. Cells from 2000 on lie past the 25 rows and are outside every
            // window.
            int page = i / kVideoPageBytes, cell = (i % kVideoPageBytes) / 2;
            int row = cell / 80 + 1, col = cell % 80 + 1;
            bool inside = page == r.page && cell < 2000 && row >= r.top && row <= r.bottom &&
                          col >= r.left && col <= r.right;
            if (!inside) {
                ASSERT_EQ(video[i], before[i]) << "byte " << i << " outside the window";
            }
        }
    }
}

}  // namespace
