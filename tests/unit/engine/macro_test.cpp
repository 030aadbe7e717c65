// Macro words: values in the door's number format, fixed fields at full width, proper-cased
// first names, and the action words in the middle of a text.
#include "engine/macro.h"

#include "engine/output.h"
#include "engine_fixture.h"

namespace engine_test {
namespace {

using MacroTest = EngineTest;

// Numbers carry a leading blank that a minus sign replaces, hence " 45" but "-3".
TEST_F(MacroTest, ValuesOfTheCallerRecord) {
    // The log-off time is in minutes after midnight: 645 less the clock's 600 leaves 45.
    door.logoffMinute = 10 * 60 + 45;  // the clock reads 10:00
    door.bytesLeft = 2047;
    door.securityLevel = 110;
    door.timesOn = -3;
    door.downloadBytes = 123456789;
    door.nodeNumber = 2;
    door.city = "Hamilton";
    door.firstName = "MARY-ANN";
    const struct {
        const char* word;
        // A std::string, because the unset fixed fields expect NUL bytes, which a plain C string
        // would end at.
        std::string value;
    } cases[] = {
        {"@TIMELEFT@", " 45"},
        {"@MINLEFT@", " 45"},
        {"@KBLEFT@", " 1"},
        {"@BYTESLEFT@", " 2047"},
        {"@SECURITY@", " 110"},
        {"@NUMTIMESON@", "-3"},
        {"@DLBYTES@", " 123456789"},
        {"@UPBYTES@", " 0"},
        {"@NODE@", " 2"},
        {"@CITY@", "Hamilton                "},
        {"@LASTTIMEON@", std::string(5, '\0')},
        {"@EXPDATE@", std::string(20, '\0')},
        {"@FIRSTU@", "MARY-ANN"},
        {"@FIRST@", "Mary-ann"},
        {"@USER@", "JOHN SMITH"},
        {"@BOARDNAME@", "The Board"},
        {"@SYSTIME@", "10:00"},
        {"@SYSDATE@", "01-05-2026"},
        {"@first@", ""},
        {"@ FIRST@", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(ExpandMacro(c.word), c.value) << c.word;
}

// The proper-cased name is made by the kit's NAME command, so expanding this macro overwrites the
// door's command word, argument and result. After the loop they hold the values of the last name.
TEST_F(MacroTest, FirstNameInProperCaseLeavesTheNameCommand) {
    for (auto [stored, shown] :
         {std::pair{"JOHN", "John"}, {"O'BRIEN", "O'Brien"}, {"MARY-ANN", "Mary-ann"}}) {
        door.firstName = stored;
        EXPECT_EQ(ExpandMacro("@FIRST@"), shown);
    }
    EXPECT_EQ(door.commandWord, "NAME");
    EXPECT_EQ(door.commandArgument, "MARY-ANN");
    EXPECT_EQ(door.commandResult, "Mary-ann");
}

TEST_F(MacroTest, FixedFieldReachesTheCallerWithItsNuls) {
    ConnectCaller();
    // The brackets show that all five NULs are sent in place and do not cut the text short.
    WriteCoded("[@LASTTIMEON@]");
    EXPECT_EQ(CallerReceives(), "[" + std::string(5, '\0') + "]");
}

TEST_F(MacroTest, ClearScreenInTheMiddleOfAText) {
    ConnectCaller();
    // The caller gets the whole text with a form feed in the middle, while the local screen keeps
    // only what follows the clear.
    WriteCoded("Hello @CLS@World");
    EXPECT_EQ(CallerReceives(), "Hello \fWorld");
    EXPECT_EQ(ScreenRow(1), "World");
}

TEST_F(MacroTest, BeepAndMacroValueNotScannedForCodes) {
    ConnectCaller();
    // The name looks like a colour code and a double at-sign. If macro values were scanned again,
    // the colour would change and these characters would vanish.
    door.userName = "@X1F@@";
    WriteCoded("@BEEP@<@USER@>");
    EXPECT_EQ(CallerReceives(), "\a<@X1F@@>");
    EXPECT_EQ(ScreenRow(1), "<@X1F@@>");
}

TEST_F(MacroTest, PromptWordsWaitForAKeyAndLeaveTheirCommand) {
    // One key for each prompt: "n" answers MORE and "z" answers WAIT. WAIT leaves its own command
    // word but no result, so the "N" from MORE is still there at the end.
    KeyboardInject("nz");
    WriteCoded("A@MORE@B@WAIT@C");
    EXPECT_EQ(ScreenRow(1), "C");  // each prompt backs over the whole line it stands on
    EXPECT_EQ(door.commandWord, "PRES");
    EXPECT_EQ(door.commandResult, "N");
    EXPECT_FALSE(KeyboardHasKey());
}

}  // namespace
}  // namespace engine_test
