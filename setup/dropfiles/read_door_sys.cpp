// DOOR.SYS: 31 values, one per line; later lines are not read.
#include "setup/dropfiles/drop_file_parse.h"
#include "state/door_state.h"

namespace {

// Only an exact capital Y turns a flag on; a lowercase y, an empty line or any other text gives
// kFlagOff.
int16_t YesFlag(const DropFileLines& file, int n) {
    return file.Text(n) == "Y" ? kFlagOn : kFlagOff;
}

}  // namespace

void ParseDoorSys(std::string_view bytes) {
    const DropFileLines file = LinesOfFile(bytes, 31);

    std::string port = file.Text(1);
    double speed = file.Number(2);
    door.dataBits = file.Int16(3);
    door.nodeNumber = NodeNumber(file, 4);
    std::string locked = file.Text(5);
    door.screenDisplay = YesFlag(file, 6);
    door.printerOn = YesFlag(file, 7);
    door.pageBell = YesFlag(file, 8);
    door.callerAlarm = YesFlag(file, 9);
    door.userName = file.Text(10);
    door.city = file.LineText(11);
    door.homePhone = file.Text(12);
    door.dataPhone = file.Text(13);
    door.password = TextValue(file.Line(14));  // never shown; written back as it was
    door.securityLevel = file.Int32(15);
    door.timesOn = file.Int16(16);
    door.lastDateOn = file.Text(17);
    door.minutesAllowed = static_cast<Number>(file.Number(19));
    door.graphicsMode = file.Text(20) == "GR" ? 1 : 0;
    door.pageLength = file.Int16(21);
    door.expertFlag = file.Text(22);
    door.conferences = file.Text(23);
    door.conferenceNumber = file.Int16(24);
    door.doorSysExpiry = file.Text(25);
    door.userRecordNumber = static_cast<Number>(file.Number(26));
    door.defaultProtocol = file.Text(27);
    door.uploadCount = file.Int16(28);
    door.downloadCount = file.Int16(29);
    door.downloadBytes = file.Number(30);
    door.byteLimit = file.Number(31);

    // Line 5 is "Y" for a locked port (then 19200) or, as most boards write it, the locked rate
    // itself.
    int32_t rate = static_cast<int32_t>(RoundedWithin(speed, 0, INT32_MAX));
    double lockedRate = 0;
    if (locked == "Y")
        rate = 19200;
    else if (NumberValue(locked, lockedRate) && lockedRate > 0)
        rate = static_cast<int32_t>(RoundedWithin(lockedRate, 0, INT32_MAX));
    // Index 3 is the character after "COM", so "COM2:" gives port 2.
    EndOlderFormat(port.starts_with("COM0"), DigitsAt(port, 3), rate);
}
