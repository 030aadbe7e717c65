// Display files: the graphics variant, More prompts every 24 lines, stop keys from either side,
// the missing-file message, an empty file and a snapshot's length.
#include "engine/display_file.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "engine/caller_line.h"
#include "engine_fixture.h"

namespace engine_test {
namespace {

class DisplayFileTest : public EngineTest {
protected:
    // A directory of this test's own: the tests run as parallel processes.
    void SetUp() override {
        EngineTest::SetUp();
        char pattern[] = "/tmp/tv_display_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
    }
    ~DisplayFileTest() override {
        if (!dir_.empty()) std::filesystem::remove_all(dir_);
    }

    std::string Write(const std::string& name, const std::string& text) {
        std::ofstream(dir_ + "/" + name, std::ios::binary) << text;
        return dir_ + "/" + name;
    }

    // A file of n lines "L01".."Lnn", CR LF ended.
    std::string Numbered(int n) {
        std::string text;
        char line[16];
        for (int i = 1; i <= n; ++i) {
            snprintf(line, sizeof line, "L%02d\r\n", i);
            text += line;
        }
        return Write("LINES", text);
    }

    std::string dir_;
};

const char kMore[] = "More [Y]es, [N]o, [C]ontinous? ";

TEST_F(DisplayFileTest, GraphicsVariantOnlyForAnsiCallersAndOnlyWhenPresent) {
    Write("WELCOME", "plain\r\n");
    Write("WELCOMEG", "graphics\r\n");
    Write("ONLYPLAIN", "only plain\r\n");
    const struct {
        int graphicsMode;
        const char* name;
        const char* shown;
        const char* nameAfter;
    } cases[] = {
        {1, "WELCOME", "graphics", "WELCOMEG."},
        {0, "WELCOME", "plain", "WELCOME"},
        {2, "WELCOME", "plain", "WELCOME"},
        {1, "ONLYPLAIN", "only plain", "ONLYPLAIN"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.graphicsMode);
        EngineTest::SetUp();
        door.graphicsMode = c.graphicsMode;
        std::string name = dir_ + "/" + c.name;
        ShowFile(name, 1, 0, 0);
        EXPECT_EQ(ScreenRow(1), c.shown);
        EXPECT_EQ(name, dir_ + "/" + c.nameAfter);
    }
}

TEST_F(DisplayFileTest, MorePromptAfterEvery24Lines) {
    const struct {
        const char* answer;
        int prompts;
        int lastLine;
    } cases[] = {
        {"\r", 2, 60},                // Enter continues
        {"y", 2, 60},  {"q", 2, 60},  // any other key continues too
        {"c", 1, 60},                 // continuous: no further prompts
        {"n", 1, 24},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        EngineTest::SetUp();
        UseSystemClock();
        ConnectCaller(0);
        std::string name = Numbered(60);
        ScriptedCaller caller(master_, {{kMore, c.answer}, {kMore, c.answer}});
        ShowFile(name, 0, 1, 0);
        std::string seen = caller.Finish();
        size_t prompts = 0;
        for (size_t at = seen.find(kMore); at != std::string::npos; at = seen.find(kMore, at + 1))
            ++prompts;
        EXPECT_EQ(prompts, static_cast<size_t>(c.prompts));
        EXPECT_NE(seen.find("L24\r\n" + std::string(kMore)), std::string::npos);
        if (c.prompts == 2) {
            EXPECT_NE(seen.find("L48\r\n" + std::string(kMore)), std::string::npos);
        }
        char last[32], next[32];
        snprintf(last, sizeof last, "L%02d\r\n", c.lastLine);
        snprintf(next, sizeof next, "L%02d\r\n", c.lastLine + 1);
        EXPECT_NE(seen.find(last), std::string::npos);
        EXPECT_EQ(seen.find(next), std::string::npos);
        TearDown();
    }
}

// A More prompt that falls among lines in other colours (an ad in yellow on red) is yellow on
// black from its first word.
TEST_F(DisplayFileTest, MorePromptSetsItsOwnColours) {
    UseSystemClock();
    ConnectCaller(1);
    std::string text;
    for (int i = 1; i <= 30; ++i) text += "@X4EFOR SALE " + std::to_string(i) + "\r\n";
    std::string name = Write("REDADS", text);
    ScriptedCaller caller(master_, {{"ontinous? ", "c"}});
    ShowFile(name, 0, 1, 0);
    std::string seen = caller.Finish();
    EXPECT_NE(seen.find("FOR SALE 24\r\n\x1b[1;33;40mMore ["), std::string::npos) << seen;
    EXPECT_NE(seen.find("\x1b[1;33;41mFOR SALE 25"), std::string::npos);
}

TEST_F(DisplayFileTest, StopKeysFromEitherSide) {
    for (const char* key : {" ", "\x0b", "\x18"}) {
        for (bool local : {true, false}) {
            SCOPED_TRACE(std::to_string(key[0]) + (local ? " local" : " remote"));
            EngineTest::SetUp();
            ConnectCaller(0);
            std::string name = Numbered(10);
            if (local)
                KeyboardInject(key);
            else
                CallerTypes(key);
            ShowFile(name, 0, 1, 0);
            EXPECT_EQ(CallerReceives(), "L01\r\n");
            TearDown();
        }
    }
    EngineTest::SetUp();
    std::string name = Numbered(3);
    KeyboardInject("q");  // any other key is discarded
    ShowFile(name, 0, 1, 0);
    EXPECT_EQ(WorkWindowText(), "L01\nL02\nL03\n");
    EXPECT_FALSE(KeyboardHasKey());
}

// A file of many batches reaches a caller who reads slowly at first, then as it comes: whole, in
// order, and what is sent after the file comes after it.
TEST_F(DisplayFileTest, ALongFileArrivesWholeAndInOrder) {
    UseSystemClock();
    ConnectCaller(0);
    std::string text;
    for (int i = 1; i <= 4000; ++i) {
        char number[8];
        snprintf(number, sizeof number, "%05d ", i);
        text += number + std::string(60, static_cast<char>('a' + i % 26)) + "\r\n";
    }
    std::string name = Write("LONG", text);
    const std::string expected = text + "END";
    std::string seen;
    std::thread reader([&] {
        usleep(100000);
        while (seen.size() < 65536) {  // slower than the door: the line stays full
            pollfd p{master_, POLLIN, 0};
            char buffer[512];
            ssize_t n = poll(&p, 1, 1000) > 0 ? read(master_, buffer, sizeof buffer) : 0;
            if (n <= 0) break;
            seen.append(buffer, n);
            usleep(200);
        }
        seen += CallerReceivesBytes(expected.size() - seen.size());
    });
    ShowFile(name, 0, 0, 0);
    SendRemote("END");
    DrainCallerQueue();  // the door waits until the line has taken everything
    reader.join();
    EXPECT_EQ(seen.size(), expected.size());
    EXPECT_TRUE(seen == expected);
}

// What a display shows, caller's bytes and local screen, for comparing two ways of showing it.
struct Shown {
    std::string received;
    std::string cells;
    int row = 0, column = 0, foreground = 0, background = 0;
    bool operator==(const Shown&) const = default;
};

// Lines written together between two looks for a key show exactly what they show one by one:
// codes cut off or left open at a line's end, macro words, lines that wrap or scroll, escape
// sequences across lines, bare line feeds, files longer than a read, a snapshot's cut, More
// prompts and a UTF-8 caller.
TEST_F(DisplayFileTest, LinesTogetherShowWhatTheyShowOneByOne) {
    std::string varied;
    for (int i = 0; i < 700; ++i) {
        varied += (i % 8 == 0 ? "@X0" + std::string(1, "ABCDEF"[i % 6]) : std::string());
        varied += std::string(static_cast<size_t>(i % 97), static_cast<char>('a' + i % 26));
        varied += i % 50 == 7 ? "\n" : "\r\n";
    }
    const std::string wide(200, 'w');
    const struct {
        const char* name;
        std::string text;
        uintmax_t length;  // UINTMAX_MAX: the whole file by name
        int morePrompts;
        int utf8;
    } cases[] = {
        {"codes at line ends",
         "@X1Fblue\r\ncut@X1\r\nlone @\r\nprice @ 5\r\nmail@host\r\n@@at\r\n"
         "@Xbblink@Xn\r\nhi @FIRST@\r\nend@X\r\n@X4Ered\r\nplain\r\n",
         UINTMAX_MAX, 0, 0},
        {"wrap, scroll, controls",
         std::string(79, 'a') + "\r\n" + std::string(80, 'b') + "\r\n" + std::string(81, 'c') +
             "\r\n" + wide +
             "\r\ntab\there\r\nback\b\bx\r\nbare\nform\ffeed\r\n\x1b[1;\r\n"
             "31mred\r\na\r\r\n\r\n\r\n" +
             std::string(30 * 6, 'z').insert(90, "\r\n") + "\r\nlast without end",
         UINTMAX_MAX, 0, 0},
        {"pages", varied.substr(0, 9000), UINTMAX_MAX, 1, 0},
        {"longer than a read", varied, UINTMAX_MAX, 0, 0},
        {"snapshot cut", varied, 20011, 0, 0},
        {"utf-8", "\xb0\xb1\xb2 box \xdb\r\n@X1E\xc9\xcd\xbb\r\nplain\r\n", UINTMAX_MAX, 0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string name = Write("SHOWN", c.text);
        Shown shown[2];
        for (int oneByOne = 0; oneByOne < 2; ++oneByOne) {
            EngineTest::SetUp();
            UseSystemClock();
            ConnectCaller(1);
            door.callerUtf8 = c.utf8;
            ScriptedCaller::Script answers(20, {"ontinous? ", "y"});
            ScriptedCaller caller(master_, answers);
            // A writer of its own is not the door's WriteCoded: lines go one by one.
            const LineWriter writer =
                oneByOne ? LineWriter([](std::string_view line) { WriteCoded(line); })
                         : LineWriter(WriteCoded);
            if (c.length == UINTMAX_MAX) {
                std::string shownName = name;
                ShowFile(shownName, 0, c.morePrompts, 0, writer);
            } else {
                const int fd = open(name.c_str(), O_RDONLY | O_CLOEXEC);
                ASSERT_GE(fd, 0);
                ShowFileBytes(fd, c.length, c.morePrompts, 0, writer);
                close(fd);
            }
            Shown& s = shown[oneByOne];
            s.received = caller.Finish();
            // The work window's 23 rows: the status line below them shows the clock's minute.
            s.cells.assign(reinterpret_cast<const char*>(VideoMemory()), 23 * kScreenColumns * 2);
            int error = 0;
            WinGetCursor(1, s.row, s.column, error);
            s.foreground = door.currentForeground;
            s.background = door.currentBackground;
            TearDown();
        }
        EXPECT_GT(shown[1].received.size(), c.text.size() / 2);
        EXPECT_TRUE(shown[0] == shown[1])
            << shown[0].received.size() << " bytes against " << shown[1].received.size();
    }
}

TEST_F(DisplayFileTest, MissingFileMessage) {
    ConnectCaller();
    std::string name = dir_ + "/NOSUCH";
    ShowFile(name, 1, 1, 0);
    EXPECT_EQ(CallerReceives(), "\x1b[1;31;40mFile not found - Please report to sysop!\a\r\n");
    EXPECT_EQ(AttributeAt(1, 1), 0x0C);
}

TEST_F(DisplayFileTest, ADirectoryOfTheNameIsNotFoundToo) {
    ConnectCaller();
    std::string name = dir_ + "/NEWSLTR";
    ASSERT_TRUE(std::filesystem::create_directory(name));
    ShowFile(name, 1, 1, 0);
    EXPECT_EQ(CallerReceives(), "\x1b[1;31;40mFile not found - Please report to sysop!\a\r\n");
    // The graphics variant as a directory: the same, though the plain file is there.
    std::string welcome = Write("WELCOME", "PLAIN\r\n");
    ASSERT_TRUE(std::filesystem::create_directory(dir_ + "/WELCOMEG"));
    door.graphicsMode = 1;
    ShowFile(welcome, 1, 1, 0);
    EXPECT_NE(CallerReceives().find("File not found - Please report to sysop!"), std::string::npos);
}

TEST_F(DisplayFileTest, EmptyFileStillEndsWithThePressAnyKeyPrompt) {
    ConnectCaller(0);
    std::string name = Write("EMPTY", "");
    KeyboardInject("k");
    ShowFile(name, 0, 1, 1);
    const std::string prompt = "                         Press [ANY KEY] to continue:";
    std::string erase;
    for (size_t i = 0; i < prompt.size() + 1; ++i) erase += "\b \b";
    EXPECT_EQ(CallerReceives(), prompt + "k" + erase);
    EXPECT_EQ(ScreenRow(1), "");
    EXPECT_FALSE(KeyboardHasKey());
}

// A snapshot shows the file's first bytes only: what was appended after it is not shown, and a
// file renamed over the name meanwhile (a rewrite) is not shown either.
TEST_F(DisplayFileTest, SnapshotShowsOnlyItsLengthOfTheFileItOpened) {
    const std::string name = Write("ADS", "one\r\ntwo\r\nthree\r\n");
    const struct {
        uintmax_t length;
        const char* shown;
    } cases[] = {
        {0, ""},
        {5, "one\r\n"},
        {10, "one\r\ntwo\r\n"},
        {12, "one\r\ntwo\r\nth\r\n"},  // never happens at a record's end, but stays inside
        {1000, "one\r\ntwo\r\nthree\r\n"},
    };
    const int fd = open(name.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    std::filesystem::rename(Write("NEW", "rewritten\r\nfile\r\n"), name);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.length);
        ConnectCaller(0);
        ShowFileBytes(fd, c.length, 1, 0);
        EXPECT_EQ(CallerReceives(), c.shown);
    }
    close(fd);
}

// A FIFO (or a device) of the name is not waited for: it is not found.
TEST_F(DisplayFileTest, AFifoIsNotFound) {
    ConnectCaller();
    std::string name = dir_ + "/WELCOME";
    ASSERT_EQ(mkfifo(name.c_str(), 0644), 0);
    ShowFile(name, 1, 1, 0);
    EXPECT_EQ(CallerReceives(), "\x1b[1;31;40mFile not found - Please report to sysop!\a\r\n");
    std::string device = "/dev/zero";
    ShowFile(device, 0, 1, 0);
    EXPECT_NE(CallerReceives().find("File not found"), std::string::npos);
}

}  // namespace
}  // namespace engine_test
