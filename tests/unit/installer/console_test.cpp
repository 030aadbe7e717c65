// The installer console: colour sequences and the reading of typed lines.
#include "installer/console.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

// Checks the colour sequences and runs Ask and PrintLine on string streams in place of a terminal.
// Ask writes its prompt, then returns one line without its CR or LF, or nullopt once the input is
// used up. The third Console value tells whether typed input is echoed; when it is false, Ask
// writes the line end itself.
TEST(ConsoleColours, SixteenPcColoursOnBlack) {
    // PC and SGR colours are numbered differently: PC 1 is blue, SGR 34, and PC 4 is red, SGR 31.
    // Colours 8 to 15 use the bright codes from 90.
    const char* const expected[16] = {
        "\x1b[0;30;40m", "\x1b[0;34;40m", "\x1b[0;32;40m", "\x1b[0;36;40m",
        "\x1b[0;31;40m", "\x1b[0;35;40m", "\x1b[0;33;40m", "\x1b[0;37;40m",
        "\x1b[0;90;40m", "\x1b[0;94;40m", "\x1b[0;92;40m", "\x1b[0;96;40m",
        "\x1b[0;91;40m", "\x1b[0;95;40m", "\x1b[0;93;40m", "\x1b[0;97;40m",
    };
    for (int colour = 0; colour < 16; ++colour) {
        EXPECT_EQ(ColourSequence(colour), expected[colour]) << colour;
    }
}

TEST(ConsoleAsk, ReadsWholeLinesAsTypedUntilTheInputEnds) {
    std::istringstream in("  two words  \nCRLF line\r\n\nlast without Enter");
    std::ostringstream out;
    Console console{in, out, true, false};
    EXPECT_EQ(Ask(console, "A? "), "  two words  ");
    EXPECT_EQ(Ask(console, "B? "), "CRLF line");
    EXPECT_EQ(Ask(console, "C? "), "");
    EXPECT_EQ(Ask(console, "D? "), "last without Enter");
    EXPECT_EQ(Ask(console, "E? "), std::nullopt);
    EXPECT_EQ(Ask(console, "F? "), std::nullopt);
    EXPECT_EQ(out.str(), "A? B? C? D? E? F? ");
}

TEST(ConsoleAsk, EndsTheLineItselfWhenTheInputIsNotEchoed) {
    std::istringstream in("yes\n");
    std::ostringstream out;
    Console console{in, out, false, false};
    EXPECT_EQ(Ask(console, "Q? "), "yes");
    PrintLine(console, "next");
    EXPECT_EQ(out.str(), "Q? \nnext\n");
}

}  // namespace
