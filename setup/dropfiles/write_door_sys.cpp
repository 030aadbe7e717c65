// DOOR.SYS written back: the port, speed and locked-speed lines as the file had them, then the
// caller's values, 31 lines each in its own line end; the lines after the 31st (the 52-line
// form's birth date, folders, alias ...) exactly as they were.
#include "setup/dropfiles/drop_file_lines.h"
#include "setup/dropfiles/drop_file_rewrite.h"
#include "state/door_state.h"

namespace {

std::string YesNoLine(int flag) {
    return TextLine(flag == kFlagOn ? "Y" : "N");
}

// "GR" for an ANSI caller, else "7E" for seven data bits and "NG" otherwise.
std::string GraphicsText() {
    if (door.graphicsMode == 1) return "GR";
    return door.dataBits == 7 ? "7E" : "NG";
}

}  // namespace

std::string RewriteDoorSys(std::string_view old, int minutesLeft) {
    DropFileLines file(old);
    std::string port = file.Text(1);
    double speed = file.Number(2);
    door.dataBits = static_cast<Number>(file.Number(3));
    file.Text(4);
    std::string locked = file.Text(5);
    std::string conferencesRead = file.lines.size() >= 23 ? file.Text(23) : "";

    std::string out;
    out += TextLine(port);
    out += NumberLine(speed);
    out += NumberLine(door.dataBits);
    out += NumberLine(door.nodeNumber);
    out += TextLine(locked);
    out += YesNoLine(door.screenDisplay);
    out += YesNoLine(door.printerOn);
    out += YesNoLine(door.pageBell);
    out += YesNoLine(door.callerAlarm);
    out += TextLine(door.userName);
    out += FieldLine(door.city);
    out += FieldLine(door.homePhone);
    out += FieldLine(door.dataPhone);
    out += FieldLine(door.password);
    out += NumberLine(door.securityLevel);
    out += NumberLine(door.timesOn);
    out += FieldLine(door.lastDateOn);
    out += NumberLine(static_cast<long long>(minutesLeft) * 60);
    out += NumberLine(minutesLeft);
    out += TextLine(GraphicsText());
    out += NumberLine(door.pageLength);
    out += FieldLine(door.expertFlag);
    out += FieldLine(door.conferences, conferencesRead);
    out += NumberLine(door.conferenceNumber);
    out += FieldLine(door.doorSysExpiry);
    out += NumberLine(door.userRecordNumber);
    out += FieldLine(door.defaultProtocol);
    out += NumberLine(door.uploadCount);
    out += NumberLine(door.downloadCount);
    out += NumberLine(door.downloadBytes);
    out += NumberLine(door.byteLimit);
    std::string written = WithLineEndsOf(out, old);
    written += BytesAfterLine(old, 31);
    return written;
}
