// The ad database TOLVANES.DAT: one record per saved ad, lines ended by CR LF.
#pragma once

#include <cstdint>
#include <string>

#include "platform/files/file_lock.h"

constexpr const char* kAdDatabase = "TOLVANES.DAT";

// The record of an ad: an empty line, a rule of 70 "=", the DATE/TIME/FROM line, a rule, the
// ad's lines up to the first empty one (at most ten), a rule.
std::string BuildAdRecord(const std::string& date, const std::string& time,
                          const std::string& name);
// The time of day as hh:mm:ss, rounded to the nearest second.
std::string RecordTimeText();
// A consistent snapshot of the database, to read or copy from its descriptor without holding
// the lock; when none can be had (a database that is not a regular file among the reasons), the
// caller is told (light red, after a cleared screen when asked, then a five-second pause) and
// false.
bool AdDatabaseSnapshot(FileSnapshot& snapshot, bool clearFirst);
// Without MULTINODE: true when the database is a file that can be read; otherwise the caller is
// told as for a snapshot, and false.
bool AdDatabaseReadable(bool clearFirst);
