// The sysop's chat inside DoorInput: started with F10 over a half-typed answer, ended with ESC,
// the word wrap of the chat line, and the interrupted input put back.
#include <gmock/gmock.h>

#include "engine/input.h"
#include "engine/output.h"
#include "engine_fixture.h"

namespace engine_test {
namespace {

const std::string kF10 = "\x1b[21~";
const std::string kF1 = "\x1bOP";

using ChatTest = EngineTest;

TEST_F(ChatTest, ChatOverAHalfAnswerThenTheAnswerGoesOn) {
    UseSystemClock();
    ConnectCaller(0);
    const Number logoff = door.logoffMinute;
    door.allowedKeys = "abcdefghijklmnopqrstuvwxyz";
    // F10 again and F1 inside the chat change nothing; ESC is the last key, so it stands alone.
    KeyboardInject("hal" + kF10 + "h" + kF10 + kF1 + "i\x1b");
    ScriptedCaller caller(master_, {{"Sysop ended chat at ", "f\r"}});
    DoorInput("Answer? ", 0, 0, 14);
    std::string seen = caller.Finish();
    EXPECT_EQ(door.inputText, "half");
    EXPECT_EQ(door.allowedKeys, "abcdefghijklmnopqrstuvwxyz");
    EXPECT_EQ(door.logoffMinute, logoff);

    const std::string clock = "[0-2][0-9]:[0-5][0-9]";
    EXPECT_THAT(seen, ::testing::MatchesRegex(
                          "Answer\\? hal\r\n\r\n\r\nSysop started chat at " + clock +
                          "\r\n\r\nHello, JOHN SMITH\\. This is Ann Sysop\\. hi\r\n\r\n\r\n"
                          "Sysop ended chat at " +
                          clock + "\r\n\r\n\r\nAnswer\\? half\r\n"));
}

TEST_F(ChatTest, MaskedAnswerStaysMaskedWhenShownAgainAfterTheChat) {
    UseSystemClock();
    ConnectCaller(0);
    door.echoMask = "*";
    KeyboardInject("ab" + kF10 + "\x1b");
    ScriptedCaller caller(master_, {{"Sysop ended chat at ", "c\r"}});
    DoorInput("Password? ", 0, 0, 14);
    std::string seen = caller.Finish();
    EXPECT_EQ(door.inputText, "abc");
    EXPECT_EQ(seen.find("ab"), std::string::npos) << seen;
    EXPECT_NE(seen.find("\r\n\r\n\r\nPassword? ***\r\n"), std::string::npos) << seen;
}

TEST_F(ChatTest, ChatLineWrapsItsLastWord) {
    UseSystemClock();
    door.allowedKeys = "xyz";
    door.echoMask = "*";
    door.inputText = "kept";
    // The first line reaches column 79 just after a word; the second in the middle of one.
    std::string secondLine;
    for (int i = 0; i < 7; ++i) secondLine += "abcdefghi ";
    KeyboardInject("abcdefghij abcdefghij abcdefghij abcdef uvw\r" + secondLine + "abcdefghXY\r" +
                   std::string(85, 'x') + "\x1b");
    DoorInput("", kChatLineFeeds, 0, 14);
    const std::string greeting = "Hello, JOHN SMITH. This is Ann Sysop. ";
    EXPECT_EQ(ScreenRow(6), greeting + "abcdefghij abcdefghij abcdefghij abcdef");
    EXPECT_EQ(ScreenRow(7), "uvw");
    EXPECT_EQ(ScreenRow(8), secondLine.substr(0, 69));
    EXPECT_EQ(ScreenRow(9), "abcdefghXY");
    EXPECT_EQ(ScreenRow(10), std::string(80, 'x'));  // no space: not wrapped, the line runs on
    EXPECT_EQ(ScreenRow(11), std::string(5, 'x'));
    EXPECT_EQ(AttributeAt(6, 1), 0x0A);
    EXPECT_EQ(AttributeAt(6, 40), 0x0A);  // the sysop types in light green
    EXPECT_EQ(door.inputText, "kept");
    EXPECT_EQ(door.allowedKeys, "xyz");
    EXPECT_EQ(door.echoMask, "*");
}

}  // namespace
}  // namespace engine_test
