// The test clock: time of day, date texts, and seconds that keep counting past midnight.
#include "platform/clock.h"

#include <gtest/gtest.h>

#include "platform/wait.h"

namespace {

// Moves the test clock by hand and checks the times and dates read from it. ClockMarkStartDay
// fixes the day from which the running seconds and minutes are counted, while the time of day
// starts again at midnight. The test clock is shared by the process, so each test hands back the
// system clock when it ends.
class TestClock : public ::testing::Test {
protected:
    void TearDown() override { ClockUseSystemTime(); }
};

TEST_F(TestClock, CountsOnPastMidnightFromTheStartDay) {
    ClockUseTestTime(0, 86400 - 30);
    ClockMarkStartDay();
    EXPECT_EQ(ClockWholeSeconds(), 86370);
    EXPECT_EQ(ClockTimeText(), "23:59:30");
    ClockAdvance(100);
    EXPECT_EQ(ClockWholeSeconds(), 86470);
    // 86470 / 60 is 1441.2, cut to whole minutes.
    EXPECT_EQ(ClockWholeMinutes(), 1441);
    EXPECT_EQ(ClockTimeText(), "00:01:10");
    EXPECT_NEAR(ClockTimeOfDay(), 70, 1e-9);
}

TEST_F(TestClock, DateTextAndWeekday) {
    ClockUseTestTime(0, 3600);  // Monday 2026-01-05
    EXPECT_EQ(ClockDateText(), "01-05-2026");
    EXPECT_EQ(ClockToday().weekday, 1);
    ClockUseTestTime(6, 0);
    EXPECT_EQ(ClockDateText(), "01-11-2026");
    EXPECT_EQ(ClockToday().weekday, 0);
    // Day 0 is 5 January, so day 57 is 3 March in a February of 28 days.
    ClockUseTestTime(57, 0);
    EXPECT_EQ(ClockDateText(), "03-03-2026");
}

TEST_F(TestClock, WaitWithNothingReadyAdvancesTheTestClock) {
    ClockUseTestTime(0, 100);
    ClockMarkStartDay();
    EXPECT_FALSE(WaitForEvent(2500));
    EXPECT_NEAR(ClockSecondsSinceStartDay(), 102.5, 1e-9);
}

}  // namespace
