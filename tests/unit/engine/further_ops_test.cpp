// The further engine operations, seen as the caller and the sysop see them: the bytes the
// caller's port receives (a pseudo-terminal as the port) and the cells of the local screen.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "device/serial.h"
#include "device/window.h"
#include "engine/cursor_position.h"
#include "engine/field_prompt.h"
#include "engine/key_poll.h"
#include "engine/line_list.h"
#include "engine/modem_lines.h"
#include "engine/output.h"
#include "engine/print_styles.h"
#include "engine/time_adjust.h"
#include "engine/time_limit.h"
#include "engine/visible_text.h"
#include "platform/clock.h"
#include "platform/terminal/local_keyboard.h"
#include "platform/terminal/video_memory.h"
#include "state/door_state.h"

namespace {

const std::string kEsc = "\x1b";

// The caller's colour sequence for a bright PC colour (9-15) on black.
std::string Sgr(int colour) {
    // PC colour numbers and ANSI codes order the hues differently, so a table maps them: 14 gives
    // index 5, "33", and so ESC[1;33;40m. The index is colour - 9 with no range check, so pass 9
    // to 15.
    static const char* const kAnsi[] = {"34", "32", "36", "31", "35", "33", "37"};
    return kEsc + "[1;" + kAnsi[colour - 9] + ";40m";
}

// Text of the local screen, page 0, from a 1-based row and column.
std::string ScreenText(int row, int column, int length) {
    std::string text;
    // A cell is two bytes, the character and then its attribute, hence the factor 2 here and in
    // the loop. A length that passes column 80 runs on into the next row.
    const uint8_t* cell = VideoMemory() + ((row - 1) * kScreenColumns + (column - 1)) * 2;
    for (int k = 0; k < length; ++k) text += static_cast<char>(cell[k * 2]);
    return text;
}

// Attribute of one local screen cell, 1-based.
int Attribute(int row, int column) {
    return VideoMemory()[((row - 1) * kScreenColumns + (column - 1)) * 2 + 1];
}

std::pair<int, int> LocalCursor() {
    int row = 0;
    int column = 0;
    int error = 0;
    // Window 1 starts at row 1, column 1 of the screen, so its cursor position fits ScreenText and
    // Attribute without conversion.
    WinGetCursor(1, row, column, error);
    return {row, column};
}

// Local mode with the two windows of the door, 60 minutes left on a test clock at 10:00.
class FurtherOps : public ::testing::Test {
protected:
    // Some tests call this again inside their loops, so that each case starts with an empty
    // screen, the cursor at home and colour 7. A door field set before such a call, like userName,
    // has to be set again after it.
    void SetUp() override {
        ResetDoorState();
        WinReset();
        std::memset(VideoMemory(), 0, kVideoBytes);
        int error = 0;
        WinDefine(1, 0, 1, 1, 23, 80, error);
        WinAnsiOn(1, error);
        WinDefine(2, 0, 24, 1, 25, 80, error);
        WinAnsiOn(2, error);
        // Turns the zeroed cells into blanks; tests that compare untouched cells with spaces rely
        // on it.
        WinClear(1, error);
        WinClear(2, error);
        door.currentWindow = 1;
        door.currentForeground = 7;
        door.baudRate = 1;
        door.graphicsMode = 1;
        door.timeCheckArmed = "Y";
        // Appends, so it counts on ResetDoorState having left allKeys empty.
        for (int c = 1; c < 256; ++c) door.allKeys += static_cast<char>(c);
        door.allowedKeys = door.allKeys;
        door.inputColour = 15;
        door.keyboardTimeout = 300;
        // The clock is set in seconds (36000 is 10:00), while logoffMinute counts minutes of the
        // day: 600 is now and 660 is 11:00.
        ClockUseTestTime(0, 10 * 3600);
        door.logoffMinute = 600 + 60;
        // Drains keys that an earlier test injected but did not read; they would pass for this
        // test's own input.
        while (!KeyboardRead().empty()) {
        }
    }
    void TearDown() override { ClockUseSystemTime(); }
};

// The same with port 1 open on a pseudo-terminal: the master side is the caller's modem.
class FurtherOpsRemote : public FurtherOps {
protected:
    void SetUp() override {
        // Has to come first: it resets door and sets baudRate to 1, local mode, which would undo
        // the remote settings at the end of this method.
        FurtherOps::SetUp();
        int slave = -1;
        char name[256] = {};
        ASSERT_EQ(openpty(&master_, &slave, name, nullptr, nullptr), 0);
        // The driver opens the slave side itself, by the name put into TOLVANES_COM1, so this
        // descriptor is not needed. The name has to be set before ComOpen.
        close(slave);
        setenv("TOLVANES_COM1", name, 1);
        int error = 0;
        // An earlier test may have left port 1 open on a line of its own.
        ComClose(1, error);
        ComReleaseSlot(1, error);
        ComOpen(1, 9600, 0, 1, 8, error);
        ASSERT_EQ(error, 0);
        door.baudRate = 9600;
        door.comPort = 1;
    }
    void TearDown() override {
        int error = 0;
        // The port is closed before the master side; the other way round, the line would hang up
        // under a port that is still open.
        ComClose(1, error);
        ComReleaseSlot(1, error);
        close(master_);
        FurtherOps::TearDown();
    }

