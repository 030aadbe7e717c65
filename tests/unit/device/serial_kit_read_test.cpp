// The caller's bytes read by the kit's own thread once a wait has watched the line: a flood
// beyond the receive queue is read and what does not fit lost, a key typed outside a wait is
// still seen, and a caller who hangs up is found by the kit's read, with what came before the
// hang-up kept.
#include <gtest/gtest.h>
#include <sys/socket.h>

#include <atomic>
#include <string>
#include <thread>

#include "device/serial_ports.h"
#include "platform/wait.h"
#include "serial_pty.h"

namespace {

constexpr int kPort = 1;

int InputCount() {
    int count = 0, error = 0;
    ComInputCount(kPort, count, error);
    return count;
}

// Lets every pending wake-up go; false when the waits would not stop ending at once.
bool WaitsSettle() {
    for (int i = 0; i < 100; ++i)
        if (!WaitForEvent(0)) return true;
    return false;
}

class KitReadOnPty : public OpenPtyPort<kPort> {
protected:
    void SetUp() override {
        OpenPtyPort::SetUp();
        ASSERT_TRUE(WaitsSettle());  // from here on the kit's thread reads the line
    }
};

TEST_F(KitReadOnPty, FloodBeyondTheQueueIsReadAndDroppedAndTheNextKeyIsSeen) {
    // Eight queues' worth typed while the kit takes nothing: the caller is never held up (the
    // line is read), the queue keeps the first 8,192 bytes in order and the rest is lost, as on
    // a UART whose buffer is full. Once the kit has taken them, a key typed after is there.
    const std::string text = Pattern(8 * kComQueueSize);
    std::atomic<bool> typed{false};
    std::thread caller([&] {
        EXPECT_TRUE(pty.WriteMaster(text));
        typed = true;
    });
    for (int round = 0; !typed && round < 5000; ++round) WaitForEvent(2);
    caller.join();
    ASSERT_TRUE(typed) << "the caller's bytes were left waiting on the line";
    while (WaitForEvent(20)) {
    }
    EXPECT_EQ(InputCount(), kComQueueSize);
    std::string got;
    int error = 0;
    while (got.size() < static_cast<std::size_t>(kComQueueSize) && InputCount() > 0)
        got += ComRead(kPort, kComReadMax, error);
    EXPECT_TRUE(got == text.substr(0, kComQueueSize));
    EXPECT_EQ(InputCount(), 0);

    ASSERT_TRUE(pty.WriteMaster("Q"));
    ASSERT_TRUE(Eventually([] {
        WaitForEvent(10);
        return InputCount() == 1;
    }));
    EXPECT_EQ(ComRead(kPort, 10, error), "Q");
}

TEST_F(KitReadOnPty, KeyTypedOutsideAWaitIsSeenByALook) {
    ASSERT_TRUE(pty.WriteMaster("k"));
    ASSERT_TRUE(Eventually([] { return InputCount() == 1; }));
    int error = 0;
    EXPECT_EQ(ComRead(kPort, 10, error), "k");
}

TEST(KitReadOnSocket, HangUpFoundByTheKitKeepsWhatCameBeforeAndEndsTheWaits) {
    int sv[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv), 0);
    setenv(("TOLVANES_COM" + std::to_string(kPort)).c_str(),
           ("fd:" + std::to_string(sv[1])).c_str(), 1);
    ComUseTelnet(false);
    int error = 1;
    ComOpen(kPort, -1152, 0, 1, 8, error);
    ASSERT_EQ(error, 0);
    ASSERT_TRUE(WaitsSettle());

    ASSERT_EQ(write(sv[0], "bye", 3), 3);
    close(sv[0]);
    EXPECT_TRUE(WaitForEvent(10000));
    ModemStatus status;
    ASSERT_TRUE(Eventually([&] {
        WaitForEvent(10);
        ComModemStatus(kPort, status, error);
        return status.dcd == 0;
    }));
    EXPECT_EQ(status.deltaDcd, 1);
    EXPECT_TRUE(WaitsSettle());  // an ended line that stayed watched would end every wait
    EXPECT_EQ(ComRead(kPort, 10, error), "bye");

    ReleasePorts({kPort});
    ComUseTelnet(true);
    close(sv[1]);
}

}  // namespace
