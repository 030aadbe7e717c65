// The window driver: two text windows (handles 1 and 2) over the video memory, with control
// bytes, wrap and scroll inside the window rectangle, word wrap, an ANSI interpreter whose state
// survives between writes, and the bell. Arguments are 1-based screen coordinates; every
// operation reports through its last argument: 0 or a negative code.
#pragma once

#include <cstdint>
#include <string_view>

constexpr int kWinBadHandle = -1;
constexpr int kWinBadPage = -10;
constexpr int kWinUndefined = -11;

struct WindowRecord {
    bool ansiMode = false;  // outputMode: plain or ANSI
    uint8_t page = 0;
    uint8_t top = 255;  // 0-based, inclusive; 255 = not defined
    uint8_t left = 0;
    uint8_t bottom = 0;
    uint8_t right = 0;
    uint8_t cursorRow = 0;  // 0-based screen coordinates
    uint8_t cursorCol = 0;
    uint8_t attribute = 7;
    uint8_t wordWrap = 0;
    uint8_t tabWidth = 8;
    uint16_t columns = 80;
    uint8_t ansiState = 0;  // 0 normal, 1 after ESC, 2 inside ESC [
    uint16_t ansiParams[10] = {};
    uint8_t ansiIndex = 0;
    uint8_t savedRow = 0;
    uint8_t savedCol = 0;
};

void WinDefine(int handle, int page, int top, int left, int bottom, int right, int& error);
void WinAnsiOn(int handle, int& error);
void WinClear(int handle, int& error);
void WinSetAttribute(int handle, uint8_t attribute, int& error);
void WinGetCursor(int handle, int& row, int& column, int& error);
void WinSetCursor(int handle, int row, int column, int& error);
void WinWrite(int handle, std::string_view text, int& error);

// Shows or hides the screen cursor.
void WinShowCursor(bool visible);
// The record of a window (1 or 2), for the kit's status line and for tests; null otherwise.
const WindowRecord* WinRecord(int handle);
// Puts both records back to their start values (tests).
void WinReset();
