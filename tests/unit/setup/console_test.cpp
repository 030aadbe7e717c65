// The local console: the screen-save file, external commands with the serial port handed over
// and taken back, and the sysop's shell with the driver suspended.
#include "setup/console.h"

#include <gmock/gmock.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "engine/engine_fixture.h"
#include "engine/input.h"
#include "engine/output.h"

namespace engine_test {
namespace {

namespace fs = std::filesystem;

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFile(const fs::path& path, const std::string& bytes, bool executable = false) {
    std::ofstream(path, std::ios::binary) << bytes;
    if (executable) fs::permissions(path, fs::perms::owner_all, fs::perm_options::add);
}

// Runs each test in a fresh working directory.
class ConsoleTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        door.videoSegment = 0xB800;
        home_ = fs::current_path();
        dir_ = fs::temp_directory_path() /
               ("console_test_" + std::to_string(getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        fs::current_path(dir_);
        for (int i = 0; i < kVideoBytes; ++i) VideoMemory()[i] = static_cast<uint8_t>(i * 7 + 3);
    }
    void TearDown() override {
        fs::current_path(home_);
        fs::remove_all(dir_);
        EngineTest::TearDown();
    }
    std::string Screen() const {
        return std::string(reinterpret_cast<const char*>(VideoMemory()), 4000);
    }
    fs::path home_, dir_;
};

TEST_F(ConsoleTest, ScreenSaveFileRoundTripsTheScreen) {
    const std::string screen = Screen();
    WriteFile(kScreenSaveFile, "left over from a crash");
    ASSERT_TRUE(SaveLocalScreen());
    const std::string file = ReadFile(kScreenSaveFile);
    ASSERT_EQ(file.size(), 4007u);
    EXPECT_EQ(file.substr(0, 7), std::string("\xFD\x00\xB8\x00\x00\xA0\x0F", 7));
    EXPECT_EQ(file.substr(7), screen);

    for (int i = 0; i < 4000; ++i) VideoMemory()[i] = 0;
    VideoMemory()[4000] = 0x55;  // past the saved screen: not touched
    EXPECT_TRUE(RestoreLocalScreen());
    EXPECT_EQ(Screen(), screen);
    EXPECT_EQ(VideoMemory()[4000], 0x55);
    EXPECT_FALSE(fs::exists(kScreenSaveFile));
}

// Under MULTINODE the screen-save file lies in the node directory: another node's file in the
// door directory is neither overwritten nor read back as this node's screen.
TEST_F(ConsoleTest, NodeDirectoryKeepsEachNodesScreenSaveFile) {
    const std::string screen = Screen();
    const std::string other =
        std::string("\xFD\x00\xB8\x00\x00\xA0\x0F", 7) + std::string(4000, 'o');
    WriteFile(kScreenSaveFile, other);
    fs::create_directory("NODE2.abcdef");
    door.nodeDirectory = "NODE2.abcdef";
    ASSERT_TRUE(SaveLocalScreen());
    EXPECT_EQ(ReadFile("NODE2.abcdef/WP40.BSV").substr(7), screen);
    EXPECT_EQ(ReadFile(kScreenSaveFile), other);
    for (int i = 0; i < 4000; ++i) VideoMemory()[i] = 0;
    EXPECT_TRUE(RestoreLocalScreen());
    EXPECT_EQ(Screen(), screen);
    EXPECT_FALSE(fs::exists("NODE2.abcdef/WP40.BSV"));
    EXPECT_EQ(ReadFile(kScreenSaveFile), other);
}

TEST_F(ConsoleTest, DamagedScreenSaveFileLeavesTheScreenAndIsRemoved) {
    const std::string screen = Screen();
    const std::string files[] = {
        "",                                                        // empty
        std::string("\xFE\x00\xB8\x00\x00\xA0\x0F", 7) + screen,   // not our marker
        std::string("\xFD\x00\xB8\x00\x00\xA0\x0F", 7) + "short",  // cut short
        std::string("\xFD\x00\xB8\x00\x40\xA0\x0F", 7) + screen,   // past the video memory
    };
    for (const std::string& bytes : files) {
        WriteFile(kScreenSaveFile, bytes);
        EXPECT_FALSE(RestoreLocalScreen());
        EXPECT_EQ(Screen(), screen);
        EXPECT_FALSE(fs::exists(kScreenSaveFile));
    }
    EXPECT_FALSE(RestoreLocalScreen());  // no file at all
}

TEST_F(ConsoleTest, ExternalCommandFindsWorkingDirectoryThenDosCommands) {
    // A command in the working directory shadows one of the same name further down PATH.
    WriteFile("env", "#!/bin/sh\necho mine > SHADOW.TXT\n", true);
    WriteFile("TOLVANES.DAT", "ad one\r\n");
    // The command sees the screen-save file while it runs.
    RunExternal("env; COPY TOLVANES.DAT TOLVANES.TXT && ls WP40.BSV > SEEN.TXT");
    EXPECT_EQ(ReadFile("SHADOW.TXT"), "mine\n");
    EXPECT_EQ(ReadFile("TOLVANES.TXT"), "ad one\r\n");
    EXPECT_EQ(ReadFile("SEEN.TXT"), "WP40.BSV\n");
    EXPECT_FALSE(fs::exists(kScreenSaveFile));
    RunExternal("PKZIP -A TOLVANES.ZIP TOLVANES.TXT >TOLVANES.TMP");
    EXPECT_TRUE(fs::exists("TOLVANES.ZIP"));
    EXPECT_THAT(ReadFile("TOLVANES.TMP"), ::testing::HasSubstr("TOLVANES.TXT"));
    RunExternal("no-such-command-here 2>/dev/null");  // a failing command changes nothing
    EXPECT_FALSE(fs::exists(kScreenSaveFile));
}

TEST_F(ConsoleTest, ExternalCommandGetsThePortAndGivesItBack) {
    ConnectCaller(0);
    int speed = 0, parity = 0, stopBits = 0, dataBits = 0, error = 0;
    // What was written just before reaches the caller before the port is handed over.
    DoorPrint(std::string(3000, 'm') + "Start Your Download Now", 0, 1, 10);
    RunExternal("printf 'FROM THE SCRIPT' > \"$TOLVANES_COM1\"");
    std::string seen = CallerReceives();
    EXPECT_EQ(seen, std::string(3000, 'm') + "Start Your Download Now\r\nFROM THE SCRIPT");
    ComGetLineSettings(1, speed, parity, stopBits, dataBits, error);
    EXPECT_EQ(error, 0);
    EXPECT_EQ(speed, 19200);
    EXPECT_EQ(dataBits, 8);
    EXPECT_EQ(stopBits, 1);
    DoorPrint("back again", 0, 0, 10);
    EXPECT_EQ(CallerReceives(), "back again");
    CallerTypes("k");
    EXPECT_EQ(ReadRemoteKey(), "k");
    EXPECT_FALSE(fs::exists(kScreenSaveFile));
}

TEST_F(ConsoleTest, PortThatDoesNotComeBackEndsTheVisit) {
    ConnectCaller(0);
    for (int i = 0; i < kVideoBytes; ++i) VideoMemory()[i] = 0;
    EXPECT_EXIT(
        {
            AtProgramEnd(DumpScreenAtExit);
            setenv("TOLVANES_COM1", "/nonexistent/line", 1);  // the device is gone
            RunExternal("true");
        },
        ::testing::ExitedWithCode(0), "Serial port could not be reopened\\.\\.\\.\n");
}

TEST_F(ConsoleTest, SysopShellSuspendsTheLineAndTellsTheCaller) {
    ConnectCaller(0);
    WriteFile("shell.sh", "#!/bin/sh\nls WP40.BSV > SEEN.TXT\nsleep 0.3\n", true);
    setenv("SHELL", (dir_ / "shell.sh").c_str(), 1);
    ScriptedCaller caller(master_, {{"please wait...", "typed while away"}});
    SysopShell();
    std::string seen = caller.Finish();
    unsetenv("SHELL");
    EXPECT_EQ(seen,
              "\r\n\r\nSysop has exited to DOS, please wait...\r\n\r\n\r\nThank you for "
              "waiting!\r\n");
    EXPECT_EQ(ReadFile("SEEN.TXT"), "WP40.BSV\n");
    EXPECT_FALSE(fs::exists(kScreenSaveFile));
    // What the caller typed meanwhile waits on the line and is read after the shell.
    std::string typed;
    for (int i = 0; i < 100 && typed.size() < 16; ++i) {
        std::string c = ReadRemoteKey();
        if (c.empty()) usleep(10000);
        typed += c;
    }
    EXPECT_EQ(typed, "typed while away");
}

TEST_F(ConsoleTest, LocalModeRunsCommandsWithoutAPort) {
    RunExternal("echo done > DONE.TXT");
    EXPECT_EQ(ReadFile("DONE.TXT"), "done\n");
    int speed = 0, parity = 0, stopBits = 0, dataBits = 0, error = 0;
    ComGetLineSettings(0, speed, parity, stopBits, dataBits, error);
    EXPECT_EQ(error, kComBadPort);
}

TEST_F(ConsoleTest, LocalKeyPressedNeverWaits) {
    std::string key = "stale";
    EXPECT_EQ(LocalKeyPressed(key), 0);
    EXPECT_EQ(key, "");
    KeyboardInject("a\x1b[15~");
    EXPECT_EQ(LocalKeyPressed(key), 1);
    EXPECT_EQ(key, "a");
    EXPECT_EQ(LocalKeyPressed(key), 1);
    EXPECT_EQ(key, std::string("\0?", 2));  // F5: code 0 + scan code 63
}

}  // namespace
}  // namespace engine_test