    // Everything the caller has received since the last call.
    std::string Received() {
        int error = 0;
        ComPushOutput(1, error);  // what the door's next wait would send
        for (int k = 0; k < 400; ++k) {
            int sent = 0;
            int waiting = 0;
            ComOutputStatus(1, sent, waiting, error);
            if (waiting == 0) break;
            usleep(5000);
        }
        std::string got;
        char buffer[4096];
        pollfd p{master_, POLLIN, 0};
        while (poll(&p, 1, 60) > 0) {
            const ssize_t n = read(master_, buffer, sizeof buffer);
            if (n <= 0) break;
            got.append(buffer, static_cast<size_t>(n));
        }
        return got;
    }

    // The caller types; returns once the driver holds the bytes in its receive queue.
    void CallerTypes(const std::string& keys) {
        ASSERT_EQ(write(master_, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
        for (int k = 0; k < 400; ++k) {
            int count = 0;
            int error = 0;
            ComInputCount(1, count, error);
            // Compares with the whole receive queue, so the wait is exact when the queue was empty
            // before the call.
            if (count >= static_cast<int>(keys.size())) return;
            usleep(5000);
        }
        FAIL() << "the driver never received the caller's keys";
    }

    int master_ = -1;
};

TEST_F(FurtherOpsRemote, GotoXYSendsTheGivenPositionAndClampsTheLocalCursor) {
    // Window 1 has 23 rows and 80 columns: the caller gets 30;90 unchanged, while the local cursor
    // stops at the window's corner.
    GotoXY(30, 90);
    EXPECT_EQ(Received(), kEsc + "[30;90f");
    EXPECT_EQ(LocalCursor(), std::make_pair(23, 80));

    GotoXY(5, 12);
    EXPECT_EQ(Received(), kEsc + "[5;12f");
    EXPECT_EQ(LocalCursor(), std::make_pair(5, 12));
}

TEST_F(FurtherOpsRemote, GotoXYDoesNothingInPlainOrAvatarMode) {
    for (int mode : {0, 2}) {
        door.graphicsMode = static_cast<Number>(mode);
        GotoXY(10, 10);
        EXPECT_EQ(Received(), "") << "mode " << mode;
        EXPECT_EQ(LocalCursor(), std::make_pair(1, 1)) << "mode " << mode;
    }
}

TEST_F(FurtherOps, VisibleTextKeepsWhatWriteCodedWouldShow) {
    door.userName = "JOHN SMITH";
    struct Case {
        std::string text;
        std::string shown;
    };
    const Case cases[] = {
        {"@X1FHello", "Hello"},
        {"a@Xbb@Xic@Xnd", "abcd"},
        {"@X0", ""},  // a colour code cut short at the end
        {"one@@two", "onetwo"},
        {"Hi @USER@!", "Hi JOHN SMITH!"},
        {"@NOSUCH@x", "x"},
        {"@user@x", "x"},  // macro words are upper case only
        {"a@ b", "ab"},    // a lone at-sign drops the character after it
        {"end@", "end"},
        {"@xyz", "yz"},  // a lower-case x is no colour code
        {"1@BEEP@2@CLS@3@MORE@4@WAIT@5", "12345"},
    };
    for (const Case& c : cases) EXPECT_EQ(VisibleText(c.text), c.shown) << c.text;

    // And it agrees with what WriteCoded really shows on the local screen.
    for (const Case& c : cases) {
        // The one case with @BEEP@ also holds @CLS@, @MORE@ and @WAIT@; these act instead of
        // showing text, so its cells cannot be compared.
        if (c.text.find("@BEEP@") != std::string::npos) continue;
        SetUp();
        door.userName = "JOHN SMITH";
        WriteCoded(c.text);
        // The cursor stands one column past the text: after "Hello" it is in column 6, which gives
        // a width of 5. This holds while a case fits on one row.
        const int width = LocalCursor().second - 1;
        EXPECT_EQ(ScreenText(1, 1, width), VisibleText(c.text)) << c.text;
    }
}

TEST_F(FurtherOpsRemote, VisibleTextSendsAndPrintsNothingNotEvenForActionWords) {
    int error = 0;
    // Written straight to the window, so the caller's port gets nothing from it; that "keep" is
    // still there afterwards shows that @CLS@ cleared nothing.
    WinWrite(1, "keep", error);
    EXPECT_EQ(VisibleText("@X1F@BEEP@@CLS@@MORE@@WAIT@x"), "x");
    EXPECT_EQ(Received(), "");
    EXPECT_EQ(ScreenText(1, 1, 4), "keep");
    // @X1F would have set background 1.
    EXPECT_EQ(door.currentBackground, 0);
}

TEST_F(FurtherOps, CentreNextCountsOnlyVisibleCharacters) {
    struct Case {
        std::string text;
        int tabColumn;
    };
    const Case cases[] = {
        {"@X0E12345@X0A67890@@abcde@X0Ffghij", 30},  // 20 visible characters
        {std::string(21, 'x'), 29},
        {std::string(80, 'x'), 0},
        {std::string(95, 'x'), 0},
    };
    // The column is (80 - visible) / 2, rounded down: 20 characters give 30, 21 give 59 / 2 = 29,
    // and 80 or more give 0, which means no padding.
    for (const Case& c : cases) {
        door.tabColumn = 0;
        CentreNext(c.text);
        EXPECT_EQ(door.tabColumn, c.tabColumn) << c.text;
    }
}

TEST_F(FurtherOps, AdjustTimeTakesNoMoreThanTheMinutesLeft) {
    // At 10:00 this leaves 20 minutes, so of the 100 asked for just 20 are taken, and
    // timeAdjustment records those 20.
    door.logoffMinute = 600 + 20;
    AdjustTime(-100);
    EXPECT_EQ(door.logoffMinute, 600);
    EXPECT_EQ(door.timeAdjustment, -20);
    EXPECT_EQ(MinutesLeft(), 0);

    door.logoffMinute = 600 + 20;
    door.timeAdjustment = 0;
    // Adjustments add up: 620 - 5 + 15 = 630, and timeAdjustment ends at -5 + 15 = 10.
    AdjustTime(-5);
    AdjustTime(15);
    EXPECT_EQ(door.logoffMinute, 630);
    EXPECT_EQ(door.timeAdjustment, 10);

    door.logoffMinute = 600 - 2;  // already past the deadline: nothing to take, nothing given
    door.timeAdjustment = 0;
    AdjustTime(-5);
    EXPECT_EQ(door.logoffMinute, 598);
    EXPECT_EQ(door.timeAdjustment, 0);
}

TEST_F(FurtherOpsRemote, GetKeyPrefersTheLocalKeyAndLosesNoKeyOfTheCaller) {
    EXPECT_EQ(GetKey(), "");
    EXPECT_EQ(door.inputText, "");

    // CallerTypes returns once the driver holds the "r", so both keys are waiting when GetKey
    // chooses. The local key wins, and the next call still finds the caller's.
    CallerTypes("r");
    KeyboardInject("s");
    EXPECT_EQ(GetKey(), "s");
    EXPECT_EQ(door.inputText, "s");
    EXPECT_EQ(GetKey(), "r");
    EXPECT_EQ(GetKey(), "");
}

TEST_F(FurtherOps, GetKeyInLocalModeReadsTheLocalKeyboardOnly) {
    KeyboardInject("q");
    EXPECT_EQ(GetKey(), "q");
    EXPECT_EQ(GetKey(), "");
}

TEST_F(FurtherOps, ModemLineSwitchesDoNothingInLocalMode) {
    // Port 5 was never opened: any driver call would be refused.
    door.comPort = 5;
    for (int flag : {0, 1}) {
        EXPECT_EQ(SetDTR(flag), 0);
        EXPECT_EQ(SetRTS(flag), 0);
        EXPECT_EQ(SetFlowControl(flag), 0);
    }
    int error = 0;
    ComReleaseSlot(5, error);
}

TEST_F(FurtherOpsRemote, ModemLineSwitchesReachTheDriverInRemoteMode) {
    for (int flag : {0, 1, 2}) {
        EXPECT_EQ(SetDTR(flag), 0);
        EXPECT_EQ(SetRTS(flag), 0);
        EXPECT_EQ(SetFlowControl(flag), 0);
    }
    // Port 5, on a second pseudo-terminal, was never opened: the driver's refusal comes back.
    int master5 = -1;
    int slave5 = -1;
    char name5[256] = {};
    ASSERT_EQ(openpty(&master5, &slave5, name5, nullptr, nullptr), 0);
    close(slave5);
    setenv("TOLVANES_COM5", name5, 1);
    door.comPort = 5;
    EXPECT_EQ(SetDTR(1), kComNeverOpened);
    EXPECT_EQ(SetRTS(0), kComNeverOpened);
    int error = 0;
    ComReleaseSlot(5, error);
    close(master5);

    // Received reads the line of port 1, so the door has to be back on it before any output is
    // checked.
    door.comPort = 1;  // the line still carries text afterwards
    // The loop above left the setting at its last flag, 2; it goes back to 0 before text is sent.
    SetFlowControl(0);
    GotoXY(1, 1);
    EXPECT_EQ(Received(), kEsc + "[1;1f");
}

TEST_F(FurtherOpsRemote, PrintRainbowCyclesColoursThenLineFeedsThenBell) {
    PrintRainbow("RAINBOW", 1, 1, 9);
    // The colour moves on before each letter, so the start colour 9 is not seen first: 9 leads to
    // 11, then 10, 14, 12, 13 and 9 again, and the seventh letter begins the cycle anew.
    const int expected[] = {11, 10, 14, 12, 13, 9, 11};
    std::string bytes;
    for (int k = 0; k < 7; ++k) {
        EXPECT_EQ(Attribute(1, k + 1), expected[k]) << "letter " << k + 1;
        bytes += Sgr(expected[k]) + "RAINBOW"[k];
    }
    EXPECT_EQ(ScreenText(1, 1, 7), "RAINBOW");
    EXPECT_EQ(Received(), bytes + "\r\n\a");
    EXPECT_EQ(LocalCursor(), std::make_pair(2, 1));
}

TEST_F(FurtherOps, PrintRainbowKeepsColoursOutsideTheCycle) {
    // Colours 0-8 and 15 are their own successors; -5 leaves the colour as it was (7).
    const std::pair<int, int> cases[] = {{8, 8}, {15, 15}, {1, 1}, {kKeepColour, 7}};
    for (const auto& [start, shown] : cases) {
        // Puts the colour back to 7; without it the kKeepColour case could carry on with colour 1
        // from the case before.
        SetUp();
        PrintRainbow("abc", 0, 0, start);
        for (int k = 1; k <= 3; ++k) EXPECT_EQ(Attribute(1, k), shown) << "start " << start;
    }
}

TEST_F(FurtherOps, PrintHighlightedColoursByClassAndBracket) {
    struct Case {
        std::string text;
        int colour;
        std::vector<int> colours;  // per character; 7 is the window's colour before the text
    };
    // With colour 7, capitals are 11, small letters 10, digits 12, brackets 15 and other signs 14.
    // A space keeps the colour before it, and so does a hyphen, except inside parentheses, where
    // it is 13. In the last three cases the given colour equals that of one class, which then
    // changes so as to stand out: capitals from 11 to 14, small letters from 10 to 13, digits from
    // 12 to 9.
    const Case cases[] = {
        {"Go [to] 42: ok!", 7, {11, 10, 10, 15, 10, 10, 15, 15, 12, 12, 14, 14, 10, 10, 14}},
        {"(a-b)-", 7, {15, 10, 13, 10, 15, 15}},
        {"{<x>}", 7, {15, 15, 10, 15, 15}},
        {"$*&+=", 7, {14, 14, 14, 14, 14}},
        {"-A", 7, {7, 11}},
        {"Aa1", 11, {14, 10, 12}},
        {"Aa1", 10, {11, 13, 12}},
        {"Aa1", 12, {11, 10, 9}},
    };
    for (const Case& c : cases) {
        SetUp();
        PrintHighlighted(c.text, c.colour, 1);
        EXPECT_EQ(ScreenText(1, 1, static_cast<int>(c.text.size())), c.text);
        for (size_t k = 0; k < c.colours.size(); ++k) {
            EXPECT_EQ(Attribute(1, static_cast<int>(k) + 1), c.colours[k])
                << c.text << " at " << k + 1;
        }
        EXPECT_EQ(LocalCursor(), std::make_pair(2, 1)) << c.text;
    }
}

TEST_F(FurtherOpsRemote, PrintHighlightedSendsTheColourBeforeEveryCharacterInAnsiMode) {
    struct Case {
        int mode;
        std::string bytes;
    };
    // "A" and "B" share colour 11, yet the sequence is sent again for "B", and the space repeats
    // the 10 of "c". Mode 2 gets the same bytes as mode 1; mode 0 gets bare text.
    const Case cases[] = {
        {1, Sgr(11) + "A" + Sgr(11) + "B" + Sgr(10) + "c" + Sgr(10) + " " + "\r\n"},
        {0, "ABc \r\n"},
        {2, Sgr(11) + "A" + Sgr(11) + "B" + Sgr(10) + "c" + Sgr(10) + " " + "\r\n"},
    };
    for (const Case& c : cases) {
        door.graphicsMode = static_cast<Number>(c.mode);
        PrintHighlighted("ABc ", 7, 1);
        EXPECT_EQ(Received(), c.bytes) << "mode " << c.mode;
    }
}

TEST_F(FurtherOpsRemote, PrintPlainPadsToTabColumnWithoutColourOrTimeCheck) {
    door.logoffMinute = 600 + 5;  // a DoorPrint now would warn of 5 minutes left
    door.tabColumn = 10;
    PrintPlain("@X0Ehi", 1);
    // Tab column 10 means nine blanks, with the text starting in column 10. The blanks go out
    // ahead of the colour code, which still takes effect.
    EXPECT_EQ(ScreenText(1, 1, 11), "         hi");
    EXPECT_EQ(Attribute(1, 10), 14);
    EXPECT_EQ(door.tabColumn, 0);
    EXPECT_EQ(door.lastTimeWarning, 0);
    EXPECT_EQ(Received(), "         " + Sgr(14) + "hi\r\n");

    int error = 0;
    // The cursor is already past column 10, so no blanks are added, but tabColumn is used up all
    // the same.
    WinSetCursor(1, 5, 12, error);
    door.tabColumn = 10;
    PrintPlain("x", 0);
    EXPECT_EQ(ScreenText(5, 12, 1), "x");
    EXPECT_EQ(door.tabColumn, 0);
}

TEST_F(FurtherOpsRemote, ShowLinesWritesEachTextOnItsOwnLine) {
    const std::vector<std::string> texts = {"one", "@X0Atwo", "three"};
    ShowLines(texts, 0, 2);
    EXPECT_EQ(ScreenText(1, 1, 3), "one");
    EXPECT_EQ(ScreenText(2, 1, 3), "two");
    EXPECT_EQ(ScreenText(3, 1, 5), "     ");
    EXPECT_EQ(Received(), "one\r\n" + Sgr(10) + "two\r\n");

    ShowLines(texts, 0, 9);  // a count beyond the list shows the list
    // The first call ended on row 3, so the three texts fill rows 3 to 5 and the cursor comes to
    // rest on row 6.
    EXPECT_EQ(ScreenText(5, 1, 5), "three");
    EXPECT_EQ(LocalCursor(), std::make_pair(6, 1));
}

TEST_F(FurtherOps, ShowLinesCentresEachTextItself) {
    const std::vector<std::string> texts = {"@X0E0123456789", "abcd"};
    ShowLines(texts, 1, 2);
    // Ten visible characters start in column (80 - 10) / 2 = 35, and four in column 38. Each check
    // reads one cell more on both sides, to catch a text that is off by one.
    EXPECT_EQ(ScreenText(1, 34, 12), " 0123456789 ");
    EXPECT_EQ(ScreenText(2, 37, 6), " abcd ");
    EXPECT_EQ(door.tabColumn, 0);
}

TEST_F(FurtherOpsRemote, ShowLinesStopsAtASpaceCtrlKOrCtrlXFromEitherKeyboard) {
    const std::vector<std::string> texts = {"one", "two", "three"};
    struct Case {
        bool local;
        std::string key;
    };
    const Case cases[] = {{true, " "}, {true, "\x0b"}, {false, "\x18"}, {false, " "}};
    for (const Case& c : cases) {
        if (c.local) {
            KeyboardInject(c.key);
        } else {
            CallerTypes(c.key);
        }
        ShowLines(texts, 0, 3);
        // The key is waiting before the list starts, yet the first text is still shown; the stop
        // comes ahead of its line end, so no CR LF follows.
        EXPECT_EQ(Received(), "one") << "key " << int(c.key[0]);
    }
    CallerTypes("x");  // other keys do not stop the list
    ShowLines(texts, 0, 3);
    // The full list also shows that the stop keys of the cases above were used up, since one left
    // waiting would have cut it short.
    EXPECT_EQ(Received(), "one\r\ntwo\r\nthree\r\n");
}

TEST_F(FurtherOpsRemote, PromptWithFieldDrawsAFieldAndTypingStartsInsideIt) {
    // Typed ahead, so that the prompt finds its answer in the receive queue and does not wait.
    CallerTypes("hi\r");
    PromptWithField("Name", ":", 14, 5, 10);
    EXPECT_EQ(door.inputText, "hi");
    std::string back;
    // Six steps left from behind the closing bracket, one for the bracket and five for the field's
    // blanks, put the cursor just after the opening bracket.
    for (int k = 0; k < 6; ++k) back += kEsc + "[1D";
    const std::string sent = Received();
    EXPECT_EQ(sent.find(Sgr(10) + "Name" + Sgr(14) + ":" + Sgr(15) + " (     )" + Sgr(11) + back),
              0u)
        << sent;
    EXPECT_NE(sent.find("hi\r\n"), std::string::npos) << sent;
    // The typed letters replace blanks of the field, so the closing bracket stays in column 13.
    EXPECT_EQ(ScreenText(1, 1, 13), "Name: (hi   )");
}

TEST_F(FurtherOpsRemote, PromptWithFieldAsksWithAQuestionMarkOutsideAnsiMode) {
    door.graphicsMode = 0;
    CallerTypes("ok\r");
    PromptWithField("Name", ":", 14, 5, 10);
    EXPECT_EQ(door.inputText, "ok");
    const std::string sent = Received();
    EXPECT_EQ(sent.find("Name: ? "), 0u) << sent;
    // Not one escape sequence may reach a plain caller, neither from the prompt nor from the echo
    // of the answer.
    EXPECT_EQ(sent.find(kEsc), std::string::npos) << sent;
    EXPECT_EQ(ScreenText(1, 1, 10), "Name: ? ok");
}

}  // namespace
