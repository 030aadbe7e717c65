// The readers and the write-back on real files: the missing-file and damaged-file stops, the
// caller's clock, the port opened for a remote caller, and the drop file replaced in place.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "device/serial.h"
#include "device/serial_pty.h"
#include "drop_file_fixture.h"
#include "platform/clock.h"
#include "platform/files/file_replace.h"
#include "setup/drop_file_caller.h"
#include "setup/dropfiles/drop_file_lines.h"
#include "setup/dropfiles/drop_file_parse.h"
#include "setup/dropfiles/drop_file_write.h"
#include "state/door_state.h"

namespace {

namespace fs = std::filesystem;

// Runs the drop-file readers and the write-back against real files in a temporary directory. A
// test puts a file in place and points the shared door state at it, calls ReadDropFile, changes
// door or moves the test clock on, then calls WriteDropFileBack and compares the file with what is
// expected. For a remote caller the read opens the port, so the PtyPair standing in for it has to
// exist first. Inputs that stop the program are run as death tests in a child process.
class DropFileOpen : public ::testing::Test {
protected:
    void SetUp() override {
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        // SetUp also runs in the child process of a death test. With the process id in the name,
        // the child's remove_all clears a directory of its own and not the one its parent is
        // using.
        dir = fs::temp_directory_path() / ("tv_dropopen_" + std::to_string(getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        ResetDoorState();
        door.sysopFirstName = "ANNA";
        door.sysopLastName = "KEEPER";
        // 37815 seconds after midnight is minute 630 of the day with 15 seconds over. The expected
        // times count whole minutes from 630.
        ClockUseTestTime(0, 10 * 3600 + 30 * 60 + 15);  // 10:30:15
    }
    void TearDown() override {
        ClockUseSystemTime();
        ReleasePorts({1, 2});
        fs::remove_all(dir);
    }
    // Copies a fixture into the test directory as the drop file.
    void UseDropFile(const std::string& fixture, const std::string& name, DropFileKind kind) {
        // WriteDropFileBack takes no arguments, so path and kind must be in door before it is
        // called. ReadDropFile is given its kind separately, and a test has to keep the two in
        // step.
        door.dropFilePath = (dir / name).string();
        door.dropFileKind = kind;
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before a reader opens the file.
        std::ofstream(door.dropFilePath, std::ios::binary) << DropFixture(fixture);
    }
    std::string DropFileNow() {
        std::string bytes;
        EXPECT_TRUE(ReadWholeFile(door.dropFilePath, bytes));
        return bytes;
    }
    fs::path dir;
};

// Death tests run the case again in a new process, with its own directory: the messages are
// matched on the file name.
TEST_F(DropFileOpen, MissingDropFileEndsTheProgramNamingIt) {
    door.dropFilePath = (dir / "DOOR.SYS").string();
    EXPECT_EXIT(ReadDropFile(DropFileKind::DoorSys, "", ""), ::testing::ExitedWithCode(1),
                "Could not find \\( /.*/DOOR.SYS \\)!");
}

TEST_F(DropFileOpen, DamagedDropFileEndsTheProgramAndIsNotRewritten) {
    UseDropFile("door_bad_number.sys", "DOOR.SYS", DropFileKind::DoorSys);
    // The child runs the test body from its start up to this point, so the UseDropFile above also
    // puts the file into the child's directory.
    EXPECT_EXIT(ReadDropFile(DropFileKind::DoorSys, "", ""), ::testing::ExitedWithCode(1),
                "Drop file \\( /.*/DOOR.SYS \\) is damaged: line 15 is not a number!");
    UseDropFile("pcb14_short.sys", "PCBOARD.SYS", DropFileKind::Pcb14);
    EXPECT_EXIT(ReadDropFile(DropFileKind::Pcb14, "", ""), ::testing::ExitedWithCode(1),
                "fewer than 128");
    EXPECT_EQ(DropFileNow(), DropFixture("pcb14_short.sys"));
}

TEST_F(DropFileOpen, LocalCallerGetsTheClockAndNoPort) {
    UseDropFile("door_local_lf.sys", "DOOR.SYS", DropFileKind::DoorSys);
    ReadDropFile(DropFileKind::DoorSys, "", "");
    EXPECT_EQ(door.baudRate, 1);
    EXPECT_EQ(door.comPort, 0);
    EXPECT_EQ(door.sysopName, "ANNA KEEPER");
    // Start minute plus the 60 minutes allowed: 630 + 60 = 690, which is 11:30.
    EXPECT_EQ(door.logoffMinute, 630 + 60);
    EXPECT_EQ(door.minutesLeft, 60);
    EXPECT_EQ(door.doorStartTime, "10:30");
    EXPECT_EQ(door.currentForeground, 7);
    int error = 0;
    ModemStatus status;
    ComModemStatus(1, status, error);
    EXPECT_NE(error, 0);  // port 1 was never opened
}

TEST_F(DropFileOpen, LockedDoorSysOpensAt19200AndWritesItsOwnSpeedBack) {
    PtyPair pty(1);
    ASSERT_FALSE(pty.path.empty());
    UseDropFile("door_locked_y.sys", "DOOR.SYS", DropFileKind::DoorSys);
    // Replacing a file can leave it with the default permissions of a new one. The mode is set
    // here so that the check at the end can tell whether it was carried over.
    chmod(door.dropFilePath.c_str(), 0640);
    ReadDropFile(DropFileKind::DoorSys, "", "");
    int speed, parity, stop, bits, error = 0;
    ComGetLineSettings(1, speed, parity, stop, bits, error);
    EXPECT_EQ(error, 0);
    EXPECT_EQ(speed, 19200);

    ClockAdvance(15 * 60);  // 45 minutes left
    WriteDropFileBack();
    std::vector<std::string> lines = SplitDropFileLines(DropFileNow());
    // Fatal on purpose: the checks below index up to lines[18], which would run past the end of a
    // shorter vector.
    ASSERT_EQ(lines.size(), 31u);
    EXPECT_EQ(lines[1], " 2400 ");
    EXPECT_EQ(lines[18], " 45 ");
    struct stat st;
    ASSERT_EQ(stat(door.dropFilePath.c_str(), &st), 0);
    // The mask drops the file-type bits of st_mode and leaves only the permission bits to compare.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
}

// Synchronet writes code 6 for 38400 and 7 for any other rate, which the file then does not
// give: the device keeps the rate it is set to. A code no board writes stops at the port.
TEST_F(DropFileOpen, CallInfoSpeedCodesSixAndSevenAndAnUnknownOne) {
    struct Case {
        std::string code;
        int32_t baudRate;
        int speedCode;
    };
    // ComGetLineSettings reports 38400 as -384, the rate in hundreds with a minus sign, while 1200
    // comes back as it is.
    for (const Case& c : {Case{"6", 38400, -384}, Case{"7", 1200, 1200}}) {
        SCOPED_TRACE(c.code);
        ResetDoorState();
        PtyPair pty(2);
        termios t;
        ASSERT_EQ(tcgetattr(pty.slave, &t), 0);
        // A new pseudo-terminal on Linux starts at 38400, the very rate code 6 asks for. Starting
        // from 1200 shows that code 6 changes the rate and that code 7 leaves it alone.
        cfsetospeed(&t, B1200);
        cfsetispeed(&t, B1200);
        ASSERT_EQ(tcsetattr(pty.slave, TCSANOW, &t), 0);
        std::string file = DropFixture("callinfo_code6.bbs");
        // The line ends on both sides make the search match a line holding only 6, not a 6 inside
        // a longer number. The five characters replaced are CR LF 6 CR LF.
        file.replace(file.find("\r\n6\r\n"), 5, "\r\n" + c.code + "\r\n");
        door.dropFilePath = (dir / "CALLINFO.BBS").string();
        door.dropFileKind = DropFileKind::Wildcat;
        std::ofstream(door.dropFilePath, std::ios::binary) << file;
        ReadDropFile(DropFileKind::Wildcat, "", "");
        EXPECT_EQ(door.baudRate, c.baudRate);
        int speed, parity, stop, bits, error = 0;
        ComGetLineSettings(2, speed, parity, stop, bits, error);
        EXPECT_EQ(error, 0);
        EXPECT_EQ(speed, c.speedCode);
        // The write-back keeps the code as the board wrote it.
        WriteDropFileBack();
        EXPECT_EQ(SplitDropFileLines(DropFileNow())[1], " " + c.code + " ");
        // The port is let go while its pseudo-terminal still exists, and the next round can open
        // port 2 on a new pair.
        ReleasePorts({2});
    }
    PtyPair pty(2);
    std::string file = DropFixture("callinfo_code6.bbs");
    file.replace(file.find("\r\n6\r\n"), 5, "\r\n8\r\n");
    door.dropFilePath = (dir / "CALLINFO.BBS").string();
    std::ofstream(door.dropFilePath, std::ios::binary) << file;
    EXPECT_EXIT(ReadDropFile(DropFileKind::Wildcat, "", ""), ::testing::ExitedWithCode(1),
                "Error -2 opening comm port");
}

TEST_F(DropFileOpen, LocalModeTouchesNoDropFile) {
    UseDropFile("door_remote.sys", "DOOR.SYS", DropFileKind::Local);
    fs::file_time_type before = fs::last_write_time(door.dropFilePath);
    WriteDropFileBack();
    EXPECT_EQ(DropFileNow(), DropFixture("door_remote.sys"));
    // Equal bytes alone would also pass if the file had been rewritten with the same contents, so
    // the time of the last write is compared too.
    EXPECT_EQ(fs::last_write_time(door.dropFilePath), before);
}

TEST_F(DropFileOpen, RecordAndTextFormatsAreWrittenBackInPlace) {
    PtyPair com1(1), com2(2);
    UseDropFile("pcb14_remote.sys", "PCBOARD.SYS", DropFileKind::Pcb14);
    ReadDropFile(DropFileKind::Pcb14, "", "");
    EXPECT_EQ(door.baudRate, 38400);
    door.screenDisplay = 0;
    door.printerOn = -1;
    door.sysopNext = -1;
    door.exitToDos = -1;
    door.timeAdjustment = 5;
    WriteDropFileBack();
    EXPECT_EQ(DropFileNow(), DropFixture("pcb14_remote.expected"));

    // Without the reset, the flags and the 5 minutes of adjustment set for the first file would
    // carry over into the second write-back.
    ResetDoorState();
    UseDropFile("dorinfo_remote.def", "DORINFO1.DEF", DropFileKind::Rbbs);
    ReadDropFile(DropFileKind::Rbbs, "", "");
    EXPECT_EQ(door.baudRate, 19200);
    ClockAdvance(15 * 60);  // 40 of 55 minutes left
    WriteDropFileBack();
    EXPECT_EQ(DropFileNow(), DropFixture("dorinfo_remote.expected"));
}

// EXITINFO.BBS with its DORINFO1.DEF: the record written back with the chat time given, the
// DORINFO1.DEF beside it read and left alone; without DORINFO1.DEF the door stops naming it.
TEST_F(DropFileOpen, ExitInfoIsReadWithItsDorInfoAndWrittenBackAlone) {
    PtyPair com1(1);
    const std::string boards = std::string(TOLVANES_FIXTURES) + "/boards/synchronet/";
    const std::string record = DropFixtureAt(boards + "EXITINFO.BBS");
    const std::string dorInfo = DropFixtureAt(boards + "DORINFO1.DEF");
    door.dropFilePath = (dir / "exitinfo.bbs").string();
    door.dropFileKind = DropFileKind::ExitInfo;
    std::ofstream(door.dropFilePath, std::ios::binary) << record;
    // This has to come before dorinfo1.def is written below, as the child repeats the steps above
    // it and must find no such file.
    EXPECT_EXIT(ReadDropFile(DropFileKind::ExitInfo, "", ""), ::testing::ExitedWithCode(1),
                "Could not find \\( /.*/DORINFO1.DEF \\)!");
    // Written in lower case although the message above names DORINFO1.DEF: the reader has to find
    // the file in either letter case.
    std::ofstream((dir / "dorinfo1.def").string(), std::ios::binary) << dorInfo;
    ReadDropFile(DropFileKind::ExitInfo, "", "");
    EXPECT_EQ(door.userName, "MARY JONES");
    EXPECT_EQ(door.minutesAllowed, 240);
    EXPECT_EQ(door.securityLevel, 50);
    EXPECT_EQ(door.baudRate, 38400);
    door.timeAdjustment = 3;
    WriteDropFileBack();
    std::string expected = record;
    // 240 minutes allowed plus the adjustment of 3 gives 243, which still fits in one byte. Every
    // other byte of the record must come back unchanged.
    expected[kExitInfoTimeLimit] = static_cast<char>(243);
    EXPECT_EQ(DropFileNow(), expected);
    EXPECT_EQ(DropFixtureAt((dir / "dorinfo1.def").string()), dorInfo);
}

}  // namespace
