// The transmit-queue wait on a line that takes nothing: the keyboard time-out and the caller's
// time limit end the visit, and a carrier lost while CTS holds the queue full ends it at once.
#include "engine/caller_line.h"

#include "engine/output.h"
#include "engine_fixture.h"
#include "platform/line/serial_device.h"

namespace engine_test {
namespace {

using CallerLineTest = EngineTest;

// Far more than the transmit queue and the pseudo-terminal's buffers together hold.
const std::string kLongText(32 * kComQueueSize, 'x');

void ShowClockAtExit() {
    fprintf(stderr, "clock=%s\n", ClockTimeText().c_str());
}

// Fills the transmit queue and the pseudo-terminal behind it in real time, until nothing moves
// for a while: the test clock jumps ahead in every wait, so bytes the driver thread moved only
// after such a jump would count as the line taking something at that later time.
void FillTheLine() {
    const std::string piece(1024, 'x');
    int lastWaiting = -1;
    int stillFor = 0;
    while (stillFor < 5) {
        int sent = 0, waiting = 0, error = 0;
        ComOutputStatus(1, sent, waiting, error);
        if (error != 0) exit(4);
        if (waiting + static_cast<int>(piece.size()) <= kComQueueSize) {
            QueueForCaller(piece);
            stillFor = 0;
            continue;
        }
        stillFor = waiting == lastWaiting ? stillFor + 1 : 0;
        lastWaiting = waiting;
        usleep(50000);
    }
}

TEST_F(CallerLineTest, LineThatTakesNothingEndsLikeTheKeyboardTimeOut) {
    EXPECT_EXIT(
        {
            LimitDeathTestRun();
            ConnectCaller();  // nobody reads the caller's side
            AtProgramEnd(DumpScreenAtExit);
            AtProgramEnd(ShowClockAtExit);
            FillTheLine();
            QueueForCaller(kLongText);
        },
        ::testing::ExitedWithCode(0),
        "clock=10:05:0[0-9](.|\n)*Sorry, but your keyboard time has expired!");
}

TEST_F(CallerLineTest, TimeLimitEndsAVisitStuckInOutput) {
    EXPECT_EXIT(
        {
            LimitDeathTestRun();
            ConnectCaller();
            door.logoffMinute = 10 * 60 + 2;
            AtProgramEnd(DumpScreenAtExit);
            AtProgramEnd(ShowClockAtExit);
            FillTheLine();
            QueueForCaller(kLongText);
        },
        ::testing::ExitedWithCode(0), "clock=10:02:0[0-9](.|\n)*Sorry, but your time is up!");
}

TEST_F(CallerLineTest, GoodByeGivesUpOnAStalledLine) {
    EXPECT_EXIT(
        {
            LimitDeathTestRun();
            ConnectCaller();
            AtProgramEnd(ShowClockAtExit);
            LimitCallerOutputWait(3);
            FillTheLine();
            QueueForCaller(kLongText);      // waits its three seconds on the full line, is cut off
            DoorPrint("Click!", 0, 1, 12);  // dropped at once
            fprintf(stderr, "after=%s\n", ClockTimeText().c_str());
            exit(0);
        },
        ::testing::ExitedWithCode(0), "after=10:00:0[34]");
}

// Drops the stand-in modem's carrier a moment after the transmit queue has filled.
void DropCarrierOnceTheQueueIsFull() {
    for (;;) {
        int sent = 0, waiting = 0, error = 0;
        ComOutputStatus(2, sent, waiting, error);
        if (waiting == kComQueueSize) break;
        usleep(10000);
    }
    usleep(200000);
    SerialDeviceSetSimulatedInputs(kLineDsr);
}

// The caller on port 2, a pseudo-terminal with the stand-in modem: carrier on, CTS held low,
// flow control on, so that nothing moves.
void ConnectCallerWithCtsLow() {
    char name[128];
    int master = -1;
    int slave = -1;
    if (openpty(&master, &slave, name, nullptr, nullptr) != 0) exit(3);
    setenv("TOLVANES_COM2", name, 1);
    SerialDeviceSimulateLines(name, kLineDcd | kLineDsr);
    int error = 0;
    ComOpen(2, 2400, 0, 1, 8, error);
    ComSetCtsFlow(2, true, error);
    door.baudRate = 2400;
    door.comPort = 2;
}

// The system clock runs, so that only the carrier can end the wait in time.
TEST_F(CallerLineTest, CarrierLossWhileCtsHoldsTheQueueFullEndsTheDoor) {
    EXPECT_EXIT(
        {
            LimitDeathTestRun(20);
            UseSystemClock();
            ConnectCallerWithCtsLow();
            AtProgramEnd(DumpScreenAtExit);
            std::thread(DropCarrierOnceTheQueueIsFull).detach();
            QueueForCaller(kLongText);
        },
        ::testing::ExitedWithCode(0), "Carrier Dropped...");
}

}  // namespace
}  // namespace engine_test
