// The five drop-file formats read into the door record, from the fixture files.
#include <gtest/gtest.h>

#include "drop_file_fixture.h"
#include "setup/dropfiles/drop_file_parse.h"
#include "state/door_state.h"

namespace {

// What a fixture must give: the connection and the names, which differ most between files.
struct Expect {
    std::string fixture;
    int32_t baudRate;
    // Port 0 together with a baudRate of 1 is how the readers mark a local caller.
    int comPort;
    int dataBits;
    int graphicsMode;
    std::string userName;
    std::string firstName;
    std::string lastName;
};

// Looks at the door record as it stands, so the caller must have reset it and parsed the fixture
// first. The trace adds the fixture name to a failure inside a loop.
void ExpectConnectionAndNames(const Expect& e) {
    SCOPED_TRACE(e.fixture);
    EXPECT_EQ(door.baudRate, e.baudRate);
    EXPECT_EQ(door.comPort, e.comPort);
    EXPECT_EQ(door.dataBits, e.dataBits);
    EXPECT_EQ(door.graphicsMode, e.graphicsMode);
    EXPECT_EQ(door.userName, e.userName);
    EXPECT_EQ(door.firstName, e.firstName);
    EXPECT_EQ(door.lastName, e.lastName);
}

TEST(ReadDoorSys, EveryValueComesFromItsOwnLine) {
    ResetDoorState();
    ParseDoorSys(DropFixture("door_remote.sys"));
    EXPECT_EQ(door.nodeNumber, 3);
    EXPECT_EQ(door.screenDisplay, -1);
    EXPECT_EQ(door.printerOn, 0);
    EXPECT_EQ(door.pageBell, -1);
    EXPECT_EQ(door.callerAlarm, 0);
    // Text fields have a fixed width and are padded with blanks: 15 characters here and 9 blanks
    // make 24. A field that no reader filled holds NULs instead, which tells the two apart.
    EXPECT_EQ(door.city.Text(), "SPRINGFIELD, IL         ");
    EXPECT_EQ(door.homePhone.Text(), "217-555-0101 ");
    EXPECT_EQ(door.dataPhone.Text(), "217-555-0102 ");
    EXPECT_EQ(door.password.Text(), "SECRET      ");
    EXPECT_EQ(door.securityLevel, 110);
    EXPECT_EQ(door.timesOn, 42);
    EXPECT_EQ(door.lastDateOn.Text(), "12-01-26            ");
    EXPECT_EQ(door.minutesAllowed, 60);
    EXPECT_EQ(door.pageLength, 24);
    EXPECT_EQ(door.expertFlag.Text(), "N");
    EXPECT_EQ(door.conferences.Text(), "1,2,3" + std::string(45, ' '));
    EXPECT_EQ(door.conferenceNumber, 2);
    EXPECT_EQ(door.doorSysExpiry.Text(), "12-31-27  ");
    EXPECT_EQ(door.userRecordNumber, 17);
    EXPECT_EQ(door.defaultProtocol.Text(), "Z    ");
    EXPECT_EQ(door.uploadCount, 5);
    EXPECT_EQ(door.downloadCount, 12);
    EXPECT_EQ(door.downloadBytes, 123456);
    EXPECT_EQ(door.byteLimit, 2048);
    // Fields the format does not carry stay unfilled.
    EXPECT_EQ(door.lastTimeOn.Text(), std::string(5, '\0'));
    EXPECT_EQ(door.bytesLeft, 0);
}

TEST(ReadDoorSys, ConnectionAndNamesPerFile) {
    const Expect cases[] = {
        {"door_remote.sys", 2400, 1, 8, 1, "JOHN SMITH", "JOHN", "SMITH"},
        {"door_local_lf.sys", 1, 0, 8, 0, "SYSOP", "SYSOP", "SYSOP"},
        {"door_locked_y.sys", 19200, 1, 8, 1, "JOHN SMITH", "JOHN", "SMITH"},
        {"door_dte_rate.sys", 115200, 1, 8, 1, "JOHN SMITH", "JOHN", "SMITH"},
        {"door_52_lines.sys", 2400, 1, 8, 1, "JOHN SMITH", "JOHN", "SMITH"},
    };
    // The reset keeps one file's values from hiding a field the next one fails to set. The last
    // entry's record is used again after the loop, so the order of the table matters.
    for (const Expect& e : cases) {
        ResetDoorState();
        ParseDoorSys(DropFixture(e.fixture));
        ExpectConnectionAndNames(e);
    }
    // LF line ends and a quoted conference list read like the rest.
    EXPECT_EQ(door.conferences.Text().substr(0, 6), "1,2,3 ");
    ResetDoorState();
    ParseDoorSys(DropFixture("door_local_lf.sys"));
    EXPECT_EQ(door.conferences.Text().substr(0, 4), "1,2 ");
    EXPECT_EQ(door.conferenceNumber, 2);
}

TEST(ReadDoorSys, PortNumbersAboveNineAndSevenDataBits) {
    std::string file = DropFixture("door_remote.sys");
    // The new name is one character longer than the old one and moves all that follows. That does
    // no harm in a text file, where values are found by line and not by offset.
    file.replace(0, 5, "COM12:");
    // Changes the first line that holds just an 8, which is the data bits line.
    file.replace(file.find("\r\n8\r\n"), 5, "\r\n7\r\n");
    ResetDoorState();
    ParseDoorSys(file);
    EXPECT_EQ(door.comPort, 12);
    EXPECT_EQ(door.dataBits, 7);
}

TEST(ReadPcbSys14, RecordFieldsAndMode) {
    ResetDoorState();
    door.dropFileKind = DropFileKind::Pcb14;
    ParsePcbSys14(DropFixture("pcb14_remote.sys"));
    EXPECT_EQ(door.screenDisplay, -1);
    EXPECT_EQ(door.printerOn, 0);
    EXPECT_EQ(door.pageBell, -1);
    EXPECT_EQ(door.callerAlarm, 0);
    EXPECT_EQ(door.sysopNext, 0);
    EXPECT_EQ(door.exitToDos, 0);
    EXPECT_EQ(door.userRecordNumber, 1234);
    EXPECT_EQ(door.password.Text(), "SECRET      ");
    EXPECT_EQ(door.byteLimit, 512);
    EXPECT_EQ(door.minutesAllowed, 45);
    EXPECT_EQ(door.nodeNumber, 2);
    EXPECT_EQ(door.messageNumber, 98765);
    EXPECT_EQ(door.comPortName, "COM1:");
    ExpectConnectionAndNames({"pcb14_remote.sys", 38400, 1, 8, 1, "JOHN SMITH", "JOHN", "SMITH"});

    ResetDoorState();
    ParsePcbSys14(DropFixture("pcb14_local.sys"));
    // A one-word name leaves the last name empty here, while ParseDoorSys and ParseCallInfo give
    // SYSOP as both first and last name.
    ExpectConnectionAndNames({"pcb14_local.sys", 1, 0, 7, 0, "SYSOP", "SYSOP", ""});
}

TEST(ReadPcbSys14, ConnectSpeedWhenPortSpeedIsZeroAndPortZeroIsLocal) {
    std::string record = DropFixture("pcb14_remote.sys");
    // The port speed is five characters at offset 13. The blanks keep its width, because a shorter
    // text would shift the later fields of this fixed record.
    record.replace(13, 5, "0    ");
    record[8] = 'X';
    ResetDoorState();
    ParsePcbSys14(record);
    EXPECT_EQ(door.baudRate, 28800);
    EXPECT_EQ(door.exitToDos, -1);
    // The edits add up: the record still has its connect speed of 28800, but port digit 0 makes
    // the caller local and the rate 1.
    record[125] = '0';
    ResetDoorState();
    ParsePcbSys14(record);
    EXPECT_EQ(door.baudRate, 1);
    EXPECT_EQ(door.comPort, 0);
    record[125] = ' ';
    ResetDoorState();
    ParsePcbSys14(record);
    EXPECT_EQ(door.baudRate, 1);
}

TEST(ReadPcbSys14, TextFieldsPaddedWithNulsLoseTheirPadding) {
    const std::string record =
        DropFixtureAt(std::string(TOLVANES_FIXTURES) + "/linux_boards/pcboard.sys");
    ResetDoorState();
    ParsePcbSys14(record);
    ExpectConnectionAndNames({"pcboard.sys", 57600, 1, 8, 1, "ANN WALKER", "ANN", "WALKER"});
    // The four letters come back padded with blanks to 12 characters; a NUL left in the field
    // would fail this comparison.
    EXPECT_EQ(door.password.Text(), "PASS        ");
    EXPECT_EQ(door.comPortName, "COM1:");
    // A port digit padded away is a local caller, as a blank one is.
    std::string noPort = record;
    noPort[125] = '\0';
    ResetDoorState();
    ParsePcbSys14(noPort);
    // The NUL has become a blank in the port name, so no zero byte is left inside the string.
    EXPECT_EQ(door.comPortName, "COM :");
    EXPECT_EQ(door.baudRate, 1);
}

TEST(ReadPcbSys12, RecordFieldsPortFromKindAndMode) {
    ResetDoorState();
    // The parser takes the port from the kind: Pcb122 gives COM2: and Pcb121 gives COM1:. The kind
    // is set after the reset, so that the reset cannot undo it.
    door.dropFileKind = DropFileKind::Pcb122;
    ParsePcbSys12(DropFixture("pcb12_remote.sys"));
    EXPECT_EQ(door.screenDisplay, -1);
    EXPECT_EQ(door.printerOn, 0);
    EXPECT_EQ(door.pageBell, 0);
    EXPECT_EQ(door.callerAlarm, -1);
    EXPECT_EQ(door.userRecordNumber, 77);
    // 1830 / 60 is 30.5, and the half minute is not kept.
    EXPECT_EQ(door.minutesAllowed, 30);  // 1830 seconds
    EXPECT_EQ(door.nodeNumber, 0);
    EXPECT_EQ(door.comPortName, "COM2:");
    ExpectConnectionAndNames({"pcb12_remote.sys", 9600, 2, 8, 1, "MARY JONES", "MARY", "JONES"});

    ResetDoorState();
    door.dropFileKind = DropFileKind::Pcb121;
    ParsePcbSys12(DropFixture("pcb12_local.sys"));
    EXPECT_EQ(door.comPortName, "COM1:");
    ExpectConnectionAndNames({"pcb12_local.sys", 1, 0, 8, 0, "SYSOP", "SYSOP", ""});
}

TEST(ReadCallInfo, EveryValueComesFromItsOwnLine) {
    ResetDoorState();
    ParseCallInfo(DropFixture("callinfo_remote.bbs"));
    EXPECT_EQ(door.city.Text(), "PORTLAND, OR            ");
    EXPECT_EQ(door.securityLevel, 50);
    EXPECT_EQ(door.minutesAllowed, 90);
    EXPECT_EQ(door.password.Text(), "PASSWORD    ");
    EXPECT_EQ(door.userRecordNumber, 321);
    EXPECT_EQ(door.callInfo9, 4);
    EXPECT_EQ(door.callInfo10.Text(), "14:05");
    EXPECT_EQ(door.conferences.Text().substr(0, 4), "A,B ");
    EXPECT_EQ(door.callInfo13, 7);
    // 1.5 has an exact binary form, so comparing for equality is sound here.
    EXPECT_EQ(door.callInfo14, 1.5);
    EXPECT_EQ(door.byteLimit, 4096);
    EXPECT_EQ(door.downloadBytes, 65536);
    EXPECT_EQ(door.homePhone.Text(), "503-555-0199 ");
    EXPECT_EQ(door.lastDateOn.Text().substr(0, 9), "11-30-26 ");
    EXPECT_EQ(door.expertFlag.Text(), "N");
    EXPECT_EQ(door.defaultProtocol.Text(), "Z    ");
    EXPECT_EQ(door.callInfo21.Text(), "CALLINFO21");
    EXPECT_EQ(door.timesOn, 99);
    EXPECT_EQ(door.pageLength, 23);
    EXPECT_EQ(door.callInfo24, 2);
    EXPECT_EQ(door.uploadCount, 3);
    EXPECT_EQ(door.downloadCount, 4);
    EXPECT_EQ(door.pageBell, 0);
    EXPECT_EQ(door.callerAlarm, 0);
    EXPECT_EQ(door.nodeNumber, 1);
}

TEST(ReadCallInfo, ConnectionAndNamesPerFile) {
    const Expect cases[] = {
        {"callinfo_remote.bbs", 9600, 2, 8, 1, "MARY JONES", "MARY", "JONES"},
        {"callinfo_local_lf.bbs", 1, 0, 7, 1, "SYSOP", "SYSOP", "SYSOP"},
        // Speed code 6 is 38400, as Synchronet writes it.
        {"callinfo_code6.bbs", 38400, 2, 8, 1, "MARY JONES", "MARY", "JONES"},
    };
    for (const Expect& e : cases) {
        ResetDoorState();
        ParseCallInfo(DropFixture(e.fixture));
        ExpectConnectionAndNames(e);
    }
    // Reads the record left by the last entry, callinfo_code6.bbs; a new entry at the end of the
    // table would change what this checks.
    EXPECT_EQ(door.expertFlag.Text(), "N");
}

TEST(ReadDorInfo, ConnectionAndNamesPerFile) {
    // First and last name stay apart in this format, so a first name may hold a blank: MARY ANN
    // and SMITH, joined to MARY ANN SMITH for userName.
    const Expect cases[] = {
        {"dorinfo_remote.def", 19200, 2, 7, 2, "JANE DOE", "JANE", "DOE"},
        {"dorinfo_speed_only.def", 57600, 2, 8, 1, "MARY ANN SMITH", "MARY ANN", "SMITH"},
        {"dorinfo_local.def", 1, 0, 8, 2, "JANE DOE", "JANE", "DOE"},
    };
    for (const Expect& e : cases) {
        ResetDoorState();
        ParseDorInfo(DropFixture(e.fixture));
        ExpectConnectionAndNames(e);
        // The same values are expected from all three fixtures, so they are checked in the loop
        // and not listed in the table.
        EXPECT_EQ(door.securityLevel, 30);
        EXPECT_EQ(door.minutesAllowed, 55);
        EXPECT_EQ(door.pageBell, 0);
        EXPECT_EQ(door.nodeNumber, 1);
    }
    EXPECT_EQ(door.city.Text(), "AUSTIN, TX              ");
}

TEST(ReadDorInfo, SpeedLineWithLeadingBlanks) {
    std::string file = DropFixture("dorinfo_remote.def");
    // The 16 characters replaced are the whole speed line. Rate and data bits both come from it,
    // so the data bits go from 7 to 8 along with the speed.
    file.replace(file.find("19200 BAUD,E,7,1"), 16, "  2400 BAUD,N,8,1");
    ResetDoorState();
    ParseDorInfo(file);
    EXPECT_EQ(door.baudRate, 2400);
    EXPECT_EQ(door.dataBits, 8);
}

TEST(DropFileReaders, ShortOrDamagedFilesAreReportedWithTheirPlace) {
    std::string shortDorInfo = DropFixture("dorinfo_short.def");
    const std::tuple<void (*)(std::string_view), std::string, std::string> cases[] = {
        {ParseDoorSys, DropFixture("door_short.sys"), "it ends before line 31"},
        {ParseDoorSys, DropFixture("door_bad_number.sys"), "line 15 is not a number"},
        {ParseCallInfo, DropFixture("callinfo_remote.bbs").substr(0, 100),
         "it ends before line 29"},
        {ParseDorInfo, shortDorInfo, "it ends before line 12"},
        {ParseDorInfo, "A\r\nB\r\nC\r\nCOM1\r\nFAST BAUD\r\n0\r\nA\r\nB\r\nC\r\n1\r\n1\r\n1\r\n",
         "line 5 does not start with the speed"},
        {ParsePcbSys14, DropFixture("pcb14_short.sys"), "it holds 127 bytes, fewer than 128"},
        {ParsePcbSys12, "", "it holds 0 bytes, fewer than 128"},
    };
    // DamageOf resets the record before each parse and returns an empty string when nothing is
    // thrown, so a parser that accepts a damaged file fails the comparison too.
    for (const auto& [parse, bytes, reason] : cases) EXPECT_EQ(DamageOf(parse, bytes), reason);
}

}  // namespace
