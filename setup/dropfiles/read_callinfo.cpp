// CALLINFO.BBS: 29 values, one per line; later lines are kept only by the write-back.
#include "setup/dropfiles/drop_file_parse.h"
#include "state/door_state.h"

namespace {

// Port speed of a CALLINFO.BBS speed code: 0-6 a rate (6 is 38400 as Synchronet writes it), 7
// "another rate", which the file does not give; 0 for a code it does not know.
int32_t SpeedOfCode(long long code) {
    constexpr int32_t speeds[] = {2400, 300, 1200, 9600, 19200, 38400, 38400, kRateNotGiven};
    return code >= 0 && code < 8 ? speeds[code] : 0;
}

}  // namespace

void ParseCallInfo(std::string_view bytes) {
    const DropFileLines file = LinesOfFile(bytes, 29);

    door.dataBits = 8;
    door.userName = file.Text(1);
    int32_t speed = SpeedOfCode(file.Whole(2, INT32_MIN, INT32_MAX));
    door.city = file.LineText(3);
    door.securityLevel = file.Int32(4);
    door.minutesAllowed = static_cast<Number>(file.Number(5));
    door.graphicsMode = file.Text(6) == "COLOR" ? 1 : 0;
    door.password = TextValue(file.Line(7));  // never shown; written back as it was
    door.userRecordNumber = static_cast<Number>(file.Number(8));
    door.callInfo9 = file.Int16(9);
    door.callInfo10 = file.Text(10);
    door.conferences = file.Text(12);
    door.callInfo13 = file.Int16(13);
    door.callInfo14 = file.Number(14);
    door.byteLimit = file.Number(15);
    door.downloadBytes = file.Number(16);
    door.homePhone = file.Text(17);
    door.lastDateOn = file.Text(18);
    door.expertFlag = file.Text(19) == "NOVICE" ? "N" : "Y";
    door.defaultProtocol = file.Text(20);
    door.callInfo21 = file.Text(21);
    door.timesOn = file.Int16(22);
    door.pageLength = file.Int16(23);
    door.callInfo24 = file.Int16(24);
    door.uploadCount = file.Int16(25);
    door.downloadCount = file.Int16(26);
    door.dataBits = file.Text(27) == "7" ? 7 : 8;
    bool local = file.Text(28) == "LOCAL";
    const int port = TrailingDigits(file.Text(29));

    EndOlderFormat(local, port, speed);
    door.pageBell = kFlagOff;
    door.callerAlarm = kFlagOff;
    door.nodeNumber = 1;
}
