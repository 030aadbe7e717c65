// The one clock of the program: time of day, date, and seconds counted from midnight of the
// start-up day (so that a visit crossing midnight keeps counting up). Tests replace the source.
#pragma once

#include <cstdint>
#include <string>

struct ClockDate {
    int year = 0;     // four digits
    int month = 0;    // 1-12
    int day = 0;      // 1-31
    int weekday = 0;  // 0 Sunday .. 6 Saturday
};

// Seconds since midnight of today, with hundredths (0 <= value < 86400).
double ClockTimeOfDay();
// Seconds since midnight of the start-up day (86,400 more for each midnight passed).
double ClockSecondsSinceStartDay();
// Whole seconds since midnight of the start-up day.
int64_t ClockWholeSeconds();
// Whole minutes since midnight of the start-up day.
int64_t ClockWholeMinutes();
// Today's date.
ClockDate ClockToday();
// Time of day as "hh:mm:ss" (24-hour clock).
std::string ClockTimeText();
// Today as "mm-dd-yyyy".
std::string ClockDateText();

// The kernel's coarse monotonic clock in nanoseconds: it moves once a tick (a few milliseconds
// of real time, whatever the door's clock says) and is cheap to read; for checks made at most
// once a tick and for paces of milliseconds.
int64_t ClockCoarseTick();

// Fixes the start-up day to today (called once at start; the first clock read also does it).
void ClockMarkStartDay();

// Test clock: from now on the clock reads the given local wall time, given as seconds since
// midnight of the day `dayIndex` days after 2026-01-05 (a Monday), and only moves when
// advanced. While it is installed, waits advance it instead of sleeping (see platform/wait.h).
void ClockUseTestTime(int dayIndex, double secondsOfDay);
// Moves the test clock forward.
void ClockAdvance(double seconds);
// Back to the system clock.
void ClockUseSystemTime();
// True while the test clock is installed.
bool ClockIsTest();

// A local wall time (as stored in a file, no zone) as RFC 3339 with the local offset of that
// moment, "2026-12-20T14:05:09+01:00"; the offset is the system's time zone rule, test clock or
// not.
std::string ClockLocalRfc3339(int year, int month, int day, int hour, int minute, int second);
// Now in UTC as RFC 3339, "2026-12-20T13:05:09Z".
std::string ClockNowRfc3339();
