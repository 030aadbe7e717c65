// Cursor positioning and centring for the caller's screen and the local one. Rows and columns
// are 1-based screen coordinates.
#pragma once

#include <string_view>

// In ANSI mode: sends ESC [row;columnf to the caller and moves the local cursor there (row at
// most 23, column at most 80). Nothing in plain or AVATAR mode.
void GotoXY(int row, int column);
// Sets tabColumn so that the next DoorPrint starts the text centred on 80 columns.
void CentreNext(std::string_view text);
