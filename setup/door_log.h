// The door log: with the command-line item LOG the door appends to TOLVANES.LOG in the door
// directory, with LOG=path to that file. One line per event: the local date and time (ISO
// 8601), the node, the caller's name in brackets, the event; plain text, LF line ends, each
// line in one write so that nodes sharing the file never mix their lines. A log that cannot
// be written never stops or slows a visit: the first failure is one line on the local screen,
// later ones are silent. Passwords are never logged.
#pragma once

#include <string>
#include <string_view>

#include "platform/clock.h"

constexpr const char* kDoorLogDefault = "TOLVANES.LOG";

// Cuts the item LOG or LOG=path (up to the next space) out of the upper-cased items, and the
// same bytes out of typed, which holds the items with their letters as typed; the path keeps
// those letters. Found, it switches the log on.
void TakeLogItem(std::string& items, std::string& typed);
// Switches the log on with that file, or off with "".
void SetDoorLogPath(const std::string& path);
// Appends the line of an event (nothing while the log is off).
void DoorLog(std::string_view event);
// The start of the visit (drop-file kind, speed or local, graphics mode); the clock of the
// minutes used starts here.
void LogVisitStart();
// Stops the clock of the minutes used (the close-down begins); only the first call counts.
void MarkVisitEnd();
// The end of the visit, with the whole minutes used from its start to the mark (to now when
// none was made); once. The close-down writes it after the good-bye, so that what happened
// during the good-bye (a carrier lost) comes before it.
void LogVisitEnd();

// The line of an event as DoorLog writes it, LF included; control characters in the name or the
// event become '?', so that nothing can break a line or play on the reader's terminal.
std::string DoorLogLine(const ClockDate& date, const std::string& time, long node,
                        std::string_view name, std::string_view event);
