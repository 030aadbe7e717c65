// DORINFOx.DEF: 12 values, one per line; later lines are not read.
#include "setup/dropfiles/drop_file_parse.h"
#include "state/door_state.h"

void ParseDorInfo(std::string_view bytes) {
    const DropFileLines file = LinesOfFile(bytes, 12);

    door.dataBits = 8;
    door.comPort = DigitsAt(file.Line(4), 3);
    // Line 5 is "2400 BAUD,N,8,1": the speed before the first blank, the data bits eight places
    // after it. A line without a blank is the speed alone.
    const std::string& line5 = file.Line(5);
    size_t blank = line5.find(' ', line5.find_first_not_of(' '));
    double speed;
    if (!NumberValue(line5.substr(0, blank), speed))
        throw DropFileDamage{"line 5 does not start with the speed"};
    if (blank != std::string::npos && blank + 8 < line5.size()) {
        char bits = line5[blank + 8];
        if (bits >= '5' && bits <= '8') door.dataBits = bits - '0';
    }
    file.Number(6);  // written back in the number format
    door.firstName = file.LineText(7);
    door.lastName = file.LineText(8);
    door.city = file.LineText(9);
    door.graphicsMode = static_cast<Number>(file.Number(10));
    door.securityLevel = file.Int32(11);
    door.minutesAllowed = static_cast<Number>(file.Number(12));
    door.userName = door.firstName + " " + door.lastName;

    door.baudRate = static_cast<int32_t>(RoundedWithin(speed, 0, INT32_MAX));
    if (door.baudRate == 0) {
        door.baudRate = 1;
        door.comPort = 0;
    }
    door.pageBell = kFlagOff;
    door.callerAlarm = kFlagOff;
    door.nodeNumber = 1;
}
