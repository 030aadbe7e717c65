// The PC's colour text screen: a 16 KiB byte array standing for segment B800 (four pages of
// 4,096 bytes; each page 80 x 25 cells of character byte + attribute byte), plus the screen
// cursor. The window driver writes into it; the terminal view (platform/terminal_view.h)
// draws page 0 on the local terminal.
#pragma once

#include <cstdint>

constexpr int kVideoBytes = 16384;
constexpr int kVideoPageBytes = 4096;
constexpr int kScreenColumns = 80;
constexpr int kScreenRows = 25;

// The video memory itself (kVideoBytes bytes, zero at start).
extern uint8_t videoMemoryBytes[kVideoBytes];
inline uint8_t* VideoMemory() {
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
