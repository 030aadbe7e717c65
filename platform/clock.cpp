// Clock source: the system's local time, or a test clock that moves only when advanced.
#include "platform/clock.h"

#include <time.h>

#include <cmath>
#include <cstdio>

namespace {

// Supplies the program's time of day, date and elapsed counts from one pair of values, a day
// number and the seconds into that day. Now builds that pair from either the system's local time
// or the test clock, and the civil-date helpers convert between day numbers and calendar dates.
// Elapsed counts are measured from the start-up day held in the shared source record; switching
// the source drops that day, and the next elapsed read or explicit mark fixes it again. The coarse
// tick and the two RFC 3339 functions bypass Now, so the test clock does not affect them.
struct ClockSource {
    bool test = false;
    double testEpoch = 0;  // test time: seconds since the test epoch day's midnight
    bool startFixed = false;
    int64_t startDay = 0;  // day number of the start-up day
};

ClockSource source;

// Days since 1970-01-01 of a civil date (proleptic Gregorian).
int64_t DaysFromCivil(int y, int m, int d) {
    // January and February count as the end of the previous year, which puts a leap day last in
    // its year.
    y -= m <= 2;
    // Subtracting 399 first makes the truncating division round down for negative years.
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    // Days since 1 March: 5 January gives (153 * 10 + 2) / 5 + 5 - 1 = 310.
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

// Civil date of a day number since 1970-01-01.
ClockDate CivilFromDays(int64_t z) {
    ClockDate date;
    int64_t days = z;
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    // The corrections take out leap days before dividing: doe 1460 gives 1459 / 365 = 3, the leap
    // day closing year 3, where a plain division would give 4.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    date.day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    date.month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    // Needs the month worked out above, since January and February belong to the next calendar
    // year.
    date.year = static_cast<int>(yoe + era * 400 + (date.month <= 2));
    // Adding 7 keeps days before 1970 in range: day -1 gives (-1 + 7 + 4) % 7 = 3, a Wednesday.
    date.weekday = static_cast<int>(((days % 7) + 7 + 4) % 7);  // 1970-01-01 was a Thursday
    return date;
}

const int64_t kTestEpochDay = DaysFromCivil(2026, 1, 5);

// The current local time as a day number and seconds into that day.
void Now(int64_t& dayNumber, double& secondsOfDay) {
    if (source.test) {
        // A test time of 90000 splits into day 1 and 3600 seconds; floor keeps the seconds
        // non-negative even for a time before the epoch day.
        double whole = std::floor(source.testEpoch / 86400.0);
        dayNumber = kTestEpochDay + static_cast<int64_t>(whole);
        secondsOfDay = source.testEpoch - whole * 86400.0;
        return;
    }
    struct timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    // The local time of a whole second is worked out once: text streams through the clock
    // once a line.
    static time_t lastSecond = -1;
    static int64_t lastDay = 0;
    static double lastWhole = 0;
    if (ts.tv_sec != lastSecond) {
        struct tm local;
        time_t seconds = ts.tv_sec;
        localtime_r(&seconds, &local);
        lastDay = DaysFromCivil(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
        lastWhole = local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec;
        lastSecond = ts.tv_sec;
    }
    dayNumber = lastDay;
    // Hundredths are cut off, not rounded, so a reading cannot spill into the next second; they
    // are taken afresh even when the whole second comes from the cache.
    secondsOfDay = lastWhole + std::floor(ts.tv_nsec / 1e7) / 100.0;
}

}  // namespace

void ClockMarkStartDay() {
    int64_t day;
    double seconds;
    Now(day, seconds);
    source.startDay = day;
    source.startFixed = true;
}

double ClockTimeOfDay() {
    int64_t day;
    double seconds;
    Now(day, seconds);
    return seconds;
}

double ClockSecondsSinceStartDay() {
    int64_t day;
    double seconds;
    Now(day, seconds);
    if (!source.startFixed) {
        source.startDay = day;
        source.startFixed = true;
    }
    // With a start-up day of yesterday, 00:01 today reads as 86400 + 60 = 86460.
    return static_cast<double>(day - source.startDay) * 86400.0 + seconds;
}

int64_t ClockWholeSeconds() {
    return static_cast<int64_t>(std::floor(ClockSecondsSinceStartDay()));
}

int64_t ClockWholeMinutes() {
    return ClockWholeSeconds() / 60;
}

ClockDate ClockToday() {
    int64_t day;
    double seconds;
    Now(day, seconds);
    return CivilFromDays(day);
}

std::string ClockTimeText() {
    // Asked for several times a key and a line: formatted once a second.
    static int shownSecond = -1;
    static char text[16];
    int whole = static_cast<int>(ClockTimeOfDay());
    // The initial -1 matches no time of day, so the first call always formats.
    if (whole != shownSecond) {
        shownSecond = whole;
        std::snprintf(text, sizeof text, "%02d:%02d:%02d", whole / 3600, whole / 60 % 60,
                      whole % 60);
    }
    return text;
}

std::string ClockDateText() {
    ClockDate date = ClockToday();
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%02d-%02d-%04d", date.month, date.day, date.year);
    return buffer;
}

void ClockUseTestTime(int dayIndex, double secondsOfDay) {
    source.test = true;
    source.testEpoch = dayIndex * 86400.0 + secondsOfDay;
    // Elapsed time then counts from the test day, not from a day fixed under the earlier source.
    source.startFixed = false;
}

void ClockAdvance(double seconds) {
    if (source.test) source.testEpoch += seconds;
}

void ClockUseSystemTime() {
    source.test = false;
    source.startFixed = false;
}

bool ClockIsTest() {
    return source.test;
}

int64_t ClockCoarseTick() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC_COARSE, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

std::string ClockLocalRfc3339(int year, int month, int day, int hour, int minute, int second) {
    struct tm local = {};
    local.tm_year = year - 1900;
    local.tm_mon = month - 1;
    local.tm_mday = day;
    local.tm_hour = hour;
    local.tm_min = minute;
    local.tm_sec = second;
    // A negative value makes mktime decide whether daylight saving applies at that date.
    local.tm_isdst = -1;
    long offset = 0;
    const time_t when = mktime(&local);
    struct tm back;
    // If either conversion fails, the offset stays 0 and the text ends in +00:00.
    if (when != static_cast<time_t>(-1) && localtime_r(&when, &back)) offset = back.tm_gmtoff;
    char text[40];
    // The sign is printed separately, so an offset of -12600 seconds becomes 210 minutes and
    // prints as -03:30.
    const long minutes = (offset < 0 ? -offset : offset) / 60;
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d%c%02ld:%02ld", year, month, day,
                  hour, minute, second, offset < 0 ? '-' : '+', minutes / 60, minutes % 60);
    return text;
}

std::string ClockNowRfc3339() {
    struct timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    struct tm utc;
    gmtime_r(&ts.tv_sec, &utc);
    char text[40];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02dZ", utc.tm_year + 1900,
                  utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec);
    return text;
}
