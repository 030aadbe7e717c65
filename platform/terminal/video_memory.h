// The PC's colour text screen: a 16 KiB byte array standing for segment B800 (four pages of
// 4,096 bytes; each page 80 x 25 cells of character byte + attribute byte), plus the screen
// cursor. The window driver writes into it; the terminal view (platform/terminal/terminal_view.h)
// draws page 0 on the local terminal.
#pragma once

#include <cstdint>

constexpr int kVideoBytes = 16384;
constexpr int kVideoPageBytes = 4096;
constexpr int kScreenColumns = 80;
constexpr int kScreenRows = 25;

// The video memory itself (kVideoBytes bytes, zero at start).
extern uint8_t videoMemoryBytes[kVideoBytes];

// While a full-width window scrolls, the window driver turns its rows instead of moving them:
// screen row top + i of the page is stored at row top + (i + offset) % (bottom - top + 1).
// Nothing outside those rows moves.
struct VideoRotation {
    int page = 0;
    int top = 0;
    int bottom = 0;
    int offset = 0;  // 0: every row where it belongs
};
extern VideoRotation videoRotation;
// Moves turned rows back where they belong.
void VideoSettle();

// The video memory with every row where it belongs.
inline uint8_t* VideoMemory() {
    if (videoRotation.offset != 0) VideoSettle();
    return videoMemoryBytes;
}
// Screen rows first..last of a page, where they belong (moved back only when turned).
inline uint8_t* VideoRows(int page, int first, int last) {
    const VideoRotation& r = videoRotation;
    if (r.offset != 0 && page == r.page && first <= r.bottom && last >= r.top) VideoSettle();
    return videoMemoryBytes + page * kVideoPageBytes + first * kScreenColumns * 2;
}
// The bytes as stored, turned rows and all: the window driver's, which maps rows itself.
inline uint8_t* VideoMemoryAsStored() {
    return videoMemoryBytes;
}

// Screen cursor: 0-based row and column on a page, and whether it is shown.
struct VideoCursor {
    int page = 0;
    int row = 0;
    int col = 0;
    bool visible = true;
};
VideoCursor& VideoCursorState();

// Screen width in character cells (the BIOS word at 0040:004A).
inline int VideoColumns() {
    return kScreenColumns;
}
