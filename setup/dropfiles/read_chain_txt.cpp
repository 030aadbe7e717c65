// CHAIN.TXT of WWIV: 30 values, one per line; later lines are not read. The file is never
// written back: WWIV reads nothing of it after the door.
//
//  1 user number (used)          11 security level (used)     21 port number (used)
//  2 alias (name when 3 is empty) 12 sysop flag               22 BBS name
//  3 real name (used)            13 co-sysop flag             23 sysop name
//  4 call sign                   14 ANSI 1/0 (used)           24 log-on time, seconds of day
//  5 age                         15 remote 1/0 (used)         25 time used, seconds
//  6 sex                         16 seconds left (used)       26 kilobytes uploaded
//  7 gold                        17 text files folder         27 files uploaded (used)
//  8 last date on (used)         18 data folder               28 kilobytes downloaded
//  9 screen width                19 sysop log name            29 files downloaded (used)
// 10 screen lines (used)         20 rate, unread when local   30 framing such as 8N1 (used)
//
// Lines without "(used)" are not read, so that their values need not be numbers.
#include <cmath>

#include "setup/dropfiles/drop_file_parse.h"
#include "state/door_state.h"

void ParseChainTxt(std::string_view bytes) {
    const DropFileLines file = LinesOfFile(bytes, 30);

    door.userRecordNumber = static_cast<Number>(file.Number(1));
    door.userName = CallerName(file, 3, 2);
    door.lastDateOn = file.Text(8);
    door.pageLength = file.Int16(10);
    door.securityLevel = file.Int32(11);
    door.graphicsMode = file.Number(14) != 0 ? 1 : 0;
    const bool local = file.Number(15) == 0;
    door.minutesAllowed = static_cast<Number>(std::floor(file.Number(16) / 60));
    door.uploadCount = file.Int16(27);
    door.downloadCount = file.Int16(29);
    door.dataBits = file.Text(30).starts_with('7') ? 7 : 8;

    EndNewerFormat(local, local ? 0 : file.Number(21), local ? 0 : file.Number(20));
    door.nodeNumber = 1;
}
