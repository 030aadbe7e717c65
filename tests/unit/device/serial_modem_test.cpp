// Modem lines: a pseudo-terminal with a stand-in modem (its inputs set by the test) shows CTS
// flow control, DTR and RTS, the status flags with their changes, and the lines put back at
// close.
#include <gtest/gtest.h>

#include <array>

#include "platform/line/serial_device.h"
#include "serial_pty.h"

namespace {

constexpr int kPort = 6;
constexpr int kIdle = kLineDcd | kLineDsr | kLineCts;

class SerialModem : public ::testing::Test {
protected:
    PtyPair pty{kPort};
    void SetUp() override {
        ASSERT_GE(pty.master, 0);
        SerialDeviceSimulateLines(pty.path.c_str(), kIdle);
        int error = 1;
        ComOpen(kPort, 2400, 0, 1, 8, error);
        ASSERT_EQ(error, 0);
    }
    void TearDown() override {
        ReleasePorts({kPort});
        SerialDeviceSimulateLines("", 0);
    }
    ModemStatus Status() {
        ModemStatus status;
        int error = 0;
        ComModemStatus(kPort, status, error);
        return status;
    }
    int Waiting() {
        int sent = 0, waiting = 0, error = 0;
        ComOutputStatus(kPort, sent, waiting, error);
        return waiting;
    }
};

TEST_F(SerialModem, StatusFollowsTheLinesWithTheirChanges) {
    ModemStatus s = Status();
    EXPECT_EQ((std::array{s.dcd, s.ri, s.dsr, s.cts}), (std::array{1, 0, 1, 1}));
    EXPECT_EQ((std::array{s.deltaDcd, s.trailingRi, s.deltaDsr, s.deltaCts}),
              (std::array{0, 0, 0, 0}));

    // Carrier drops: the first sample that sees it flags the change.
    SerialDeviceSetSimulatedInputs(kLineDsr | kLineCts | kLineRi);
    ASSERT_TRUE(Eventually([&] { return (s = Status()).dcd == 0; }));
    EXPECT_EQ(s.deltaDcd, 1);
    EXPECT_EQ(s.ri, 1);
    // Ring ends: trailing edge.
    SerialDeviceSetSimulatedInputs(kLineDsr | kLineCts);
    ASSERT_TRUE(Eventually([&] { return (s = Status()).ri == 0; }));
    EXPECT_EQ(s.trailingRi, 1);
    // No change: the flags of change clear at the next sample.
    ASSERT_TRUE(Eventually([&] {
        s = Status();
        return s.deltaDcd + s.trailingRi + s.deltaDsr + s.deltaCts == 0;
    }));
    EXPECT_EQ(s.dcd, 0);
    EXPECT_EQ(s.dsr, 1);
}

TEST_F(SerialModem, CtsFlowHoldsOutputWhileCtsIsOff) {
    int error = 1;
    ComSetCtsFlow(kPort, true, error);
    EXPECT_EQ(error, 0);
    SerialDeviceSetSimulatedInputs(kLineDcd | kLineDsr);
    ModemStatus s;
    ASSERT_TRUE(Eventually([&] { return (s = Status()).cts == 0; }));
    EXPECT_EQ(s.deltaCts, 1);
    ComWrite(kPort, "held", error);
    ASSERT_EQ(error, 0);
    EXPECT_EQ(pty.ReadMaster(1, 300), "");
    EXPECT_EQ(Waiting(), 4);

    SerialDeviceSetSimulatedInputs(kIdle);
    EXPECT_EQ(pty.ReadMaster(4), "held");

    // Without flow control, CTS does not matter.
    ComSetCtsFlow(kPort, false, error);
    SerialDeviceSetSimulatedInputs(kLineDcd | kLineDsr);
    ASSERT_TRUE(Eventually([&] { return Status().cts == 0; }));
    ComWrite(kPort, "free", error);
    EXPECT_EQ(pty.ReadMaster(4), "free");
}

TEST_F(SerialModem, DtrAndRtsAreRaisedAtOpenAndPutBackAtClose) {
    EXPECT_EQ(SerialDeviceSimulatedOutputs(), kLineDtr | kLineRts);
    int error = 1;
    ComSetDtr(kPort, false, error);
    EXPECT_EQ(error, 0);
    EXPECT_EQ(SerialDeviceSimulatedOutputs(), kLineRts);
    ComSetRts(kPort, false, error);
    EXPECT_EQ(SerialDeviceSimulatedOutputs(), 0);
    ComSetDtr(kPort, true, error);
    EXPECT_EQ(SerialDeviceSimulatedOutputs(), kLineDtr);
    ComSetRts(kPort, true, error);
    EXPECT_EQ(SerialDeviceSimulatedOutputs(), kLineDtr | kLineRts);

    // Found with both off at open: both off again after close.
    ComClose(kPort, error);
    ASSERT_EQ(error, 0);
    EXPECT_EQ(SerialDeviceSimulatedOutputs(), 0);
}

TEST_F(SerialModem, LinesFoundOnAreLeftOnAtClose) {
    int error = 1;
    ComClose(kPort, error);
    ComReleaseSlot(kPort, error);
    // The BBS left DTR up for its connected caller, RTS down: closing leaves exactly that.
    SerialDeviceSimulateLines(pty.path.c_str(), kIdle | kLineDtr);
    ComOpen(kPort, 2400, 0, 1, 8, error);
    ASSERT_EQ(error, 0);
    EXPECT_EQ(SerialDeviceSimulatedOutputs(), kLineDtr | kLineRts);
    ComSetDtr(kPort, false, error);
    ComClose(kPort, error);
    ASSERT_EQ(error, 0);
    EXPECT_EQ(SerialDeviceSimulatedOutputs(), kLineDtr);
}

TEST(SerialModemLines, DtrAndRtsNeedAPortOpenedBefore) {
    PtyPair pty(7);
    int error = 0;
    ComSetDtr(7, true, error);
    EXPECT_EQ(error, kComNeverOpened);
    ComSetRts(7, false, error);
    EXPECT_EQ(error, kComNeverOpened);
    ComOpen(7, 9600, 0, 1, 8, error);
    ASSERT_EQ(error, 0);
    ComClose(7, error);
    ComSetDtr(7, true, error);
    EXPECT_EQ(error, 0);  // closed, but opened once
    ReleasePorts({7});
}

}  // namespace
