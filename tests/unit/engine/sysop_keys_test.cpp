// The sysop's extended keys: the flag toggles and their status line, the shell renewing the
// keyboard deadline, F8 sending the caller back, and keys outside the table.
#include "engine/sysop_keys.h"

#include <gmock/gmock.h>

#include <cstdio>

#include "engine_fixture.h"
#include "platform/clock.h"
#include "setup/status_line.h"

namespace engine_test {
namespace {

// Builds two-byte keys, a zero byte followed by a scan code, and passes them to SysopKey, then
// checks the shared door flags, rows 24 and 25 of the screen and the keyboard deadline, which the
// call can change. The toggle steps run one after another on the same state, so their order
// matters. The key that ends the program is pressed inside EXPECT_EXIT, so the exit happens in a
// child process and the test run goes on.
std::string Key(int scanCode) {
    return std::string(1, '\0') + static_cast<char>(scanCode);
}

std::string StatusRows() {
    return ScreenRow(24) + "\n" + ScreenRow(25);
}

using SysopKeyTest = EngineTest;

TEST_F(SysopKeyTest, FlagKeysToggleAndRedrawTheStatusLine) {
    struct Step {
        int scanCode;
        int16_t printer, bell, alarm, exitToDos, sysopNext;
        const char* flagsShown;    // row 24 from column 40
        const char* lettersShown;  // row 25 from column 73
    };
    door.programName = "TOLVANES";
    door.doorStartTime = "09:58";
    door.sysopNext = kFlagOn;
    // Each row gives the whole state after its key, because nothing is reset between steps. X and
    // N exclude each other here: with N on, 45 sets exitToDos to -1 and sysopNext to 0, and a
    // second 45 clears only X, leaving a blank before the time.
    const Step steps[] = {
        {61, -1, 0, 0, 0, -1, "(P)", "N10:00"},      // F3
        {62, -1, -1, 0, 0, -1, "(PB)", "N10:00"},    // F4
        {65, -1, -1, -1, 0, -1, "(PBA)", "N10:00"},  // F7
        {45, -1, -1, -1, -1, 0, "(PBA)", "X10:00"},  // Alt-X: N goes off
        {45, -1, -1, -1, 0, 0, "(PBA)", " 10:00"},   // Alt-X again: X off
        {49, -1, -1, -1, 0, -1, "(PBA)", "N10:00"},  // Alt-N
        {45, -1, -1, -1, -1, 0, "(PBA)", "X10:00"},  // Alt-X with N on
        {49, -1, -1, -1, 0, -1, "(PBA)", "N10:00"},  // Alt-N with X on
        {61, 0, -1, -1, 0, -1, "(BA)", "N10:00"},   {62, 0, 0, -1, 0, -1, "(A)", "N10:00"},
        {65, 0, 0, 0, 0, -1, "()", "N10:00"},
    };
    int64_t deadline = 1234;
    for (const Step& s : steps) {
        SysopKey(Key(s.scanCode), deadline);
        EXPECT_EQ(door.printerOn, s.printer) << s.scanCode;
        EXPECT_EQ(door.pageBell, s.bell) << s.scanCode;
        EXPECT_EQ(door.callerAlarm, s.alarm) << s.scanCode;
        EXPECT_EQ(door.exitToDos, s.exitToDos) << s.scanCode;
        EXPECT_EQ(door.sysopNext, s.sysopNext) << s.scanCode;
        // Column 40 is offset 39. Only the length of the expected text is compared, so its closing
        // bracket is what proves that no further letter is shown.
        EXPECT_EQ(ScreenRow(24).substr(39, std::string(s.flagsShown).size()), s.flagsShown);
        EXPECT_EQ(ScreenRow(25).substr(72, 6), s.lettersShown);
    }
    EXPECT_EQ(deadline, 1234);
}

TEST_F(SysopKeyTest, OtherValuesAndOtherKeysChangeNothing) {
    // On is -1 and off is 0, so 1 and the 7 below are neither, and the toggles must leave them as
    // they are.
    door.printerOn = 1;
    door.exitToDos = 7;
    door.sysopNext = kFlagOn;
    int64_t deadline = 99;
    SysopKey(Key(61), deadline);
    EXPECT_EQ(door.printerOn, 1);
    SysopKey(Key(45), deadline);  // X keeps its odd value; N still goes off
    EXPECT_EQ(door.exitToDos, 7);
    EXPECT_EQ(door.sysopNext, kFlagOff);

    DrawStatusLine();
    const std::string rows = StatusRows();
    // The explicit length is needed because a string built from the pointer alone would stop at
    // the first zero byte.
    const std::string screen(reinterpret_cast<const char*>(VideoMemory()), 4000);
    for (int scan : {59, 60, 64, 67, 68, 71, 72, 133, 16, 30}) SysopKey(Key(scan), deadline);
    // The lengths keep the zero bytes in the strings. These keys have one, three or no bytes; the
    // three-byte one holds '?', code 63, which opens the shell only as a two-byte key.
    for (const std::string& key : {std::string("a"), std::string("\x1b"), std::string("\0", 1),
                                   std::string("\0?x", 3), std::string()})
        SysopKey(key, deadline);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(VideoMemory()), 4000), screen);
    EXPECT_EQ(deadline, 99);
}

TEST_F(SysopKeyTest, ShellRenewsTheKeyboardDeadline) {
    // This shell ends at once without reading anything, so the test doesn't wait for a person to
    // leave it.
    setenv("SHELL", "/bin/true", 1);
    int64_t deadline = 5;
    SysopKey(Key(63), deadline);
    unsetenv("SHELL");
    // The new deadline is 300 seconds from the present clock reading; the old value of 5 plays no
    // part.
    EXPECT_EQ(deadline, ClockWholeSeconds() + 300);
    EXPECT_THAT(WorkWindowText(), ::testing::HasSubstr("Sysop has exited to DOS, please wait..."));
    EXPECT_THAT(WorkWindowText(), ::testing::HasSubstr("Thank you for waiting!"));
}

TEST_F(SysopKeyTest, F8SendsTheCallerBackToTheBoard) {
    EXPECT_EXIT(
        {
            AtProgramEnd(DumpScreenAtExit);
            int64_t deadline = 0;
            SysopKey(Key(66), deadline);
        },
        ::testing::ExitedWithCode(0),
        "\n\n\nSysop requested you return to The Board\\.\\.\\.\nClosing Door");
}

}  // namespace
}  // namespace engine_test
