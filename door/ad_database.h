// The ad database TOLVANES.DAT: one record per saved ad, lines ended by CR LF.
#pragma once

#include <cstdint>
#include <string>

constexpr const char* kAdDatabase = "TOLVANES.DAT";

// The record of an ad: an empty line, a rule of 70 "=", the DATE/TIME/FROM line, a rule, the
// ad's lines up to the first empty one (at most ten), a rule.
std::string BuildAdRecord(const std::string& date, const std::string& time,
                          const std::string& name);
// The time of day as hh:mm:ss, rounded to the nearest second.
std::string RecordTimeText();
// The length of a consistent snapshot of the database, to read or copy without holding the
// lock; when none can be had, the caller is told (light red, after a cleared screen when asked,
// then a five-second pause) and false.
bool AdDatabaseSnapshot(uintmax_t& length, bool clearFirst);
