// Allowances far outside a visit's range, as a damaged drop file gives them: the minutes left
// stay a sound number instead of overflowing.
#include <gtest/gtest.h>

#include <limits>

#include "engine/time_limit.h"
#include "platform/clock.h"
#include "state/door_state.h"

namespace {

TEST(TimeLimitFault, MinutesLeftOfAnEnormousOrBrokenAllowance) {
    ClockUseTestTime(0, 10 * 3600);
    const struct {
        double logoffMinute;
        int expected;
    } cases[] = {
        {5.5e10, 1000000000},    // a PCBOARD.SYS 12 single of 3.3e12 seconds
        {-5.5e10, -1000000000},  // time up, not a wrapped count
        {std::numeric_limits<float>::infinity(), 1000000000},
        {std::numeric_limits<float>::quiet_NaN(), 0},
        {600 + 25.0, 25},
    };
    for (const auto& c : cases) {
        ResetDoorState();
        door.logoffMinute = static_cast<Number>(c.logoffMinute);
        EXPECT_EQ(MinutesLeft(), c.expected) << c.logoffMinute;
    }
    ClockUseSystemTime();
}

}  // namespace
