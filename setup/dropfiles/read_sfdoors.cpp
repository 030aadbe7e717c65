// SFDOORS.DAT of SpitFire: 32 values, one per line; later lines are not read. The file is never
// written back, so the caller's password is not read either.
//
//  1 user number (used)               17 sysop next TRUE/FALSE (used)
//  2 full name (used)                 18 started from a front end
//  3 password                         19 software flow control
//  4 first name                       20 port (DTE) rate, 0 when not locked (used)
//  5 caller's rate, 0 local (used)    21 error-correcting connection
//  6 port number, 0 local (used)      22 conference last in (used)
//  7 minutes left (used)              23 file area last in
//  8 time of day, seconds             24 node number (used)
//  9 the board's folder               25 downloads allowed a day
// 10 ANSI TRUE/FALSE (used)           26 downloads today
// 11 security level (used)            27 download bytes allowed a day
// 12 files uploaded (used)            28 kilobytes downloaded today
// 13 files downloaded (used)          29 kilobytes uploaded
// 14 minutes allowed a day            30 kilobytes downloaded
// 15 log-on time, seconds of day      31 phone number (used)
// 16 extra minutes                    32 city (used)
#include "setup/dropfiles/drop_file_parse.h"
#include "state/door_state.h"

void ParseSfDoors(std::string_view bytes) {
    const DropFileLines file = LinesOfFile(bytes, 32);

    door.userRecordNumber = static_cast<Number>(file.Number(1));
    door.userName = CallerName(file, 2, 2);
    const double rate = file.Number(5);
    const double port = file.Number(6);
    door.minutesAllowed = static_cast<Number>(file.Number(7));
    door.graphicsMode = YesValue(file, 10) ? 1 : 0;
    door.securityLevel = file.Int32(11);
    door.uploadCount = file.Int16(12);
    door.downloadCount = file.Int16(13);
    door.sysopNext = YesValue(file, 17) ? kFlagOn : kFlagOff;
    const double portRate = file.Number(20);
    door.conferenceNumber = file.Int16(22);
    door.nodeNumber = NodeNumber(file, 24);
    door.homePhone = file.Text(31);
    door.city = file.LineText(32);

    // The port runs at its locked rate where the board gives one, as DOOR.SYS's line 5.
    EndNewerFormat(rate == 0 || port == 0, port, portRate > 0 ? portRate : rate);
}
