// Traffic through the serial driver over a pseudo-terminal: order, queue limits, the full
// receive ring, discarding at close, reopening, hang-up and suspension.
#include <gtest/gtest.h>
#include <sys/ioctl.h>

#include <chrono>
#include <cstdio>

#include "platform/wait.h"
#include "serial_pty.h"

namespace {

constexpr int kPort = 1;

class SerialTraffic : public OpenPtyPort<kPort> {
protected:
    int InputCount() {
        int count = 0, error = 0;
        ComInputCount(kPort, count, error);
        return count;
    }
    int Waiting() {
        int sent = 0, waiting = 0, error = 0;
        ComOutputStatus(kPort, sent, waiting, error);
        return waiting;
    }
    // Reads from the driver until `count` bytes came (or a generous time-out).
    std::string ReadDriver(std::size_t count) {
        std::string got;
        Eventually([&] {
            int error = 0;
            std::string part = ComRead(kPort, kComReadMax, error);
            EXPECT_LE(part.size(), static_cast<std::size_t>(kComReadMax));
            got += part;
            return got.size() >= count;
        });
        return got;
    }
};

TEST_F(SerialTraffic, WrittenBytesArriveCompleteAndInOrder) {
    std::string text = Pattern(100000);
    std::size_t queued = 0;
    std::string received;
    // Queue as the kit does, waiting for room; read the master meanwhile.
    while (received.size() < text.size()) {
        if (queued < text.size()) {
            std::size_t n = std::min<std::size_t>(3000, text.size() - queued);
            int error = 0;
            ComWrite(kPort, std::string_view(text).substr(queued, n), error);
            if (error == 0)
                queued += n;
            else
                ASSERT_EQ(error, kComQueueFull);
        }
        std::string part = pty.ReadMaster(1, queued < text.size() ? 1 : 3000);
        if (part.empty() && queued == text.size()) break;
        received += part;
    }
    EXPECT_EQ(received.size(), text.size());
    EXPECT_TRUE(received == text);
}

TEST_F(SerialTraffic, TypedBytesComeBackInOrderAtMost1024AtATime) {
    std::string text = Pattern(5000);
    ASSERT_TRUE(pty.WriteMaster(text));
    std::string got = ReadDriver(text.size());
    EXPECT_TRUE(got == text);
    EXPECT_EQ(InputCount(), 0);
}

TEST_F(SerialTraffic, ReadOfZeroTakesOneByteAndNeverWaits) {
    int error = 1;
    EXPECT_EQ(ComRead(kPort, 5, error), "");
    EXPECT_EQ(error, 0);
    ASSERT_TRUE(pty.WriteMaster("abc"));
    ASSERT_TRUE(Eventually([&] { return InputCount() == 3; }));
    EXPECT_EQ(ComRead(kPort, 0, error), "a");
    EXPECT_EQ(ComRead(kPort, 10, error), "bc");
}

TEST_F(SerialTraffic, QueueTakes8192BytesAndRefuses8193Whole) {
    int error = 0;
    ComWrite(kPort, std::string(kComQueueSize + 1, 'x'), error);
    EXPECT_EQ(error, kComQueueFull);
    EXPECT_EQ(Waiting(), 0);
    EXPECT_EQ(pty.ReadMaster(1, 200), "");

    std::string text = Pattern(kComQueueSize);
    ComWrite(kPort, text, error);
    EXPECT_EQ(error, 0);
    EXPECT_TRUE(pty.ReadMaster(text.size()) == text);
    int sent = 0, waiting = -1;
    ComOutputStatus(kPort, sent, waiting, error);
    EXPECT_EQ(sent, kComQueueSize);
    EXPECT_EQ(waiting, 0);
    ComOutputStatus(kPort, sent, waiting, error);
    EXPECT_EQ(sent, 0);  // reset by the previous call
}

TEST_F(SerialTraffic, WriteNowTakesWhatTheLineTakesAndNeverPassesQueuedBytes) {
    int taken = -1, error = 1;
    ComWriteNow(kPort, "abc", taken, error);
    EXPECT_EQ(error, 0);
    EXPECT_EQ(taken, 3);
    EXPECT_EQ(pty.ReadMaster(3), "abc");

    // With the line full, a write waits in the queue, and nothing may go out before it.
    std::size_t filled = FillLine(pty.slave);
    ComWrite(kPort, std::string(4000, 'q'), error);
    ASSERT_EQ(error, 0);
    ASSERT_GT(Waiting(), 0);
    ComWriteNow(kPort, "zzz", taken, error);
    EXPECT_EQ(taken, 0);
    const std::string drained = pty.ReadMaster(filled + 4000);
    EXPECT_EQ(drained.size(), filled + 4000);
    EXPECT_EQ(drained.substr(drained.size() - 4000), std::string(4000, 'q'));
    EXPECT_EQ(drained.find('z'), std::string::npos);
}

TEST_F(SerialTraffic, EmptyWriteDoesNothing) {
    int error = 1;
    ComWrite(kPort, "", error);
    EXPECT_EQ(error, 0);
    EXPECT_EQ(Waiting(), 0);
}

TEST_F(SerialTraffic, FullReceiveRingKeepsEarlierBytesAndDropsLater) {
    std::string text = Pattern(kComQueueSize + 3000);
    ASSERT_TRUE(pty.WriteMaster(text));
    // Every byte has left the device once the slave holds no input and the ring is full.
    ASSERT_TRUE(Eventually([&] {
        const bool full = InputCount() == kComQueueSize;  // the door's look reads the line
        int pending = -1;
        ioctl(pty.slave, FIONREAD, &pending);
        return pending == 0 && full;
    }));
    std::string got = ReadDriver(kComQueueSize);
    EXPECT_TRUE(got == text.substr(0, kComQueueSize));
    // With room again, new bytes are taken.
    ASSERT_TRUE(pty.WriteMaster("Z"));
    EXPECT_EQ(ReadDriver(1), "Z");
}

TEST_F(SerialTraffic, CloseRightAfterWriteDiscardsUnsentBytes) {
    // Fill the line so that nothing more can leave, then queue and close.
    std::size_t filled = FillLine(pty.slave);
    int error = 0;
    ComWrite(kPort, std::string(1000, 'y'), error);
    ASSERT_EQ(error, 0);
    ComClose(kPort, error);
    ASSERT_EQ(error, 0);
    std::string drained = pty.ReadMaster(filled + 1000, 500);
    EXPECT_EQ(drained.size(), filled);
    EXPECT_EQ(drained.find('y'), std::string::npos);

    // Reopened, the port starts with an empty queue.
    ComOpen(kPort, 9600, 0, 1, 8, error);
    ASSERT_EQ(error, 0);
    ComWrite(kPort, "ok", error);
    EXPECT_EQ(pty.ReadMaster(2), "ok");
}

TEST_F(SerialTraffic, CarrierIsOnUntilTheCallerHangsUp) {
    ModemStatus status;
    int error = 1;
    ComModemStatus(kPort, status, error);
    EXPECT_EQ(error, 0);
    EXPECT_EQ(status.dcd, 1);
    EXPECT_EQ(status.dsr, 1);
    EXPECT_EQ(status.cts, 1);
    EXPECT_EQ(status.deltaDcd, 0);

    auto start = std::chrono::steady_clock::now();
    pty.CloseMaster();
    ASSERT_TRUE(Eventually([&] {
        InputCount();  // the door's look at the line finds the hang-up
        ComModemStatus(kPort, status, error);
        return status.dcd == 0;
    }));
    auto ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start);
    std::printf("carrier off %.2f ms after hang-up\n", ms.count());
    EXPECT_EQ(status.deltaDcd, 1);

