// The kit command dispatcher: every command word, its prefix rule, and unknown words.
#include "engine/kit_command.h"

#include <stdlib.h>

#include <filesystem>
#include <fstream>

#include "engine_fixture.h"

namespace engine_test {
namespace {

using KitCommandTest = EngineTest;

// Seeds the result with a marker, so a word that sets no result can be told from a command that
// returns an empty string; otherwise the result of an earlier call would show through.
std::string RunCommand(const std::string& word, const std::string& argument) {
    door.commandWord = word;
    door.commandArgument = argument;
    door.commandResult = "unchanged";
    KitCommand();
    return door.commandResult;
}

// LOWE and NAME pass as shortened words while NAM is too short. The case commands change only
// ASCII letters: \xe9 and \xc9 come back as they went in. In names, a letter after an apostrophe
// becomes a capital, one after a hyphen does not.
TEST_F(KitCommandTest, StringCommands) {
    const struct {
        const char* word;
        const char* argument;
        const char* result;
    } cases[] = {
        {"LTRIM", "  a b  ", "a b  "},
        {"rtrim", "  a b  ", "  a b"},
        {"UPPER", "abc\xe9xyz", "ABC\xe9XYZ"},
        {"LOWE", "ABC-\xc9Z", "abc-\xc9z"},
        {"namecase", "  JOHN SMITH  ", "John Smith"},
        {"NAME", "O'BRIEN", "O'Brien"},
        {"NAME", "MARY-ANN", "Mary-ann"},
        {"NAME", "J.R. EWING", "J.R. ewing"},
        {"NAME", "jOHN.", "John."},
        {"NAME", "   ", ""},
        {"REVERSECHAR", "abc", "cba"},
        {"REVERSE", "abc", "unchanged"},  // the REVERSE words need their whole word
        {"REVERSECHARS", "abc", "unchanged"},
        {"NAM", "abc", "unchanged"},
        {"HELLO", "abc", "unchanged"},
        {"", "abc", "unchanged"},
    };
    for (const auto& c : cases) EXPECT_EQ(RunCommand(c.word, c.argument), c.result) << c.word;
}

TEST_F(KitCommandTest, CommandWordIsUpperCasedInPlace) {
    RunCommand("namecase", "x");
    EXPECT_EQ(door.commandWord, "NAMECASE");
    EXPECT_EQ(door.commandArgument, "x");
}

TEST_F(KitCommandTest, CodeAndReverseBitAreTheirOwnInverse) {
    // The length counts 7 bytes for "Secret ", 2 for the control and high bytes and 5 for " text";
    // it must change with the literal.
    const std::string argument("Secret \x01\xff text", 14);
    std::string coded = RunCommand("CODE", argument);
    EXPECT_NE(coded, argument);
    EXPECT_EQ(coded.size(), argument.size());
    EXPECT_EQ(RunCommand("CODE", coded), argument);
    // The key takes part in the coding, so the same argument now codes differently, yet two passes
    // under one key still restore it.
    door.codeKey = "another key";
    EXPECT_NE(RunCommand("CODE", argument), coded);
    EXPECT_EQ(RunCommand("CODE", RunCommand("CODE", argument)), argument);
    EXPECT_EQ(RunCommand("CODE", ""), "");

    // Each byte is complemented, not mirrored: 'a' is 0x61 and becomes 0x9e.
    std::string inverted = RunCommand("REVERSEBIT", "abc");
    EXPECT_EQ(inverted, std::string("\x9e\x9d\x9c"));
    EXPECT_EQ(RunCommand("REVERSEBIT", inverted), "abc");
}

// The test clock counts days from Monday as 0, the command from Sunday as 1, so day 6 gives 1 and
// day 5 gives 7. The leading blank belongs to the number format.
TEST_F(KitCommandTest, DayOfWeekFromTheClock) {
    ClockUseTestTime(6, 3600);  // Sunday
    EXPECT_EQ(RunCommand("DAYOFWEEK", ""), " 1");
    ClockUseTestTime(5, 3600);  // Saturday
    EXPECT_EQ(RunCommand("DAYO", ""), " 7");
}

TEST_F(KitCommandTest, ExistsTestsTheFile) {
    // mkdtemp writes the final name over the X's, so this must be a writable array, and the path
    // is copied only afterwards.
    char pattern[] = "/tmp/tv_kitexist_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string dir = pattern;
    const std::string file = dir + "/KITEXIST";
    std::ofstream(file) << "x";
    EXPECT_EQ(RunCommand("EXIST", file), "Y");
    EXPECT_EQ(RunCommand("EXIS", file + "."), "Y");  // a trailing dot means no extension
    EXPECT_EQ(RunCommand("EXIS", dir), "Y");
    EXPECT_EQ(RunCommand("EXIS", dir + "/NOSUCH"), "N");
    EXPECT_EQ(RunCommand("EXIS", file + "/below"), "N");
    std::filesystem::remove_all(dir);
}

TEST_F(KitCommandTest, MoreAndPressRunThePrompts) {
    // The key must be queued before the command runs, because the prompt waits for one. MORE
    // returns it in upper case; PRESS takes its key but sets no result.
    KeyboardInject("c");
    EXPECT_EQ(RunCommand("MORE", ""), "C");
    EXPECT_EQ(door.inputText, "C");
    KeyboardInject("z");
    EXPECT_EQ(RunCommand("PRESS", ""), "unchanged");
    EXPECT_EQ(ScreenRow(1), "");  // both prompts erase themselves
}

}  // namespace
}  // namespace engine_test
