// The cells of a window: where a cell lies in the video memory, blanking, the line feed with
// its scroll, and a character shown at the cursor with the line-end rule. Rows and columns are
// 0-based screen coordinates inside the window's rectangle.
#include "device/window_cells.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/terminal/video_memory.h"

namespace {

// After a character was shown in the last column: the next line, carrying the unfinished
// word along when word wrap is on.
void LineEnd(WindowRecord& w, uint8_t shown) {
    int k = 0;
    if (w.wordWrap == 1 && shown != ' ') {
        int row = w.cursorRow;
        for (int col = w.right; col > w.left; --col) {
            if (WinCell(w, row, col)[0] == ' ') {
                k = w.right - col;
                break;
            }
        }
    }
    if (k == 0) {
        w.cursorCol = w.left;
        WinLineFeed(w);
        return;
    }
    // Take the word, blank where it stood, then put it at the start of the next line.
    uint8_t word[2 * kScreenColumns];
    int from = w.right - k + 1;
    for (int i = 0; i < k; ++i) {
        uint8_t* cell = WinCell(w, w.cursorRow, from + i);
        word[2 * i] = cell[0];
        word[2 * i + 1] = cell[1];
        cell[0] = ' ';
        cell[1] = w.attribute;
    }
    WinLineFeed(w);
    for (int i = 0; i < k; ++i) {
        uint8_t* cell = WinCell(w, w.cursorRow, w.left + i);
        cell[0] = word[2 * i];
        cell[1] = word[2 * i + 1];
    }
    w.cursorCol = static_cast<uint8_t>(w.left + k);
}

}  // namespace

bool WinDefined(const WindowRecord& w) {
    return w.top != 255;
}

uint8_t* WinCell(const WindowRecord& w, int row, int col) {
    const VideoRotation& r = videoRotation;
    if (r.offset != 0 && w.page == r.page && row >= r.top && row <= r.bottom) {
        row += r.offset;
        if (row > r.bottom) row -= r.bottom - r.top + 1;
    }
    return VideoMemoryAsStored() + w.page * kVideoPageBytes + (row * w.columns + col) * 2;
}

void WinBlank(const WindowRecord& w, int top, int bottom) {
    // Blanks in the attribute: eight cells a store where SSE2 is there, else four a word.
    const uint8_t four[8] = {' ', w.attribute, ' ', w.attribute,
                             ' ', w.attribute, ' ', w.attribute};
    uint64_t word;
    std::memcpy(&word, four, 8);
#if defined(__SSE2__)
    const __m128i eight = _mm_set1_epi16(static_cast<short>(' ' | w.attribute << 8));
#endif
    const int cells = w.right - w.left + 1;
    for (int row = top; row <= bottom; ++row) {
        uint8_t* cell = WinCell(w, row, w.left);
        int k = 0;
#if defined(__SSE2__)
        for (; k + 8 <= cells; k += 8, cell += 16)
            _mm_storeu_si128(reinterpret_cast<__m128i*>(cell), eight);
#endif
        for (; k + 4 <= cells; k += 4, cell += 8) std::memcpy(cell, &word, 8);
        for (; k < cells; ++k, cell += 2) std::memcpy(cell, four, 2);
    }
}

void WinLineFeed(WindowRecord& w) {
    if (w.cursorRow < w.bottom) {
        ++w.cursorRow;
        return;
    }
    int width = (w.right - w.left + 1) * 2;
    if (width == kScreenColumns * 2 && w.columns == kScreenColumns) {
        // Whole screen rows: they are turned by one, and the row that comes up from the top
        // becomes the blank bottom row. Rows turned for another rectangle are put back first.
        VideoRotation& r = videoRotation;
        if (r.offset != 0 && (r.page != w.page || r.top != w.top || r.bottom != w.bottom))
            VideoSettle();
        r.page = w.page;
        r.top = w.top;
        r.bottom = w.bottom;
        r.offset = (r.offset + 1) % (w.bottom - w.top + 1);
    } else {
        for (int row = w.top; row < w.bottom; ++row)
            std::memcpy(WinCell(w, row, w.left), WinCell(w, row + 1, w.left), width);
    }
    WinBlank(w, w.bottom, w.bottom);
}

void WinHome(WindowRecord& w) {
    WinBlank(w, w.top, w.bottom);
    w.cursorRow = w.top;
    w.cursorCol = w.left;
}

void WinShow(WindowRecord& w, uint8_t c) {
    uint8_t* cell = WinCell(w, w.cursorRow, w.cursorCol);
    cell[0] = c;
    cell[1] = w.attribute;
    if (w.cursorCol < w.right)
        ++w.cursorCol;
    else
        LineEnd(w, c);
}
