// The status line over the video memory: each case sets a few fields of the door and gives rows
// 24 and 25 as they must read (columns 1-79) with a map of their colours.
#include "setup/status_line.h"

#include <functional>
#include <string>

#include "device/window.h"
#include "engine/engine_fixture.h"

namespace engine_test {
namespace {

// Colour map letters: g black on grey, b blue on grey, R yellow on red, X blinking grey on black.
char ColourLetter(uint8_t attribute) {
    switch (attribute) {
        case 0x70:
            return 'g';
        case 0x71:
            return 'b';
        case 0x4E:
            return 'R';
        case 0x87:
            return 'X';
        // No expected map contains the question mark, so an attribute outside the four known ones
        // always shows up as a mismatch.
        default:
            return '?';
    }
}

std::string RowText(int row) {
    std::string text;
    // A screen cell is two bytes, the character and then its attribute, hence the factor 2. Column
    // 80 is left out here and checked on its own in the loop over the cases.
    for (int col = 1; col <= 79; ++col)
        text += static_cast<char>(VideoMemory()[((row - 1) * 80 + col - 1) * 2]);
    return text;
}

std::string RowColours(int row) {
    std::string map;
    for (int col = 1; col <= 79; ++col) map += ColourLetter(AttributeAt(row, col));
    return map;
}

// Text placed at 1-based columns over a row of blanks.
std::string Placed(std::initializer_list<std::pair<int, std::string>> pieces) {
    std::string row(79, ' ');
    // Columns count from 1 and string positions from 0. Each piece replaces as many characters as
    // it has, so the row stays 79 long provided the piece ends by column 79; one running further
    // would lengthen it.
    for (const auto& [col, text] : pieces) row.replace(col - 1, text.size(), text);
    return row;
}

std::string Colours(std::initializer_list<std::pair<int, std::string>> pieces) {
    // Black on grey is the ground colour, so a case only names the columns that differ.
    std::string map(79, 'g');
    for (const auto& [col, text] : pieces) map.replace(col - 1, text.size(), text);
    return map;
}

class StatusLineTest : public EngineTest {
protected:
    void SetUp() override {
        // The base set-up goes first so that the values below are the ones in force when a case
        // begins.
        EngineTest::SetUp();
        door.baudRate = 19200;
        door.fileSharing = 0;
        door.nodeNumber = 3;
        door.graphicsMode = 1;
        door.minutesLeft = 42;
        door.programName = "TOLVANES";
        door.programVersion = "1.0";
        door.doorStartTime = "09:58";
    }
};

struct Case {
    const char* name;
    // The change is a function, not a set of values, because it must be applied after the door has
    // been set up afresh for its case.
    std::function<void()> set;
    std::string row24, colours24, row25, colours25;
};

TEST_F(StatusLineTest, RowsShowTheDoorState) {
    // Name and version are centred in the 48 columns from 15 to 62: "TOLVANES 1.0" has 12
    // characters, so (48 - 12) / 2 = 18 blanks come first and it starts at column 33.
    const std::string r25 =
        Placed({{1, " Wickport 4.0B"}, {33, "TOLVANES 1.0"}, {68, "09:58 10:00"}});
    const std::string c25 = Colours({{1, std::string(14, 'b')}});
    // A positive number of minutes has a blank in the place of the sign, hence the two blanks
    // before 42 and the single one before -3 further down.
    const std::string r24 =
        Placed({{3, " (19200) JOHN SMITH"}, {40, "()"}, {46, "(GR)"}, {62, "Timeleft :  42"}});
    const std::string c24 = Colours({});
    // The flags X and N stand between the two times. One flag takes the place of the blank in
    // column 73, but both together need columns 73 and 74 and push the clock one column to the
    // right.
    const Case cases[] = {
        {"plain remote caller", [] {}, r24, c24, r25, c25},
        {"local mode", [] { door.baudRate = 1; },
         Placed({{3, " (Local) JOHN SMITH"}, {40, "()"}, {46, "(GR)"}, {62, "Timeleft :  42"}}),
         c24, r25, c25},
        {"one-digit node with file sharing", [] { door.fileSharing = 1; },
         Placed({{1, "3"},
                 {3, " (19200) JOHN SMITH"},
                 {40, "()"},
                 {46, "(GR)"},
                 {62, "Timeleft :  42"}}),
         Colours({{1, "RR"}}), r25, c25},
        {"two-digit node with file sharing",
         [] {
             // Both columns of the node number are red whether it has one digit or two, so the
             // colour map is the same as in the case above.
             door.fileSharing = 1;
             door.nodeNumber = 12;
         },
         Placed({{1, "12"},
                 {3, " (19200) JOHN SMITH"},
                 {40, "()"},
                 {46, "(GR)"},
                 {62, "Timeleft :  42"}}),
         Colours({{1, "RR"}}), r25, c25},
        {"flags P B A, AVATAR, negative minutes",
         [] {
             door.printerOn = door.pageBell = door.callerAlarm = kFlagOn;
             door.graphicsMode = 2;
             door.minutesLeft = -3;
         },
         Placed({{3, " (19200) JOHN SMITH"}, {40, "(PBA)"}, {46, "(AVT)"}, {62, "Timeleft : -3"}}),
         c24, r25, c25},
        {"flags P and A only, plain text",
         [] {
             // The letters close up when one is missing: without B the text is (PA), with no gap
             // left for it.
             door.printerOn = door.callerAlarm = kFlagOn;
             door.pageBell = 5;  // only -1 counts as on
             door.graphicsMode = 0;
         },
         Placed({{3, " (19200) JOHN SMITH"}, {40, "(PA)"}, {46, "(NGR)"}, {62, "Timeleft :  42"}}),
         c24, r25, c25},
        {"X and N both on blink", [] { door.exitToDos = door.sysopNext = kFlagOn; }, r24, c24,
         Placed({{1, " Wickport 4.0B"}, {33, "TOLVANES 1.0"}, {68, "09:58XN10:00"}}),
         Colours({{1, std::string(14, 'b')}, {73, "XX"}})},
        {"N alone", [] { door.sysopNext = kFlagOn; }, r24, c24,
         Placed({{1, " Wickport 4.0B"}, {33, "TOLVANES 1.0"}, {68, "09:58N10:00"}}),
         Colours({{1, std::string(14, 'b')}, {73, "X"}})},
        {"twenty-character name and version after 14 blanks",
         [] {
             door.programName = "CLASSIFIED ADS";
             door.programVersion = "v2.01";
         },
         r24, c24,
         Placed({{1, " Wickport 4.0B"}, {29, "CLASSIFIED ADS v2.01"}, {68, "09:58 10:00"}}), c25},
        {"name and version cut to 48 characters",
         [] {
             // The name alone already exceeds the 48 columns, so the cut removes its last two
             // letters and the version does not appear at all.
             door.programName = std::string(50, 'N');
             door.programVersion = "9";
         },
         r24, c24, Placed({{1, " Wickport 4.0B"}, {15, std::string(48, 'N')}, {68, "09:58 10:00"}}),
         c25},
        {"a long name never runs past column 79", [] { door.userName = std::string(90, 'W'); },
         Placed({{3, " (19200) " + std::string(68, 'W')}}), c24, r25, c25},
    };
    for (const Case& c : cases) {
        // The framework calls SetUp once for the whole test, so it is called again here; otherwise
        // the changes of one case would carry over into the next.
        SetUp();
        c.set();
        DrawStatusLine();
        EXPECT_EQ(RowText(24), c.row24) << c.name;
        EXPECT_EQ(RowColours(24), c.colours24) << c.name;
        EXPECT_EQ(RowText(25), c.row25) << c.name;
        EXPECT_EQ(RowColours(25), c.colours25) << c.name;
        // This is the character of row 24, column 80. The long name comes closest to it: from
        // column 3, the 9 characters of the rate and 68 letters end exactly at column 79.
        EXPECT_EQ(VideoMemory()[(23 * 80 + 79) * 2], 0) << c.name << ": column 80 written";
    }
}

TEST_F(StatusLineTest, WorkWindowIsCurrentAgainWithItsCursor) {
    int error = 0;
    WinSetCursor(1, 7, 12, error);
    // These two make the typing colour: 15 + 1 * 16 = 31, the 0x1F expected on window 2 below.
    door.inputColour = 15;
    door.currentBackground = 1;
    DrawStatusLine();
    EXPECT_EQ(door.currentWindow, 1);
    int row = 0, col = 0;
    WinGetCursor(1, row, col, error);
    EXPECT_EQ(row, 7);
    EXPECT_EQ(col, 12);
    EXPECT_EQ(WinRecord(2)->attribute, 0x1F);  // the typing colour lands on the status window
    // The work window keeps its own attribute, so the typing colour must not have been set while
    // it was current.
    EXPECT_EQ(WinRecord(1)->attribute, 7);
    EXPECT_TRUE(VideoCursorState().visible);
    // A second draw over the first leaves the same rows.
    std::string before = RowText(24) + RowText(25);
    DrawStatusLine();
    EXPECT_EQ(RowText(24) + RowText(25), before);
}

}  // namespace
}  // namespace engine_test
