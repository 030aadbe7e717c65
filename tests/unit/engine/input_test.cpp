// DoorInput driven by scripted keys from the caller and the sysop, InputField, DoorPause and
// the keyboard time-out.
#include "engine/input.h"

#include "engine/caller_line.h"
#include "engine/output.h"
#include "engine_fixture.h"

namespace engine_test {
namespace {

using InputTest = EngineTest;

// What DoorInput sends before the first key: prompt colour 14, then the typing colour 11 twice.
const std::string kInputStart = "\x1b[1;33;40m\x1b[1;36;40m\x1b[1;36;40m";

struct KeyCase {
    const char* name;
    std::string allowedKeys;  // "" = every key
    int maxLength;
    int filterControlKeys;
    std::string echoMask;
    int suppressNewline;
    std::string typed;
    std::string answer;
    std::string echoed;  // what the caller sees after the prompt colours
};

TEST_F(InputTest, ScriptedKeySequences) {
    const KeyCase cases[] = {
        {"hot key outside allowedKeys ignored", "YyNn", kHotKey, 1, "", 0, "xy", "y", "y\r\n"},
        {"hot key mode Enter answers empty", "YyNn", kHotKey, 1, "", 0, "\r", "", "\r\n"},
        {"line outside allowedKeys ignored", "abc", 0, 1, "", 0, "axb\r", "ab", "ab\r\n"},
        {"max length then back-space", "", 2, 1, "", 0, "abc\bc\r", "ac", "ab\b \bc\r\n"},
        {"back-space on empty line sends nothing", "", 0, 1, "", 0, "\b\bq\r", "q", "q\r\n"},
        {"filter drops tab, ESC and high keys", "", 0, 1, "", 0, "a\tb\x1b\xe9\r", "ab", "ab\r\n"},
        {"no filter keeps tab and ESC", "", 0, 0, "", 0, "a\tb\x1b\r", "a\tb\x1b", "a\tb\x1b\r\n"},
        {"echo mask", "", 0, 1, "*", 0, "abc\r", "abc", "***\r\n"},
        {"suppressed new line", "", 0, 1, "", 1, "ok\r", "ok", "ok"},
        {"empty line", "", 0, 1, "", 0, "\r", "", "\r\n"},
        {"DEL erases like back-space", "", 0, 1, "", 0, "abc\177d\r", "abd", "abc\b \bd\r\n"},
        {"DEL on an empty line sends nothing", "", 2, 1, "", 0, "\177abc\177d\r", "ad",
         "ab\b \bd\r\n"},
        {"escape sequences are no text, even unfiltered", "", 0, 0, "", 0,
         "a\x1b[D\x1b[1;5C\x1bOP\x1b[2~b\r", "ab", "ab\r\n"},
        {"no part of a sequence is a hot key", "DdHhPp", kHotKey, 1, "", 0,
         "\x1b[D\x1bOH\x1b[1;5D\x1bOP\x1b[1;2Pd", "d", "d\r\n"},
        {"a sequence ended by Enter", "", 0, 1, "", 0, "x\x1b[1\r", "x", "x\r\n"},
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        ConnectCaller();
        if (!c.allowedKeys.empty()) door.allowedKeys = c.allowedKeys;
        door.filterControlKeys = c.filterControlKeys;
        door.echoMask = c.echoMask;
        door.suppressInputNewline = c.suppressNewline;
        CallerTypes(c.typed);
        DoorInput("", 0, c.maxLength, 14);
        EXPECT_EQ(door.inputText, c.answer);
        EXPECT_EQ(CallerReceives(), kInputStart + c.echoed);
        EXPECT_EQ(door.suppressInputNewline, 0);
        TearDown();
    }
}

// The caller's bytes come in two reads: what the first leaves held waits for the second, or
// for the pause.
TEST_F(InputTest, CallerKeysAcrossReadsAndThePause) {
    ConnectCaller();
    CallerTypes("a\x1b[");
    EXPECT_EQ(ReadRemoteKey(), "a");
    EXPECT_EQ(ReadRemoteKey(), "");
    ClockAdvance(0.1);
    CallerTypes("1;5Db");
    EXPECT_EQ(ReadRemoteKey(), "b");  // the sequence split over two reads gave no key

    CallerTypes("\x1b");
    EXPECT_EQ(ReadRemoteKey(), "");
    EXPECT_EQ(RemoteKeyDueMs(), 250);
    ClockAdvance(0.25);
    EXPECT_EQ(RemoteKeysWaiting(), 1);
    EXPECT_EQ(ReadRemoteKey(), "\x1b");  // alone for the pause: the ESC key
    EXPECT_EQ(RemoteKeyDueMs(), -1);

    CallerTypes("\x1b[1");
    EXPECT_EQ(ReadRemoteKey(), "");
    ClockAdvance(0.25);
    CallerTypes("D");
    EXPECT_EQ(ReadRemoteKey(), "D");  // after the pause the unfinished sequence is gone
}

// An ESC's pause runs from its own arrival, also when the key before it came long before.
TEST_F(InputTest, EscapeIsTimedFromItsOwnArrival) {
    ConnectCaller();
    CallerTypes("x");
    EXPECT_EQ(ReadRemoteKey(), "x");
    ClockAdvance(1);
    CallerTypes("\x1b");
    EXPECT_EQ(ReadRemoteKey(), "");
    EXPECT_EQ(RemoteKeyDueMs(), 250);
    ClockAdvance(0.2);
    EXPECT_EQ(ReadRemoteKey(), "");
    ClockAdvance(0.05);
    EXPECT_EQ(ReadRemoteKey(), "\x1b");
}

// The decoder reads on only when its keys are used up: typed-ahead keys wait in the queue.
TEST_F(InputTest, TypedAheadKeysWaitInTheReceiveQueue) {
    ConnectCaller();
    CallerTypes(std::string(kComReadMax + 100, 'x') + "y");
    EXPECT_EQ(ReadRemoteKey(), "x");
    int waiting = 0, error = 0;
    ComInputCount(1, waiting, error);
    EXPECT_EQ(waiting, 101);
    std::string rest;
    while (rest.size() < kComReadMax + 100) rest += ReadRemoteKey();
    EXPECT_EQ(rest, std::string(kComReadMax + 99, 'x') + "y");
}

// DoorInput sleeps no longer than the pause while an ESC is held, then takes it as the ESC key.
TEST_F(InputTest, LoneEscapeIsTheEscapeKey) {
    ConnectCaller();
    door.filterControlKeys = 0;
    CallerTypes("\x1b");
    DoorInput("", 0, kHotKey, 14);
    EXPECT_EQ(door.inputText, "\x1b");
    EXPECT_EQ(ClockTimeText(), "10:00:00");
}

TEST_F(InputTest, Utf8CallerTypesCp437Text) {
    struct Case {
        int utf8;
        int maxLength;
        std::string typed;
        std::string answer;
        std::string echoed;
    };
    const Case cases[] = {
        {1, 0, "Caf\xc3\xa9 20 \xe2\x82\xac\r", "Caf\x82 20 ", "Caf\xc3\xa9 20 \r\n"},
        {1, 0, "\xe2\x95\x94\xe2\x99\xaax\r", "\xc9x", "\xe2\x95\x94x\r\n"},
        // the limit counts characters
        {1, 4, "\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\r", "\x82\x82\x82\x82",
         "\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\r\n"},
        {0, 0, "Caf\xc3\xa9\r", "Caf", "Caf\r\n"},  // CP437 line: high bytes filtered as ever
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        SetUp();
        ConnectCaller();
        door.callerUtf8 = c.utf8;
        door.filterControlKeys = 1;
        CallerTypes(c.typed);
        DoorInput("", 0, c.maxLength, 14);
        EXPECT_EQ(door.inputText, c.answer);
        EXPECT_EQ(CallerReceives(), kInputStart + c.echoed);
        TearDown();
    }
}

TEST_F(InputTest, LocalKeysCountLikeTheCallers) {
    KeyboardInject("hi\r");
    DoorInput("Name? ", 0, 0, 14);
    EXPECT_EQ(door.inputText, "hi");
    EXPECT_EQ(ScreenRow(1), "Name? hi");
    EXPECT_EQ(AttributeAt(1, 1), 0x0E);
    EXPECT_EQ(AttributeAt(1, 7), 0x0B);

    ConnectCaller();
    KeyboardInject("s");  // the sysop answers for the caller; the caller's key waits
    CallerTypes("c");
    DoorInput("", 0, kHotKey, 14);
    EXPECT_EQ(door.inputText, "s");
    DoorInput("", 0, kHotKey, 14);
    EXPECT_EQ(door.inputText, "c");
}

TEST_F(InputTest, InputFieldRulerStandsOverTheTyping) {
    KeyboardInject("Bob\r");
    InputField("Name:", 70, 10, 14);
    EXPECT_EQ(ScreenRow(1), "    (" + std::string(70, '-') + ")");
    EXPECT_EQ(ScreenRow(2), "Name:Bob");
    EXPECT_EQ(door.inputText, "Bob");
    EXPECT_EQ(door.tabColumn, 0);
}

TEST_F(InputTest, PauseRunsOnPastMidnight) {
    ClockUseTestTime(0, 86400 - 5);
    DoorPause(10);
    EXPECT_EQ(ClockTimeText(), "00:00:05");
    EXPECT_EQ(ClockWholeSeconds(), 86405);
}

TEST_F(InputTest, KeyboardTimeOutEndsTheDoor) {
    EXPECT_EXIT(
        {
            LimitDeathTestRun();
            AtProgramEnd(DumpScreenAtExit);
            AtProgramEnd([] { fprintf(stderr, "clock=%s\n", ClockTimeText().c_str()); });
            DoorInput("Choice? ", 0, kHotKey, 14);
        },
        ::testing::ExitedWithCode(0),
        "clock=10:05:0[0-9](.|\n)*Choice\\? Sorry, but your keyboard time has expired!");
}

TEST_F(InputTest, KeyboardTimeOutAcrossMidnight) {
    EXPECT_EXIT(
        {
            LimitDeathTestRun();
            ClockUseTestTime(0, 86400 - 120);
            door.logoffMinute = 1440 + 500;
            AtProgramEnd([] { fprintf(stderr, "clock=%s\n", ClockTimeText().c_str()); });
            DoorInput("Choice? ", 0, kHotKey, 14);
        },
        ::testing::ExitedWithCode(0), "clock=00:03:0[0-9]");
}

// A key that ends a wait is echoed before the time checks run, and they still run after it:
// the keyboard time-out then counts from that key.
TEST_F(InputTest, KeyThatEndsAWaitThenTheTimeOut) {
    EXPECT_EXIT(
        {
            LimitDeathTestRun();
            UseSystemClock();
            ConnectCaller();
            door.keyboardTimeout = 2;
            AtProgramEnd(DumpScreenAtExit);
            std::thread typist([this] {
                usleep(200000);
                CallerTypes("a");
            });
            typist.detach();
            DoorInput("Name? ", 0, 10, 14);
        },
        ::testing::ExitedWithCode(0), "Name\\? a(.|\n)*Sorry, but your keyboard time has expired!");
}

TEST_F(InputTest, HangUpWhileWaitingEndsTheDoor) {
    EXPECT_EXIT(
        {
            UseSystemClock();
            ConnectCaller();
            AtProgramEnd(DumpScreenAtExit);
            std::thread hangUp([this] {
                usleep(200000);
                CallerHangsUp();
            });
            hangUp.detach();
            DoorInput("Choice? ", 0, kHotKey, 14);
        },
        ::testing::ExitedWithCode(0), "Carrier Dropped...");
}

TEST_F(InputTest, HangUpDuringAPauseEndsTheDoor) {
    EXPECT_EXIT(
        {
            ConnectCaller();
            AtProgramEnd(DumpScreenAtExit);
            CallerHangsUp();
            DriverSeesHangUp();
            DoorPause(5);
        },
        ::testing::ExitedWithCode(0), "Carrier Dropped...");
}

}  // namespace
}  // namespace engine_test
