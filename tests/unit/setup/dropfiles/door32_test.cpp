// DOOR32.SYS read into the door record: local, serial and telnet callers, files with LF line
// ends, short and damaged files, and the write-back that leaves the file alone.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "drop_file_fixture.h"
#include "setup/dropfiles/drop_file_parse.h"
#include "setup/dropfiles/drop_file_write.h"
#include "state/door_state.h"

namespace {

struct Door32Case {
    std::string fixture;
    int32_t baudRate;
    int comPort;
    std::string device;
    int graphicsMode;
    std::string userName, firstName, lastName;
    int32_t securityLevel;
    int minutesAllowed;
    int nodeNumber;
    int userRecordNumber;
};

TEST(ReadDoor32, CallerAndLinePerFile) {
    unsetenv("TOLVANES_COM1");
    const Door32Case cases[] = {
        {"door32_local.sys", 1, 0, "", 1, "Sysop Person", "Sysop", "Person", 255, 90, 1, 1},
        {"door32_serial.sys", 19200, 1, "fd:7", 0, "MARY ANN JONES", "MARY", "ANN JONES", 50, 30, 2,
         12},
        // LF line ends, emulation 4 (MaxGfx) is ANSI to the door.
        {"door32_telnet.sys", 115200, 1, "fd:5", 1, "JOHN SMITH", "JOHN", "SMITH", 100, 45, 4, 233},
        // A socket has no rate; one the driver takes stands in for 0.
        {"door32_telnet_no_rate.sys", 38400, 1, "fd:5", 1, "SINGLE", "SINGLE", "", 20, 15, 1, 9},
    };
    for (const Door32Case& c : cases) {
        SCOPED_TRACE(c.fixture);
        ResetDoorState();
        ParseDoor32(DropFixture(c.fixture));
        EXPECT_EQ(door.baudRate, c.baudRate);
        EXPECT_EQ(door.comPort, c.comPort);
        EXPECT_EQ(Door32LineDevice(), c.device);
        EXPECT_EQ(door.graphicsMode, c.graphicsMode);
        EXPECT_EQ(door.userName, c.userName);
        EXPECT_EQ(door.firstName, c.firstName);
        EXPECT_EQ(door.lastName, c.lastName);
        EXPECT_EQ(door.securityLevel, c.securityLevel);
        EXPECT_EQ(door.minutesAllowed, c.minutesAllowed);
        EXPECT_EQ(door.nodeNumber, c.nodeNumber);
        EXPECT_EQ(door.userRecordNumber, c.userRecordNumber);
        EXPECT_EQ(door.dataBits, 8);
        EXPECT_EQ(door.pageBell, kFlagOff);
    }
}

TEST(ReadDoor32, ShortAndDamagedFilesNameThePlace) {
    unsetenv("TOLVANES_COM1");
    const std::pair<std::string, std::string> cases[] = {
        {"door32_short.sys", "it ends before line 11"},
        {"door32_bad_type.sys", "the number on line 1 is out of range"},
        {"door32_bad_handle.sys", "line 2 is not a number"},
    };
    for (const auto& [fixture, reason] : cases) {
        SCOPED_TRACE(fixture);
        ResetDoorState();
        try {
            ParseDoor32(DropFixture(fixture));
            ADD_FAILURE() << "read without complaint";
        } catch (const DropFileDamage& damage) {
            EXPECT_EQ(damage.reason, reason);
        }
    }
    EXPECT_EQ(DamagedDropFileMessage("/bbs/node1/door32.sys", "it ends before line 11"),
              "Drop file ( /bbs/node1/door32.sys ) is damaged: it ends before line 11!");
}

TEST(ReadDoor32, HandleIsNotReadWhenTheSysopNamesPortOne) {
    const std::string bytes =
        DropFixtureAt(std::string(TOLVANES_FIXTURES) + "/linux_boards/door32.sys");
    unsetenv("TOLVANES_COM1");
    ResetDoorState();
    EXPECT_THROW(ParseDoor32(bytes), DropFileDamage);  // -1 is no descriptor
    for (const char* line : {"stdio", "/dev/ttyS0"}) {
        setenv("TOLVANES_COM1", line, 1);
        ResetDoorState();
        ParseDoor32(bytes);
        EXPECT_EQ(door.baudRate, 57600);
        EXPECT_EQ(door.comPort, 1);
        EXPECT_EQ(Door32LineDevice(), "");
        EXPECT_EQ(door.userName, "Ann Walker");
    }
    setenv("TOLVANES_COM1", "stdio", 1);
    ResetDoorState();
    ParseDoor32(DropFixture("door32_bad_handle.sys"));  // not even a number: not read
    EXPECT_EQ(door.comPort, 1);
    unsetenv("TOLVANES_COM1");
}

// Synchronet's files as it writes them: over its socket (comm type 2, handle 13) and over
// standard I/O (comm type 0, handle -1), with and without TOLVANES_COM1 naming the line.
TEST(ReadDoor32, TheSysopsLineWinsOverTheCommTypeAndHandleMinusOneIsStandardIo) {
    const std::string dir = std::string(TOLVANES_FIXTURES) + "/boards/synchronet/";
    const std::string stdio = DropFixtureAt(dir + "DOOR32.SYS.stdio");
    unsetenv("TOLVANES_COM1");
    ResetDoorState();
    ParseDoor32(DropFixtureAt(dir + "DOOR32.SYS"));
    EXPECT_EQ(door.comPort, 1);
    EXPECT_EQ(door.baudRate, 38400);
    EXPECT_EQ(Door32LineDevice(), "fd:13");
    EXPECT_EQ(door.nodeNumber, 1);
    EXPECT_EQ(door.userName, "Mary Jones");

    ResetDoorState();
    ParseDoor32(stdio);  // no line named: a remote visit on standard input and output
    EXPECT_EQ(door.baudRate, 38400);
    EXPECT_EQ(door.comPort, 1);
    EXPECT_EQ(Door32LineDevice(), "stdio");
    const std::string advice =
        "A handle of -1 is the door's standard input and output: set TOLVANES_COM1=stdio!";

    setenv("TOLVANES_COM1", "stdio", 1);
    ResetDoorState();
    ParseDoor32(stdio);
    EXPECT_EQ(door.comPort, 1);
    EXPECT_EQ(door.baudRate, 38400);
    EXPECT_EQ(Door32LineDevice(), "");
    unsetenv("TOLVANES_COM1");

    // A remote comm type with handle -1 and no line named: damaged, with the same advice.
    std::string remote = stdio;
    remote[0] = '2';
    ResetDoorState();
    try {
        ParseDoor32(remote);
        ADD_FAILURE() << "read without complaint";
    } catch (const DropFileDamage& damage) {
        EXPECT_EQ(damage.reason, "the number on line 2 is out of range");
        EXPECT_EQ(damage.advice, advice);
    }
}

// Comm type 0 with a handle the door holds as a socket or terminal is a remote visit on it (WWIV
// writes 0 and its socket's handle); a handle that is closed or a plain file stays local, and so
// do standard input, output and error.
TEST(ReadDoor32, CommTypeZeroWithAnOpenLineIsARemoteVisitOnIt) {
    unsetenv("TOLVANES_COM1");
    int pair[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    const int file = open("/dev/null", O_RDONLY);
    const int closed = dup(file);
    close(closed);
    const std::string wwiv =
        DropFixtureAt(std::string(TOLVANES_FIXTURES) + "/boards/wwiv/door32.sys");
    ASSERT_EQ(wwiv.substr(0, 4), "0\n6\n");
    struct Case {
        int handle;
        int comPort;
        std::string device;
    } cases[] = {
        {pair[0], 1, "fd:" + std::to_string(pair[0])}, {file, 0, ""}, {closed, 0, ""}, {0, 0, ""}};
    for (const Case& c : cases) {
        ResetDoorState();
        ParseDoor32("0\n" + std::to_string(c.handle) + wwiv.substr(3));
        EXPECT_EQ(door.comPort, c.comPort) << c.handle;
        EXPECT_EQ(door.baudRate, c.comPort == 0 ? 1 : 38400) << c.handle;
        EXPECT_EQ(Door32LineDevice(), c.device) << c.handle;
        EXPECT_EQ(door.userName, "Sam Sysop");
        EXPECT_EQ(door.nodeNumber, 2);
    }
    close(pair[0]);
    close(pair[1]);
    close(file);
}

TEST(ReadDoor32, WriteBackLeavesTheFileAsTheBoardWroteIt) {
    std::string path = ::testing::TempDir() + "door32_writeback.sys";
    std::string bytes = DropFixture("door32_telnet.sys");
    {
        std::ofstream out(path, std::ios::binary);
        out << bytes;
    }
    ResetDoorState();
    ParseDoor32(bytes);
    door.dropFileKind = DropFileKind::Door32;
    door.dropFilePath = path;
    door.timeAdjustment = 5;
    door.sysopNext = kFlagOn;
    WriteDropFileBack();
    EXPECT_EQ(DropFixtureAt(path), bytes);
    std::remove(path.c_str());
}

}  // namespace