    // Output after the hang-up drains into nowhere, so a writer waiting for room moves on.
    ComWrite(kPort, std::string(kComQueueSize, 'q'), error);
    EXPECT_EQ(error, 0);
    EXPECT_TRUE(Eventually([&] { return Waiting() == 0; }));
}

TEST_F(SerialTraffic, ReopenedPortIsNeverTakenForHungUp) {
    // Closed and reopened as around an external program (released in between) and reopened
    // while open, over and over: each time the carrier is up and both directions work. At
    // least 50 times, and on while time allows, up to 400.
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(1500);
    int cycles = 0;
    for (; cycles < 400 && (cycles < 50 || std::chrono::steady_clock::now() < end); ++cycles) {
        SCOPED_TRACE(cycles);
        int error = 0;
        if (cycles % 2 == 0) {
            ComClose(kPort, error);
            ComReleaseSlot(kPort, error);
            ASSERT_EQ(error, 0);
        }
        ComOpen(kPort, -1152, 0, 1, 8, error);
        ASSERT_EQ(error, 0);
        ComWrite(kPort, "o", error);
        ASSERT_EQ(pty.ReadMaster(1), "o");
        ASSERT_TRUE(pty.WriteMaster("i"));
        ASSERT_EQ(ReadDriver(1), "i");
        ModemStatus status;
        ComModemStatus(kPort, status, error);
        ASSERT_EQ(status.dcd, 1);
        ASSERT_EQ(status.deltaDcd, 0);
    }
    std::printf("%d reopens\n", cycles);
}

TEST_F(SerialTraffic, NothingMovesWhileSuspended) {
    int error = 1;
    ComSuspend(kPort, error);
    ASSERT_EQ(error, 0);
    ComWrite(kPort, "out", error);
    ASSERT_EQ(error, 0);
    ASSERT_TRUE(pty.WriteMaster("in"));
    EXPECT_EQ(pty.ReadMaster(1, 300), "");
    EXPECT_EQ(InputCount(), 0);
    EXPECT_EQ(Waiting(), 3);

    ComResume(kPort, error);
    ASSERT_EQ(error, 0);
    EXPECT_EQ(pty.ReadMaster(3), "out");
    EXPECT_EQ(ReadDriver(2), "in");
}

TEST_F(SerialTraffic, KitWaitWakesForArrivingBytesAndForHangUp) {
    while (WaitForEvent(0)) {
    }
    ASSERT_TRUE(pty.WriteMaster("k"));
    EXPECT_TRUE(WaitForEvent(10000));
    EXPECT_TRUE(Eventually([&] { return InputCount() == 1; }));
    while (WaitForEvent(0)) {
    }
    pty.CloseMaster();
    EXPECT_TRUE(WaitForEvent(10000));
}

}  // namespace
