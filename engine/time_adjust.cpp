// The time adjustment: moves the caller's deadline and keeps the sum of the changes in
// timeAdjustment, never taking more than the minutes left.
#include "engine/time_adjust.h"

#include <algorithm>
#include <cstdint>

#include "engine/time_limit.h"
#include "state/door_state.h"

// Moves the deadline by the given minutes, taking at most the minutes still left.
void AdjustTime(int minutes) {
    const int64_t left = std::max(MinutesLeft(), 0);
    int64_t change = minutes;
    if (-change > left) change = -left;
    door.logoffMinute += static_cast<Number>(change);
    door.timeAdjustment += static_cast<Number>(change);
}
