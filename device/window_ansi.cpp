// The ANSI interpreter of the window driver: ESC [ parameters and final byte, one byte at a
// time, its state kept in the window record between writes. Coordinates are 0-based screen
// coordinates; moves are clamped into the window rectangle.
#include "device/window_ansi.h"

#include <algorithm>

#include "device/window_cells.h"

namespace {

constexpr uint8_t kNormal = 0;
constexpr uint8_t kAfterEsc = 1;
constexpr uint8_t kInSequence = 2;
constexpr int kMaxParams = 10;

// ANSI colour 0..7 to the PC's colour bits.
constexpr uint8_t kPcColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// A count parameter: missing or zero counts as one.
int Count(const WindowRecord& w) {
    return w.ansiParams[0] == 0 ? 1 : w.ansiParams[0];
}

// Moves the cursor by (dr, dc), stopping at the window's edges.
void MoveBy(WindowRecord& w, int dr, int dc) {
    w.cursorRow = static_cast<uint8_t>(std::clamp(w.cursorRow + dr, int{w.top}, int{w.bottom}));
    w.cursorCol = static_cast<uint8_t>(std::clamp(w.cursorCol + dc, int{w.left}, int{w.right}));
}

// Moves the cursor to a 0-based screen position, clamped into the window.
void MoveTo(WindowRecord& w, int row, int col) {
    w.cursorRow = static_cast<uint8_t>(std::clamp(row, int{w.top}, int{w.bottom}));
    w.cursorCol = static_cast<uint8_t>(std::clamp(col, int{w.left}, int{w.right}));
}

// One parameter of ESC [ ... m applied to the attribute.
void ApplyGraphic(WindowRecord& w, int p) {
    uint8_t& a = w.attribute;
    if (p == 0) {
        a = 7;
    } else if (p == 1) {
        a |= 0x08;
    } else if (p == 2) {
        a &= static_cast<uint8_t>(~0x08);
    } else if (p == 4) {
        a = static_cast<uint8_t>((a & ~0x07) | 1);
    } else if (p == 5) {
        a |= 0x80;
    } else if (p == 7) {
        uint8_t fg = a & 0x07;
        uint8_t bg = (a >> 4) & 0x07;
        a = static_cast<uint8_t>((a & 0x88) | (fg << 4) | bg);
    } else if (p == 8) {
        a = 0;
    } else if (p >= 30 && p <= 37) {
        a = static_cast<uint8_t>((a & ~0x07) | kPcColour[p - 30]);
    } else if (p >= 40 && p <= 47) {
        a = static_cast<uint8_t>((a & ~0x70) | (kPcColour[p - 40] << 4));
    }
}

// Carries out the final byte of a sequence.
void Execute(WindowRecord& w, uint8_t c) {
    const uint16_t* p = w.ansiParams;
    switch (c) {
        case 'A':
            MoveBy(w, -Count(w), 0);
            break;
        case 'B':
            MoveBy(w, Count(w), 0);
            break;
        case 'C':
            MoveBy(w, 0, Count(w));
            break;
        case 'D':
            MoveBy(w, 0, -Count(w));
            break;
        case 'H':
        case 'f':
            MoveTo(w, (p[0] == 0 ? 1 : p[0]) - 1, (p[1] == 0 ? 1 : p[1]) - 1);
            break;
        case 's':
            w.savedRow = w.cursorRow;
            w.savedCol = w.cursorCol;
            break;
        case 'u':
            MoveTo(w, w.savedRow, w.savedCol);
            break;
        case 'J':
            if (p[0] == 2)
                WinHome(w);
            else
                WinShow(w, c);
            break;
        case 'K':
            for (int col = w.cursorCol; col <= w.right; ++col) {
                uint8_t* cell = WinCell(w, w.cursorRow, col);
                cell[0] = ' ';
                cell[1] = w.attribute;
            }
            break;
        case 'h':
            if (p[0] == 7) w.wordWrap = 1;
            break;
        case 'l':
            w.wordWrap = 0;
            break;
        case 'm':
            for (int i = 0; i <= w.ansiIndex && i < kMaxParams; ++i) ApplyGraphic(w, p[i]);
            break;
        default:
            WinShow(w, c);
            break;
    }
}

}  // namespace

void WinAnsiByte(WindowRecord& w, uint8_t c) {
    switch (w.ansiState) {
        case kAfterEsc:
            if (c == '[') {
                w.ansiState = kInSequence;
                return;
            }
            w.ansiState = kNormal;
            WinShow(w, c);
            return;
        case kInSequence:
            if (c >= '0' && c <= '9') {
                // Saturates instead of wrapping: a huge count still means "as far as it goes".
                uint16_t& v = w.ansiParams[std::min<int>(w.ansiIndex, kMaxParams - 1)];
                v = static_cast<uint16_t>(std::min(v * 10 + (c - '0'), 65535));
            } else if (c == ';') {
                if (w.ansiIndex < kMaxParams - 1) ++w.ansiIndex;
            } else if (c != '=') {
                w.ansiState = kNormal;
                Execute(w, c);
            }
            return;
        default:
            if (c == 27) {
                std::fill(std::begin(w.ansiParams), std::end(w.ansiParams), uint16_t{0});
                w.ansiIndex = 0;
                w.ansiState = kAfterEsc;
                return;
            }
            w.ansiState = kNormal;
            WinShow(w, c);
            return;
    }
}
