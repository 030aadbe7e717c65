// The cells of a window, shared by the window driver and its ANSI interpreter. Rows and columns
// are 0-based screen coordinates inside the window's rectangle.
#pragma once

#include <cstdint>

#include "device/window.h"

// True once WinDefine gave the window a rectangle.
bool WinDefined(const WindowRecord& w);
// The two bytes (character, attribute) of a cell on the window's page.
uint8_t* WinCell(const WindowRecord& w, int row, int col);
// Blanks rows top..bottom of the window rectangle with spaces in the window's attribute.
void WinBlank(const WindowRecord& w, int top, int bottom);
// Moves down one row, scrolling the rectangle up at the bottom row.
void WinLineFeed(WindowRecord& w);
// Blanks the window and puts the cursor at its top-left corner.
void WinHome(WindowRecord& w);
// Stores a character at the cursor and advances, with the line-end rule at the right edge.
void WinShow(WindowRecord& w, uint8_t c);
