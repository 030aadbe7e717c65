// TRIBBS.SYS of TriBBS: 19 values, one per line; later lines are not read. The file is never
// written back, so the caller's password is not read either.
//
//  1 user record number (used)     8 phone number (used)           14 port (DTE) rate (used)
//  2 name (used)                   9 city (used)                   15 RTS/CTS flow control Y/N
//  3 password                     10 birth date                    16 error-correcting Y/N
//  4 security level (used)        11 node number (used)            17 BBS name
//  5 expert Y/N (used)            12 port number, 0 local (used)   18 sysop name
//  6 ANSI Y/N (used)              13 caller's rate, 0 local (used) 19 alias (name when 2 is empty)
//  7 minutes left (used)
#include "setup/dropfiles/drop_file_parse.h"
#include "state/door_state.h"

void ParseTriBbs(std::string_view bytes) {
    const DropFileLines file = LinesOfFile(bytes, 19);

    door.userRecordNumber = static_cast<Number>(file.Number(1));
    door.userName = CallerName(file, 2, 19);
    door.securityLevel = file.Int32(4);
    door.expertFlag = YesValue(file, 5) ? "Y" : "N";
    door.graphicsMode = YesValue(file, 6) ? 1 : 0;
    door.minutesAllowed = static_cast<Number>(file.Number(7));
    door.homePhone = file.Text(8);
    door.city = file.LineText(9);
    door.nodeNumber = NodeNumber(file, 11);
    const double port = file.Number(12);
    const double rate = file.Number(13);
    const double portRate = file.Number(14);

    EndNewerFormat(rate == 0 || port == 0, port, portRate > 0 ? portRate : rate);
}
