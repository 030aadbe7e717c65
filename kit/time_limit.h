// The caller's time: minutes left, the warnings at 5, 3 and 1 minutes, time up, chat time.
#pragma once

#include <cstdint>

// Whole minutes left before logoffMinute.
int MinutesLeft();
// Warns at 5, 3 and 1 minutes, once each; ends the door at 0.
void TimeWarnings(int minutesLeft);
// Adds the whole minutes since chatStart (whole seconds) to logoffMinute and timeAdjustment.
void AddChatTime(int64_t chatStart);
