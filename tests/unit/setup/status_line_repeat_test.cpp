// The status line drawn again and again, as text streams: every change of what it shows, and
// anything written over its rows, is on the rows after the next draw.
#include <string>

#include "device/window.h"
#include "engine/engine_fixture.h"
#include "setup/status_line.h"

namespace engine_test {
namespace {

std::string Rows() {
    std::string text;
    for (int i = 23 * 80; i < 25 * 80; ++i) text += static_cast<char>(VideoMemory()[i * 2]);
    return text;
}

std::string Row(int row) {
    return Rows().substr((row - 24) * 80, 79);
}

class StatusLineRepeatTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        door.baudRate = 19200;
        door.minutesLeft = 42;
        door.programName = "TOLVANES";
        door.programVersion = "1.0";
        door.doorStartTime = "09:58";
        DrawStatusLine();
    }
};

TEST_F(StatusLineRepeatTest, EachChangeShowsAtTheNextDraw) {
    door.minutesLeft = 41;
    DrawStatusLine();
    EXPECT_NE(Row(24).find("Timeleft :  41"), std::string::npos) << Row(24);

    ClockUseTestTime(0, 10 * 3600.0 + 60);
    DrawStatusLine();
    EXPECT_NE(Row(25).find("09:58 10:01"), std::string::npos) << Row(25);

    door.userName = "MARY JONES";
    door.sysopNext = kFlagOn;
    DrawStatusLine();
    EXPECT_NE(Row(24).find("(19200) MARY JONES"), std::string::npos) << Row(24);
    EXPECT_NE(Row(25).find("09:58N10:01"), std::string::npos) << Row(25);
}

TEST_F(StatusLineRepeatTest, TextWrittenOverTheRowsIsDrawnAway) {
    const std::string drawn = Rows();
    int error = 0;
    WinSetCursor(2, 24, 10, error);
    WinWrite(2, "OVERWRITTEN", error);
    WinSetAttribute(2, 0x4F, error);
    ASSERT_NE(Rows(), drawn);
    DrawStatusLine();
    EXPECT_EQ(Rows(), drawn);
    EXPECT_EQ(AttributeAt(24, 10), 0x70);
}

TEST_F(StatusLineRepeatTest, ARepeatLeavesTheWindowsAsTheFirstDrawDid) {
    const WindowRecord first = *WinRecord(2);
    int error = 0;
    WinSetCursor(2, 24, 5, error);
    WinSetCursor(1, 9, 33, error);
    door.inputColour = 14;
    door.currentBackground = 1;
    DrawStatusLine();
    const WindowRecord& again = *WinRecord(2);
    EXPECT_EQ(again.cursorRow, first.cursorRow);
    EXPECT_EQ(again.cursorCol, first.cursorCol);
    EXPECT_EQ(again.attribute, 0x1E);
    int row = 0, col = 0;
    WinGetCursor(1, row, col, error);
    EXPECT_EQ(row, 9);
    EXPECT_EQ(col, 33);
    EXPECT_EQ(door.currentWindow, 1);
}

TEST_F(StatusLineRepeatTest, WhileTextStreamsTheRowsAreExactAgainAtTheFirstDrawAfter) {
    StatusLineStreaming(true);
    // Within a stream the rows are looked at once a clock tick: a change shows within a tick,
    // or at the first draw after the stream at the latest.
    door.minutesLeft = 41;
    bool shown = false;
    for (int i = 0; i < 200000 && !shown; ++i) {
        DrawStatusLine();
        shown = Row(24).find("Timeleft :  41") != std::string::npos;
    }
    EXPECT_TRUE(shown) << Row(24);
    door.minutesLeft = 40;
    DrawStatusLine();
    StatusLineStreaming(false);
    DrawStatusLine();
    EXPECT_NE(Row(24).find("Timeleft :  40"), std::string::npos) << Row(24);
    // What a draw leaves behind is put back at every call, looked at or not.
    StatusLineStreaming(true);
    DrawStatusLine();
    door.inputColour = 14;
    door.currentBackground = 1;
    DrawStatusLine();
    StatusLineStreaming(false);
    EXPECT_EQ(WinRecord(2)->attribute, 0x1E);
    EXPECT_EQ(door.currentWindow, 1);
}

}  // namespace
}  // namespace engine_test
