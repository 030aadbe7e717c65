// Print styles beside DoorPrint: plain, highlighted by character class, and the rainbow cycle.
// Colours are the PC's 0-15.
#pragma once

#include <string_view>

// DoorPrint without colour, time check or bell: tab padding, the coded text, line feeds.
void PrintPlain(std::string_view text, int lineFeeds);
// Writes the text character by character, coloured by character class and bracket state.
void PrintHighlighted(std::string_view text, int colour, int lineFeeds);
// Writes each character in the next colour of the rainbow cycle, then line feeds and a bell.
void PrintRainbow(std::string_view text, int beep, int lineFeeds, int startColour);
