// The caller's time: minutes left and chat time.
#pragma once

#include <cstdint>

// Whole minutes left before logoffMinute (0 or less once the time is up).
int MinutesLeft();
// Adds the whole minutes since chatStart (ClockWholeSeconds() when the chat began) to
// logoffMinute and timeAdjustment; returns those minutes.
int64_t AddChatTime(int64_t chatStart);
