// CALLINFO.BBS written back: the caller's values on lines 1-28, each in its own line end, and
// line 11 and every line from 29 on as the file had them.
#include "setup/dropfiles/drop_file_lines.h"
#include "setup/dropfiles/drop_file_rewrite.h"
#include "state/door_state.h"

// The order of the appends alone decides which line a value lands on, so one added or dropped
// shifts every line after it.
std::string RewriteCallInfo(std::string_view old, int minutesLeft) {
    DropFileLines file(old);
    // The speed code goes back from the old file; it is not worked out from door.baudRate.
    double speedCode = file.Number(2);
    file.Line(29);

    std::string out;
    out += TextLine(door.userName);
    out += NumberLine(speedCode);
    out += FieldLine(door.city);
    out += NumberLine(door.securityLevel);
    out += NumberLine(minutesLeft);
    out += TextLine(door.graphicsMode == 1 ? "COLOR" : "MONO");
    out += FieldLine(door.password);
    out += NumberLine(door.userRecordNumber);
    out += NumberLine(door.callInfo9);
    out += FieldLine(door.callInfo10);
    out += TextLine(file.Line(11));
    out += FieldLine(door.conferences, file.Text(12));
    out += NumberLine(door.callInfo13);
    out += NumberLine(door.callInfo14);
    out += NumberLine(door.byteLimit);
    out += NumberLine(door.downloadBytes);
    out += FieldLine(door.homePhone);
    out += FieldLine(door.lastDateOn);
    // Only "N" makes a novice; an empty flag is written as EXPERT.
    out += TextLine(door.expertFlag.View() == "N" ? "NOVICE" : "EXPERT");
    out += FieldLine(door.defaultProtocol);
    out += FieldLine(door.callInfo21);
    out += NumberLine(door.timesOn);
    out += NumberLine(door.pageLength);
    out += NumberLine(door.callInfo24);
    out += NumberLine(door.uploadCount);
    out += NumberLine(door.downloadCount);
    out += TextLine(" " + std::to_string(static_cast<int>(door.dataBits)));
    // A baud rate of 1 marks a local visit, as LocalLogin sets it.
    out += TextLine(door.baudRate != 1 ? "REMOTE" : "LOCAL");
    std::string written = WithLineEndsOf(out, old);
    // The 28 must match the number of lines built above, or an old line is repeated or lost. The
    // tail joins after the line ends are set, so its bytes stay untouched.
    written += BytesAfterLine(old, 28);
    return written;
}
