// The door log: the LOG item on the command line, the form of a line, and a log that cannot be
// written (told once on the local screen, the door going on).
#include "setup/door_log.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "engine/engine.h"
#include "engine/engine_fixture.h"

namespace engine_test {
namespace {

TEST(DoorLogItemTest, LogItemIsCutOutAndItsPathKeepsItsLetters) {
    struct Case {
        const char* typed;
        const char* left;  // the upper-cased items after the cut
    } cases[] = {
        {"LOG", ""},
        {"local log", "LOCAL "},
        {"LOG=/var/log/Local.log SAFEADS", " SAFEADS"},
        {"DOORSYS LOG=Doors.Log", "DOORSYS "},
        {"NETWORK", "NETWORK"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        SetDoorLogPath("");
        std::string typed = c.typed;
        std::string items = typed;
        for (char& ch : items) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        TakeLogItem(items, typed);
        EXPECT_EQ(items, c.left);
        EXPECT_EQ(typed.size(), items.size());
    }
}

TEST(DoorLogLineTest, DateNodeNameAndEventOnOneLine) {
    const ClockDate date{2026, 1, 5, 1};
    EXPECT_EQ(DoorLogLine(date, "09:05:03", 3, "JOHN SMITH", "ad saved: 2 lines"),
              "2026-01-05T09:05:03 node 3 [JOHN SMITH] ad saved: 2 lines\n");
    EXPECT_EQ(DoorLogLine(date, "23:59:59", 0, "", "start-up failed: x"),
              "2026-01-05T23:59:59 node 0 [-] start-up failed: x\n");
    // A name from a drop file cannot break the line or send codes to the reader's terminal.
    EXPECT_EQ(DoorLogLine(date, "10:00:00", 1, "EVIL\nNAME\x1b[2J\x7f", "x\r\x7f"),
              "2026-01-05T10:00:00 node 1 [EVIL?NAME?[2J?] x??\n");
}

class DoorLogTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        char pattern[] = "/tmp/tv_door_log_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
        door.nodeNumber = 2;
    }
    void TearDown() override {
        SetDoorLogPath("");
        std::string command = "rm -rf '" + dir + "'";
        ASSERT_EQ(std::system(command.c_str()), 0);
        EngineTest::TearDown();
    }
    std::string dir;
};

TEST_F(DoorLogTest, EventsAreAppendedAsLines) {
    const std::string path = dir + "/TOLVANES.LOG";
    SetDoorLogPath(path);
    DoorLog("first");
    DoorLog("second");
    std::ifstream in(path, std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    EXPECT_EQ(all.str(),
              "2026-01-05T10:00:00 node 2 [JOHN SMITH] first\n"
              "2026-01-05T10:00:00 node 2 [JOHN SMITH] second\n");
}

// The minutes used run from the visit's start to the close-down's start, however long the
// good-bye takes, and the end is one line however often it is asked for.
TEST_F(DoorLogTest, VisitEndIsOneLineWithTheMinutesUpToTheCloseDown) {
    const std::string path = dir + "/TOLVANES.LOG";
    SetDoorLogPath(path);
    door.dropFileKind = DropFileKind::DoorSys;
    door.baudRate = 2400;
    door.graphicsMode = 1;
    LogVisitStart();
    ClockAdvance(4 * 60 + 50);
    MarkVisitEnd();
    ClockAdvance(20);
    MarkVisitEnd();  // a close-down entered again
    LogVisitEnd();
    LogVisitEnd();
    std::ifstream in(path, std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    EXPECT_EQ(all.str(),
              "2026-01-05T10:00:00 node 2 [JOHN SMITH] visit started: DOORSYS, 2400 bit/s, ANSI\n"
              "2026-01-05T10:05:10 node 2 [JOHN SMITH] visit ended: 4 minutes used\n");
}

TEST_F(DoorLogTest, LogThatCannotBeWrittenIsToldOnceInTheLocalColour) {
    SetDoorLogPath("/no/such/L");
    PrintLocal("Menu", 0);
    DoorLog("visit started");
    DoorLog("ad saved: 1 line");
    PrintLocal("Next", 0);
    EXPECT_EQ(WorkWindowText(),
              "Menu\nDoor log ( /no/such/L ) cannot be written: No such file or directory\nNext\n");
    EXPECT_EQ(AttributeAt(2, 1), 12);  // light red
    EXPECT_EQ(AttributeAt(3, 1), 7);   // and the window's colour again after it
}

}  // namespace
}  // namespace engine_test
