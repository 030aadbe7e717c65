// The caller's time: minutes left, the warnings at 5, 3 and 1 minutes, time up, chat time.
#pragma once

#include <cstdint>

// Whole minutes left before logoffMinute (0 or less once the time is up).
int MinutesLeft();
// Warns at 5, 3 and 1 minutes, once each; ends the door at 0.
void TimeWarnings(int minutesLeft);
// Adds the whole minutes since chatStart (ClockWholeSeconds() when the chat began) to
// logoffMinute and timeAdjustment; returns those minutes.
int64_t AddChatTime(int64_t chatStart);
