// The installer's console: colours, clear, printing and line input on two streams.
#include "installer/console.h"

#include <chrono>
#include <thread>

namespace {

// ANSI colour digit for each of the eight PC base colours (PC order blue-green-red, ANSI
// order red-green-blue).
constexpr int kAnsiBase[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// Microseconds of pause per count of the original counted loops.
constexpr int kMicrosecondsPerCount = 10;

}  // namespace

std::string ColourSequence(int colour) {
    const int c = colour & 15;
    const int foreground = (c & 8 ? 90 : 30) + kAnsiBase[c & 7];
    return "\x1b[0;" + std::to_string(foreground) + ";40m";
}

void SetColour(Console& console, int colour) {
    console.out << ColourSequence(colour);
}

void ClearScreen(Console& console) {
    console.out << "\x1b[2J\x1b[H";
}

void PrintLine(Console& console, std::string_view text) {
    console.out << text << '\n';
}

void PrintText(Console& console, std::string_view text) {
    console.out << text;
}

std::optional<std::string> Ask(Console& console, std::string_view prompt) {
    console.out << prompt << std::flush;
    std::string line;
    if (!std::getline(console.in, line)) return std::nullopt;
    // A line fed with CR LF ends at the CR: that is the Enter, not part of the answer.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!console.inputEchoed) console.out << '\n';
    return line;
}

void CountingPause(Console& console, int bound) {
    console.out << std::flush;
    if (!console.pauses || bound <= 0) return;
    std::this_thread::sleep_for(std::chrono::microseconds(bound * kMicrosecondsPerCount));
}

void RestoreTerminalColours(Console& console) {
    console.out << "\x1b[0m" << std::flush;
}
