// The caller's time: minutes left before logoffMinute, the warnings at 5, 3 and 1 minutes, the
// end of the visit, and the minutes of a chat given back. Minutes and seconds are those of the
// door's clock, counted from midnight of the start-up day, so a visit that crosses midnight
// keeps counting up.
#include "engine/time_limit.h"

#include <algorithm>
#include <cmath>

#include "engine/output.h"
#include "platform/clock.h"
#include "setup/setup.h"
#include "state/door_state.h"
#include "state/pc_colour.h"

namespace {

constexpr int kTimeUp = 99;

// One warning: a new line, then the text in light red with a bell.
void Warn(int minutes, const char* text) {
    door.timeCheckArmed.assign(1, 'N');
    LineFeeds(1);
    DoorPrint(text, 1, 1, kLightRed);
    door.lastTimeWarning = minutes;
    DoorLog("time warning: " + std::to_string(minutes) + (minutes == 1 ? " minute" : " minutes") +
            " left");
}

}  // namespace

int MinutesLeft() {
    // Held within int: a drop file can give an allowance far beyond any visit.
    const double left = std::floor(door.logoffMinute - static_cast<double>(ClockWholeMinutes()));
    if (std::isnan(left)) return 0;
    return static_cast<int>(std::clamp(left, -1e9, 1e9));
}

void TimeWarnings(int minutesLeft) {
    if (door.lastTimeWarning != 5 && minutesLeft == 5) Warn(5, "You have 5 minutes remaining.");
    if (door.lastTimeWarning != 3 && minutesLeft == 3) Warn(3, "You have 3 minutes remaining.");
    if (door.lastTimeWarning != 1 && minutesLeft == 1) Warn(1, "You have 1 minute remaining.");
    if (door.lastTimeWarning != kTimeUp && minutesLeft <= 0) {
        LineFeeds(2);
        door.timeCheckArmed.assign(1, 'N');
        door.lastTimeWarning = kTimeUp;
        DoorPrint("Sorry, but your time is up!", 1, 1, kLightRed);
        DoorLog("time up");
        CloseDoor();
    }
}

int64_t AddChatTime(int64_t chatStart) {
    // The door's clock runs on past midnight, so a chat over midnight needs no correction.
    const int64_t minutes = std::max<int64_t>(ClockWholeSeconds() - chatStart, 0) / 60;
    door.logoffMinute += static_cast<Number>(minutes);
    door.timeAdjustment += static_cast<Number>(minutes);
    return minutes;
}
