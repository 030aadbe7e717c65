// The window driver: two window records over the video memory and the operations on them.
// Rows and columns here are 0-based screen coordinates; only the public operations speak
// 1-based ones. The cells and the cursor's moves are in window_cells.cpp, the ANSI interpreter
// in window_ansi.cpp.
#include "device/window.h"

#include <algorithm>
#include <bit>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "device/window_ansi.h"
#include "device/window_cells.h"
#include "platform/terminal/terminal_view.h"
#include "platform/terminal/video_memory.h"

namespace {

WindowRecord windows[2];

// True for the two window handles.
bool ValidHandle(int handle) {
    return handle == 1 || handle == 2;
}

// The record of a handle, or null with the error code set: −1 for a handle not 1 or 2, −11 for a
// window never defined when the operation needs one. Sets error to 0 otherwise.
WindowRecord* Lookup(int handle, bool mustBeDefined, int& error) {
    if (!ValidHandle(handle)) {
        error = kWinBadHandle;
        return nullptr;
    }
    WindowRecord& w = windows[handle - 1];
    if (mustBeDefined && !WinDefined(w)) {
        error = kWinUndefined;
        return nullptr;
    }
    error = 0;
    return &w;
}

// The screen cursor follows the window cursor.
void PlaceScreenCursor(const WindowRecord& w) {
    VideoCursor& c = VideoCursorState();
    c.page = w.page;
    c.row = w.cursorRow;
    c.col = w.cursorCol;
}

// Moves to the next tab stop (every tabWidth columns from the window's left edge); past the
// right edge the cursor goes to the start of the next line.
void Tab(WindowRecord& w) {
    int width = w.tabWidth == 0 ? 8 : w.tabWidth;
    int next = w.left + ((w.cursorCol - w.left) / width + 1) * width;
    if (next > w.right) {
        w.cursorCol = w.left;
        WinLineFeed(w);
    } else {
        w.cursorCol = static_cast<uint8_t>(next);
    }
}

// Where the run of bytes of 32 and above that starts at from ends, end at the latest. Looks at
// sixteen bytes at a time where SSE2 is there, else eight: a word holds a byte below 32
// exactly when the subtraction borrows into a high bit that was clear.
size_t PrintableUpTo(std::string_view text, size_t from, size_t end) {
    size_t n = from;
#if defined(__SSE2__)
    const __m128i below = _mm_set1_epi8(31);
    for (; n + 16 <= end; n += 16) {
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + n));
        // A byte is a control byte when the unsigned minimum with 31 is the byte itself.
        const int controls = _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(chunk, below), chunk));
        if (controls != 0)
            return n + static_cast<size_t>(std::countr_zero(static_cast<unsigned>(controls)));
    }
#endif
    constexpr uint64_t kOnes = 0x0101010101010101ULL;
    for (; n + 8 <= end; n += 8) {
        uint64_t word;
        std::memcpy(&word, text.data() + n, 8);
        if (((word - 32 * kOnes) & ~word & 0x80 * kOnes) != 0) break;
    }
    while (n < end && static_cast<uint8_t>(text[n]) >= 32) ++n;
    return n;
}

// Puts the characters into consecutive cells, each with the attribute: sixteen cells at a time
// where SSE2 is there (characters and attributes interleaved), else four a word.
void StoreCells(uint8_t* cell, std::string_view chars, uint8_t attribute) {
    size_t k = 0;
#if defined(__SSE2__)
    const __m128i attributes16 = _mm_set1_epi8(static_cast<char>(attribute));
    for (; k + 16 <= chars.size(); k += 16, cell += 32) {
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(chars.data() + k));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(cell), _mm_unpacklo_epi8(c, attributes16));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(cell + 16), _mm_unpackhi_epi8(c, attributes16));
    }
#endif
    const uint64_t attributes = attribute * 0x0100010001000100ULL;
    // In little-endian order the low byte of each half-word, the character, comes first.
    if constexpr (std::endian::native == std::endian::little) {
        for (; k + 4 <= chars.size(); k += 4, cell += 8) {
            uint32_t four;
            std::memcpy(&four, chars.data() + k, 4);
            uint64_t word = four;
            word = (word | (word << 16)) & 0x0000FFFF0000FFFFULL;
            word = (word | (word << 8)) & 0x00FF00FF00FF00FFULL;
            word |= attributes;
            std::memcpy(cell, &word, 8);
        }
    }
    for (; k < chars.size(); ++k, cell += 2) {
        cell[0] = static_cast<uint8_t>(chars[k]);
        cell[1] = attribute;
    }
}

