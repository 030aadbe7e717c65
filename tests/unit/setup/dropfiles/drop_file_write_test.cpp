// The drop files written back after a visit, against expected files byte for byte.
#include <gtest/gtest.h>

#include "drop_file_fixture.h"
#include "setup/dropfiles/drop_file_parse.h"
#include "setup/dropfiles/drop_file_rewrite.h"
#include "state/door_state.h"

namespace {

// Shows where two files first differ, so a failure names the line or byte.
void ExpectSameBytes(const std::string& actual, const std::string& expected) {
    // Sizes are compared without stopping the test, so files of unequal length still reach the
    // byte search and report where they part.
    EXPECT_EQ(actual.size(), expected.size());
    // The search ends with the shorter file. If one text is only the start of the other, the byte
    // named is therefore the shorter length, not a differing character.
    size_t at = 0;
    while (at < actual.size() && at < expected.size() && actual[at] == expected[at]) ++at;
    EXPECT_EQ(actual, expected) << "first difference at byte " << at;
}

TEST(WriteBack, PcbFlagTexts) {
    // Both texts are two characters wide, the 0 being filled up with a blank, so a changed flag
    // goes over the old one without moving the bytes behind it.
    EXPECT_EQ(PcbFlagText(-1), "-1");
    EXPECT_EQ(PcbFlagText(0), "0 ");
}

TEST(WriteBack, PcbSys14FlagsCreditMinutesAndTheBytesAfterTheRecord) {
    std::string old = DropFixture("pcb14_remote.sys");
    // The parser and the rewriter share the global door, so it is cleared before each parse;
    // values left by an earlier test could otherwise end up in the written file.
    ResetDoorState();
    ParsePcbSys14(old);
    door.screenDisplay = 0;
    door.printerOn = -1;
    door.sysopNext = -1;
    door.exitToDos = -1;      // X wins over N
    door.timeAdjustment = 5;  // 10 credit minutes in the file become 15
    ExpectSameBytes(RewritePcbSys14(old), DropFixture("pcb14_remote.expected"));
}

TEST(WriteBack, PcbSys14PaddedWithNulsKeepsItsPadding) {
    const std::string old =
        DropFixtureAt(std::string(TOLVANES_FIXTURES) + "/linux_boards/pcboard.sys");
    ResetDoorState();
    ParsePcbSys14(old);
    door.pageBell = 0;
    // The expected text is the input itself with one flag exchanged, so all other bytes, the NUL
    // padding included, have to come back as they were read.
    std::string expected = old;
    expected.replace(4, 2, "0 ");
    ExpectSameBytes(RewritePcbSys14(old), expected);
    // A password changed during the visit is written at its full width.
    door.password = "NEWPASS";
    // The password field is 12 bytes from offset 40: the 7 letters of NEWPASS are followed by 5
    // blanks, which also cover what stood there before.
    EXPECT_EQ(RewritePcbSys14(old).substr(40, 12), "NEWPASS     ");
}

TEST(WriteBack, PcbSys12SecondsLeftAndSysopFlag) {
    std::string old = DropFixture("pcb12_remote.sys");
    ResetDoorState();
    // The kind is set after the reset and before the parse, so that both the parse and the rewrite
    // below run with it.
    door.dropFileKind = DropFileKind::Pcb121;
    ParsePcbSys12(old);
    door.sysopNext = -1;
    door.timeAdjustment = 3;
    ExpectSameBytes(RewritePcbSys12(old, 20), DropFixture("pcb12_remote.expected"));
    // Time already past counts as none.
    std::string late = RewritePcbSys12(old, -4);
    // The -4 minutes are raised to 0 before the adjustment of 3 is added, giving (0 + 3) * 60 =
    // 180 seconds. Adding first would give -60.
    EXPECT_EQ(RecordSingle(late, 76), 180.0f);
}

TEST(WriteBack, DoorSysConferenceListComesBackWhole) {
    std::string old = DropFixture("door_remote.sys");
    ResetDoorState();
    ParseDoorSys(old);
    door.printerOn = -1;
    ExpectSameBytes(RewriteDoorSys(old, 45), DropFixture("door_remote.expected"));
}

TEST(WriteBack, DoorSysOf52LinesKeepsItsLinesAfterThe31st) {
    std::string old = DropFixture("door_52_lines.sys");
    ResetDoorState();
    ParseDoorSys(old);
    std::string written = RewriteDoorSys(old, 60);
    ExpectSameBytes(written, DropFixture("door_52_lines.expected"));
    EXPECT_EQ(SplitDropFileLines(written).size(), 52u);
}

TEST(WriteBack, DoorSysKeepsTheSpeedAsReadWhenThePortRanFaster) {
    struct Case {
        std::string fixture;
        int32_t portSpeed;
        std::string line2, line5;
    };
    const Case cases[] = {{"door_locked_y.sys", 19200, " 2400 ", "Y"},
                          {"door_dte_rate.sys", 115200, " 33600 ", "115200"}};
    for (const Case& c : cases) {
        std::string old = DropFixture(c.fixture);
        ResetDoorState();
        ParseDoorSys(old);
        EXPECT_EQ(door.baudRate, c.portSpeed) << c.fixture;
        std::vector<std::string> lines = SplitDropFileLines(RewriteDoorSys(old, 45));
        // A shorter list must stop the test here, because the indexing below would read past the
        // end of the vector.
        ASSERT_EQ(lines.size(), 31u);
        EXPECT_EQ(lines[1], c.line2) << c.fixture;
        EXPECT_EQ(lines[4], c.line5) << c.fixture;
    }
}

TEST(WriteBack, DoorSysGraphicsLine) {
    struct Case {
        int graphicsMode;
        int dataBitsInFile;
        std::string line20;
    };
    // Any graphics mode but 0 is tested through 1, which gives GR whatever the data bits are.
    // Without graphics only 7 data bits give 7E; the 6 shows that other values fall to NG, not
    // just 8.
    const Case cases[] = {{1, 8, "GR"}, {1, 7, "GR"}, {0, 7, "7E"}, {0, 8, "NG"}, {0, 6, "NG"}};
    for (const Case& c : cases) {
        std::string old = DropFixture("door_remote.sys");
        // The pattern is five bytes, line ends included, and the new digit is as long as the old,
        // so only the data-bits line changes.
        old.replace(old.find("\r\n8\r\n"), 5, "\r\n" + std::to_string(c.dataBitsInFile) + "\r\n");
        ResetDoorState();
        ParseDoorSys(old);
        door.graphicsMode = c.graphicsMode;
        std::vector<std::string> lines = SplitDropFileLines(RewriteDoorSys(old, 45));
        ASSERT_EQ(lines.size(), 31u);
        EXPECT_EQ(lines[19], c.line20) << c.graphicsMode << " " << c.dataBitsInFile;
        EXPECT_EQ(lines[2], " " + std::to_string(c.dataBitsInFile) + " ");
    }
}

TEST(WriteBack, CallInfoKeepsItsOwnLinesAndSaysLocalAfterCarrierLoss) {
    struct Case {
        std::string fixture;
        std::string expected;
    };
    for (const Case& c : {Case{"callinfo_remote.bbs", "callinfo_remote.expected"},
                          Case{"callinfo_local_lf.bbs", "callinfo_local_lf.expected"}}) {
        SCOPED_TRACE(c.fixture);
        std::string old = DropFixture(c.fixture);
        ResetDoorState();
        ParseCallInfo(old);
        door.baudRate = 1;  // the carrier was lost
        ExpectSameBytes(RewriteCallInfo(old, 70), DropFixture(c.expected));
    }
    std::string old = DropFixture("callinfo_remote.bbs");
    ResetDoorState();
    ParseCallInfo(old);
    EXPECT_EQ(SplitDropFileLines(RewriteCallInfo(old, 70))[27], "REMOTE");
}

TEST(WriteBack, DorInfoWithGraphicsModeTwo) {
    std::string old = DropFixture("dorinfo_remote.def");
    ResetDoorState();
    ParseDorInfo(old);
    // The mode has to come from the parse. With any other value the comparison below would no
    // longer cover mode 2.
    ASSERT_EQ(door.graphicsMode, 2);
    ExpectSameBytes(RewriteDorInfo(old, 40), DropFixture("dorinfo_remote.expected"));
}

TEST(WriteBack, FilesDamagedDuringTheVisitAreNotRewritten) {
    // Nothing is parsed in this test, so each rewriter has to find the damage in the text it is
    // handed, be it too short, empty, or with a word where the speed belongs.
    ResetDoorState();
    EXPECT_THROW(RewritePcbSys14(DropFixture("pcb14_short.sys")), DropFileDamage);
    EXPECT_THROW(RewritePcbSys12("", 10), DropFileDamage);
    EXPECT_THROW(RewriteDoorSys("COM1:\r\nFAST\r\n8\r\n1\r\nN\r\n", 10), DropFileDamage);
    EXPECT_THROW(RewriteCallInfo(DropFixture("callinfo_remote.bbs").substr(0, 150), 10),
                 DropFileDamage);
    EXPECT_THROW(RewriteDorInfo(DropFixture("dorinfo_short.def"), 10), DropFileDamage);
}

}  // namespace
