// The caller's time: minutes left before logoffMinute, and the minutes of a chat given back.
// Minutes and seconds are those of the door's clock, counted from midnight of the start-up day,
// so a visit that crosses midnight keeps counting up.
#include "engine/time_limit.h"

#include <algorithm>
#include <cmath>

#include "platform/clock.h"
#include "state/door_state.h"

int MinutesLeft() {
    // Held within int: a drop file can give an allowance far beyond any visit.
    const double left = std::floor(door.logoffMinute - static_cast<double>(ClockWholeMinutes()));
    if (std::isnan(left)) return 0;
    return static_cast<int>(std::clamp(left, -1e9, 1e9));
}

int64_t AddChatTime(int64_t chatStart) {
    // The door's clock runs on past midnight, so a chat over midnight needs no correction.
    const int64_t minutes = std::max<int64_t>(ClockWholeSeconds() - chatStart, 0) / 60;
    door.logoffMinute += static_cast<Number>(minutes);
    door.timeAdjustment += static_cast<Number>(minutes);
    return minutes;
}
