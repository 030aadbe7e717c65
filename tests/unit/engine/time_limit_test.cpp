// The caller's time: warnings once each, time up, chat minutes given back, and midnight.
#include "engine/time_limit.h"

#include "engine/input.h"
#include "engine/output.h"
#include "engine_fixture.h"

namespace engine_test {
namespace {

using TimeLimitTest = EngineTest;

// These are the exact bytes the caller should receive: SGR 1 for bold, 31 or 33 for red or yellow
// text, and 40 for a black background.
const std::string kRed = "\x1b[1;31;40m";
const std::string kYellow = "\x1b[1;33;40m";

TEST_F(TimeLimitTest, WarningsComeOnceEachBeforeTheText) {
    ConnectCaller();
    // The log-off time is in minutes since midnight, so 605 is 10:05, five minutes ahead of the
    // clock.
    door.logoffMinute = 10 * 60 + 5;
    DoorPrint("a", 0, 0, 14);
    DoorPrint("b", 0, 0, 14);
    // The yellow for "a" goes out before the warning and isn't sent again after it. "b" follows in
    // the same minute and brings no second warning.
    EXPECT_EQ(CallerReceives(), kYellow + "\r\n" + kRed + "You have 5 minutes remaining.\a\r\n" +
                                    "a" + kYellow + "b");
    EXPECT_EQ(door.lastTimeWarning, 5);
    EXPECT_EQ(door.timeCheckArmed, "Y");

    // The advances add up to 10:01, 10:02, 10:02:30 and 10:04. At 10:01 four minutes are left,
    // which has no warning of its own, so lastTimeWarning stays at 5. Each step prints twice to
    // show that a warning isn't repeated.
    const struct {
        double advance;
        const char* warning;
        int last;
    } steps[] = {{60, nullptr, 5},
                 {60, "You have 3 minutes remaining.", 3},
                 {30, nullptr, 3},
                 {90, "You have 1 minute remaining.", 1}};
    for (const auto& step : steps) {
        ClockAdvance(step.advance);
        DoorPrint("x", 0, 0, 14);
        DoorPrint("x", 0, 0, 14);
        std::string expected = kYellow;
        if (step.warning) expected += "\r\n" + kRed + step.warning + "\a\r\n";
        expected += "x" + kYellow + "x";
        EXPECT_EQ(CallerReceives(), expected);
        EXPECT_EQ(door.lastTimeWarning, step.last);
    }
}

TEST_F(TimeLimitTest, WaitingAtAPromptWarnsThenEndsTheVisit) {
    EXPECT_EXIT(
        {
            door.logoffMinute = 10 * 60 + 10;
            door.keyboardTimeout = 100000;
            AtProgramEnd(DumpScreenAtExit);
            DoorInput("Choice? ", 0, kHotKey, 14);
        },
        ::testing::ExitedWithCode(0),
        "Choice\\? *\nYou have 5 minutes remaining\\. *\n\nYou have 3 minutes remaining\\. *\n"
        "\nYou have 1 minute remaining\\. *\n\n\nSorry, but your time is up!");
}

TEST_F(TimeLimitTest, ChatTimeGivenBack) {
    // Only full elapsed minutes count: 10:00:10 to 10:03:05 is 175 seconds and gives 2, although
    // the minute number rises by 3. The last case is 130 seconds across midnight and also gives 2.
    const struct {
        double start;
        double end;
        int minutes;
    } cases[] = {
        {10 * 3600 + 10, 10 * 3600 + 3 * 60 + 5, 2},
        {10 * 3600, 10 * 3600 + 59, 0},
        {10 * 3600, 10 * 3600 + 4 * 60 + 30, 4},
        {86400 - 30, 86400 + 100, 2},  // 23:59:30 to 00:01:40
    };
    for (const auto& c : cases) {
        ClockUseTestTime(0, c.start);
        // Both fields are set again for each case because AddChatTime adds to what they hold.
        door.logoffMinute = 700;
        door.timeAdjustment = 1;
        const int64_t start = ClockWholeSeconds();
        ClockAdvance(c.end - c.start);
        AddChatTime(start);
        EXPECT_EQ(door.logoffMinute, 700 + c.minutes) << c.start;
        EXPECT_EQ(door.timeAdjustment, 1 + c.minutes) << c.start;
    }
}

TEST_F(TimeLimitTest, VisitCrossingMidnightKeepsItsMinutes) {
    ClockUseTestTime(0, 23 * 3600 + 50 * 60);
    // This is minute 1460, past the 1440 of one day. The clock's minutes also run on after
    // midnight, so at 00:21 the count is 1460 - 1461 = -1.
    door.logoffMinute = 23 * 60 + 50 + 30;  // 30 minutes allowed at 23:50
    EXPECT_EQ(MinutesLeft(), 30);
    ClockAdvance(15 * 60);  // 00:05
    EXPECT_EQ(MinutesLeft(), 15);
    ClockAdvance(16 * 60);  // 00:21, a minute past the end
    EXPECT_EQ(MinutesLeft(), -1);

    ClockUseTestTime(0, 10 * 3600);
    // The log-off minute is 2600, so 2600 - 600 leaves 2000, and a day later 1440 fewer, 560.
    door.logoffMinute = 10 * 60 + 2000;  // more than a day allowed
    EXPECT_EQ(MinutesLeft(), 2000);
    ClockAdvance(86400);
    EXPECT_EQ(MinutesLeft(), 560);
}

TEST_F(TimeLimitTest, MissedDeadlineMinuteStillEndsTheVisit) {
    EXPECT_EXIT(
        {
            ClockUseTestTime(0, 23 * 3600 + 59 * 60);
            door.logoffMinute = 23 * 60 + 58;
            door.lastTimeWarning = 1;
            AtProgramEnd(DumpScreenAtExit);
            DoorPrint("late", 0, 0, 14);
        },
        ::testing::ExitedWithCode(0), "Sorry, but your time is up!");
}

}  // namespace
}  // namespace engine_test
