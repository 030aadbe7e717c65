// Close-down with a caller on the line: the good-bye reaches the caller even when the line is
// still busy as the port is closed, and gives up after a few seconds on a caller who reads
// nothing.
#include "setup/close_door.h"

#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <string>
#include <thread>

#include "device/serial_pty.h"
#include "engine/engine_fixture.h"

namespace engine_test {
namespace {

class CloseDoorTest : public EngineTest {};

// The caller's side, read by a thread that starts late (the line is full until then) and
// written to stderr at program end, where the death test's matcher sees it.
std::atomic<bool> stopReading{false};
std::thread reader;
std::string received;
int callerMaster = -1;

void ReadCaller() {
    char buffer[4096];
    for (;;) {
        pollfd p{callerMaster, POLLIN, 0};
        if (poll(&p, 1, 20) <= 0) {
            if (stopReading.load()) return;
            continue;
        }
        ssize_t n = read(callerMaster, buffer, sizeof buffer);
        if (n <= 0) return;
        received.append(buffer, static_cast<size_t>(n));
    }
}

void DumpCallerAtExit() {
    stopReading = true;
    if (reader.joinable()) reader.join();
    std::string text;
    for (char c : received)
        if (c >= ' ' && c < 127) text += c;  // the matcher sees the words, not the codes
    fprintf(stderr, "caller: %s\n", text.c_str());
}

TEST_F(CloseDoorTest, GoodByeReachesTheCallerBehindAFullLine) {
    EXPECT_EXIT(
        {
            ConnectCaller(0);
            door.comPortName = "COM1:";
            door.dropFileKind = DropFileKind::Local;
            door.boardName = "The Board";
            // Fill the line towards the caller so that nothing more leaves for now.
            FillLine(slave_);
            callerMaster = master_;
            AtProgramEnd(DumpCallerAtExit);
            reader = std::thread([] {
                usleep(300000);
                ReadCaller();
            });
            CloseDoor();
        },
        ::testing::ExitedWithCode(0),
        "caller: x*Closing Door \\. \\. \\. Click!Returning you to The Board \\. \\. \\. "
        "Please wait \\. \\. \\.\n");
}

double closeDownStart = 0;

void ReportCloseDownTime() {
    fprintf(stderr, "close-down took %d s\n",
            static_cast<int>(ClockSecondsSinceStartDay() - closeDownStart));
}

// Puts bytes into the transmit queue until it refuses even one; false when it is not full then.
bool FillTransmitQueue() {
    int error = 0;
    for (int refused = 0; refused < 3;) {
        ComWrite(1, "x", error);
        if (error == kComQueueFull) {
            ++refused;
            usleep(20000);
        } else {
            refused = 0;
        }
    }
    int sent = 0;
    int waiting = 0;
    ComOutputStatus(1, sent, waiting, error);
    return waiting == kComQueueSize;
}

// A caller who reads nothing, the transmit queue full to the last byte: the good-bye waits a
// few seconds in all for room (on the test clock, which the waits move on), then the close-down
// goes on and ends; three of those seconds are the pauses between the dots.
TEST_F(CloseDoorTest, GoodByeGivesUpOnAFullQueueAfterAFewSeconds) {
    EXPECT_EXIT(
        {
            LimitDeathTestRun();
            ConnectCaller(0);
            door.comPortName = "COM1:";
            door.dropFileKind = DropFileKind::Local;
            FillLine(slave_);
            if (!FillTransmitQueue()) std::exit(2);
            closeDownStart = ClockSecondsSinceStartDay();
            AtProgramEnd(ReportCloseDownTime);
            CloseDoor();
        },
        ::testing::ExitedWithCode(0), "close-down took [67] s\n");
}

}  // namespace
}  // namespace engine_test