// Clamps a 1-based coordinate, given as a wide number, into lo..hi (0-based).
uint8_t ClampInto(long value1Based, int lo, int hi) {
    long v = value1Based - 1;
    return static_cast<uint8_t>(std::clamp<long>(v, lo, hi));
}

}  // namespace

void WinDefine(int handle, int page, int top, int left, int bottom, int right, int& error) {
    if (!ValidHandle(handle)) {
        error = kWinBadHandle;
        return;
    }
    if (page < 0 || page > 3) {
        error = kWinBadPage;
        return;
    }
    WindowRecord& w = windows[handle - 1];
    int columns = std::clamp(VideoColumns(), 1, kScreenColumns);
    // Coordinates off the screen are pulled onto it, so that no cell lies outside the page.
    int lastRow = kScreenRows - 1;
    int lastCol = columns - 1;
    w.page = static_cast<uint8_t>(page);
    w.columns = static_cast<uint16_t>(columns);
    w.top = ClampInto(top, 0, lastRow);
    w.left = ClampInto(left, 0, lastCol);
    w.bottom = std::max(w.top, ClampInto(bottom, 0, lastRow));
    w.right = std::max(w.left, ClampInto(right, 0, lastCol));
    w.cursorRow = w.top;
    w.cursorCol = w.left;
    PlaceScreenCursor(w);
    ViewChanged();
    error = 0;
}

void WinAnsiOn(int handle, int& error) {
    WindowRecord* found = Lookup(handle, false, error);
    if (!found) return;
    WindowRecord& w = *found;
    w.ansiMode = true;
    w.ansiState = 0;
}

void WinClear(int handle, int& error) {
    WindowRecord* found = Lookup(handle, true, error);
    if (!found) return;
    WindowRecord& w = *found;
    WinHome(w);
    PlaceScreenCursor(w);
    ViewChanged();
}

void WinSetAttribute(int handle, uint8_t attribute, int& error) {
    WindowRecord* found = Lookup(handle, false, error);
    if (!found) return;
    found->attribute = attribute;
}

void WinGetCursor(int handle, int& row, int& column, int& error) {
    WindowRecord* found = Lookup(handle, false, error);
    if (!found) return;
    const WindowRecord& w = *found;
    row = w.cursorRow + 1;
    column = w.cursorCol + 1;
}

void WinSetCursor(int handle, int row, int column, int& error) {
    WindowRecord* found = Lookup(handle, true, error);
    if (!found) return;
    WindowRecord& w = *found;
    w.cursorRow = ClampInto(row, w.top, w.bottom);
    w.cursorCol = ClampInto(column, w.left, w.right);
    PlaceScreenCursor(w);
    ViewChanged();
}

void WinWrite(int handle, std::string_view text, int& error) {
    WindowRecord* found = Lookup(handle, true, error);
    if (!found) return;
    WindowRecord& w = *found;
    if (text.empty()) return;
    for (size_t i = 0; i < text.size(); ++i) {
        uint8_t c = static_cast<uint8_t>(text[i]);
        // Printable bytes outside an escape sequence that stay left of the last column go
        // straight into the cells, as WinShow would put them one by one.
        if (c >= 32 && w.ansiState == 0 && w.cursorCol < w.right) {
            const size_t end = std::min(text.size(), i + (w.right - w.cursorCol));
            const size_t n = PrintableUpTo(text, i, end);
            StoreCells(WinCell(w, w.cursorRow, w.cursorCol), text.substr(i, n - i), w.attribute);
            w.cursorCol = static_cast<uint8_t>(w.cursorCol + (n - i));
            i = n - 1;
            continue;
        }
        switch (c) {
            case 13:
                w.cursorCol = w.left;
                break;
            case 7:
                ViewBell();
                break;
            case 8:
                if (w.cursorCol > w.left) --w.cursorCol;
                break;
            case 9:
                Tab(w);
                break;
            case 10:
                WinLineFeed(w);
                break;
            case 12:
                WinHome(w);
                break;
            default:
                if (w.ansiMode)
                    WinAnsiByte(w, c);
                else
                    WinShow(w, c);
                break;
        }
    }
    PlaceScreenCursor(w);
    ViewChanged();
}

void WinShowCursor(bool visible) {
    VideoCursorState().visible = visible;
    ViewChanged();
}

const WindowRecord* WinRecord(int handle) {
    return ValidHandle(handle) ? &windows[handle - 1] : nullptr;
}

void WinReset() {
    windows[0] = WindowRecord{};
    windows[1] = WindowRecord{};
}
