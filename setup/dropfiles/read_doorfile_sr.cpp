// DOORFILE.SR of Solar Realms: 8 values, one per line; later lines are not read. The file is
// never written back.
//
//  1 name or handle (name when 8 is empty)   5 rate, 0 for a local caller (used)
//  2 ANSI 1/0 (used)                         6 port number, 0 for a local caller (used)
//  3 IBM graphics characters 1/0             7 minutes left, -1 for no limit (used)
//  4 page length (used)                      8 real name (used)
#include "setup/dropfiles/drop_file_parse.h"
#include "state/door_state.h"

namespace {

constexpr Number kNoLimitMinutes = 1440;  // the time of a caller whom the board gives no limit

}  // namespace

void ParseDoorFileSr(std::string_view bytes) {
    const DropFileLines file = LinesOfFile(bytes, 8);

    door.graphicsMode = file.Number(2) != 0 ? 1 : 0;
    door.pageLength = file.Int16(4);
    const double rate = file.Number(5);
    const double port = file.Number(6);
    const double minutes = file.Number(7);
    door.minutesAllowed = minutes < 0 ? kNoLimitMinutes : static_cast<Number>(minutes);
    door.userName = CallerName(file, 8, 1);

    EndNewerFormat(rate == 0 || port == 0, port, rate);
    door.nodeNumber = 1;
}
