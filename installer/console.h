// The installer's console: the sixteen PC text colours on black as SGR sequences, the full
// screen clear, printed lines and whole typed lines. Output and input are plain streams, so
// the dialogue can run on the terminal or on strings in tests.
#pragma once

#include <istream>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

struct Console {
    std::istream& in;
    std::ostream& out;
    // True when the terminal echoes what is typed, Enter included; otherwise the console ends
    // the line itself after each answer, so that the next text starts on a line of its own.
    bool inputEchoed = true;
    // False skips the pauses (tests).
    bool pauses = true;
};

// The SGR sequence for PC text colour 0..15 on a black background.
std::string ColourSequence(int colour);

// Sets the text colour (0..15) on black.
void SetColour(Console& console, int colour);

// Clears the whole screen and puts the cursor at the top left.
void ClearScreen(Console& console);

// Prints a text and ends the line.
void PrintLine(Console& console, std::string_view text = {});

// Prints a text and leaves the cursor behind it.
void PrintText(Console& console, std::string_view text);

// Prints the prompt, reads one whole typed line and moves to the next line. Empty when the
// input has ended.
std::optional<std::string> Ask(Console& console, std::string_view prompt);

// Waits a short moment standing for a counted loop from 1 to the bound.
void CountingPause(Console& console, int bound);

// Puts the terminal's own colours back.
void RestoreTerminalColours(Console& console);
