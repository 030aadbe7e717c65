// Port numbers, slots, speed codes, line settings and the port table.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "platform/line/serial_device.h"
#include "serial_pty.h"

namespace {

// Checks which port numbers, speed codes, line settings and table entries the serial driver
// accepts, and which error code it reports for the rest. A test normally builds a PtyPair first,
// because that names the pseudo-terminal as the port's device, and only then calls ComOpen.
// Opening binds a port to one of two slots, and the binding outlives ComClose until
// ComReleaseSlot. Slots and port table are shared by the whole process, so tests that get a port
// open finish with ReleasePorts to leave both slots free for the next one.
TEST(SerialPorts, PortOutsideOneToSixteenIsRefusedByEveryOperation) {
    PtyPair a(1), b(2);
    for (int port : {0, 17, -1}) {
        std::vector<int> errors;
        int e = 0, n = 0, m = 0, p = 0, q = 0;
        ModemStatus status;
        ComOpen(port, 2400, 0, 1, 8, e);
        errors.push_back(e);
        ComClose(port, e);
        errors.push_back(e);
        ComReleaseSlot(port, e);
        errors.push_back(e);
        ComRead(port, 1, e);
        errors.push_back(e);
        ComWrite(port, "x", e);
        errors.push_back(e);
        ComInputCount(port, n, e);
        errors.push_back(e);
        ComOutputStatus(port, n, m, e);
        errors.push_back(e);
        ComModemStatus(port, status, e);
        errors.push_back(e);
        ComSetCtsFlow(port, true, e);
        errors.push_back(e);
        ComSetDtr(port, true, e);
        errors.push_back(e);
        ComSetRts(port, true, e);
        errors.push_back(e);
        ComSuspend(port, e);
        errors.push_back(e);
        ComResume(port, e);
        errors.push_back(e);
        ComGetLineSettings(port, n, m, p, q, e);
        errors.push_back(e);
        ComSetPortConfig(port, 0x2F8, 3, e);
        errors.push_back(e);
        ComGetPortConfig(port, n, m, e);
        errors.push_back(e);
        for (int error : errors) EXPECT_EQ(error, kComBadPort) << "port " << port;
    }
    // Nothing was bound: both slots are still free.
    int e = 1;
    ComOpen(1, 2400, 0, 1, 8, e);
    EXPECT_EQ(e, 0);
    ComOpen(2, 2400, 0, 1, 8, e);
    EXPECT_EQ(e, 0);
    ReleasePorts({1, 2});
}

TEST(SerialPorts, ThirdPortWaitsForAReleasedSlot) {
    PtyPair a(1), b(2), c(3);
    int e = 1;
    ComOpen(1, 9600, 0, 1, 8, e);
    ASSERT_EQ(e, 0);
    ComOpen(2, 9600, 0, 1, 8, e);
    ASSERT_EQ(e, 0);
    // Closing ends traffic but keeps the binding. Port 1 (open) and port 2 (closed) therefore
    // still hold both slots when port 3 asks for one.
    ComClose(2, e);
    ASSERT_EQ(e, 0);
    ComOpen(3, 9600, 0, 1, 8, e);
    EXPECT_EQ(e, kComNoSlot);  // port 2 is closed but still bound
    // A slot can't be taken from under an open port: port 1 must be closed before it can be
    // released, while the closed port 2 can be released at once.
    ComReleaseSlot(1, e);
    EXPECT_EQ(e, kComSlotOpen);
    ComReleaseSlot(2, e);
    EXPECT_EQ(e, 0);
    ComOpen(3, 9600, 0, 1, 8, e);
    EXPECT_EQ(e, 0);
    ComWrite(3, "three", e);
    EXPECT_EQ(c.ReadMaster(5), "three");
    // Port 2 is already released here; ReleasePorts ignores the error codes, so listing it again
    // does no harm.
    ReleasePorts({1, 2, 3});
}

// A port that is bound but closed must answer kComNotOpen, a second ComClose included. ComSetDtr
// is not in this list because it still succeeds on a closed port that was opened once, as the
// modem line tests show.
TEST(SerialPorts, OperationsOnABoundClosedPortReportNotOpen) {
    PtyPair a(4);
    int e = 1, n = 0, m = 0, p = 0, q = 0;
    ModemStatus status;
    ComOpen(4, 9600, 0, 1, 8, e);
    ASSERT_EQ(e, 0);
    ComClose(4, e);
    ASSERT_EQ(e, 0);
    ComClose(4, e);
    EXPECT_EQ(e, kComNotOpen);
    ComRead(4, 1, e);
    EXPECT_EQ(e, kComNotOpen);
    ComWrite(4, "x", e);
    EXPECT_EQ(e, kComNotOpen);
    ComInputCount(4, n, e);
    EXPECT_EQ(e, kComNotOpen);
    ComOutputStatus(4, n, m, e);
    EXPECT_EQ(e, kComNotOpen);
    ComModemStatus(4, status, e);
    EXPECT_EQ(e, kComNotOpen);
    ComSuspend(4, e);
    EXPECT_EQ(e, kComNotOpen);
    ComResume(4, e);
    EXPECT_EQ(e, kComNotOpen);
    ComGetLineSettings(4, n, m, p, q, e);
    EXPECT_EQ(e, kComNotOpen);
    ReleasePorts({4});
}

TEST(SerialPorts, DeviceThatIsNoTerminalIsNoUart) {
    // No PtyPair here: the variable is set by hand to a device that exists but is no terminal,
    // then to a path that does not exist. Both end in the same error code.
    setenv("TOLVANES_COM5", "/dev/null", 1);
    int e = 0;
    ComOpen(5, 9600, 0, 1, 8, e);
    EXPECT_EQ(e, kComNoUart);
    setenv("TOLVANES_COM5", "/nonexistent/tty", 1);
    ComOpen(5, 9600, 0, 1, 8, e);
    EXPECT_EQ(e, kComNoUart);
    // The environment belongs to the whole process, so the bad path would otherwise stay in force
    // for a later open of port 5.
    unsetenv("TOLVANES_COM5");
}

TEST(SerialPorts, EverySpeedCodeOpensAtItsRate) {
    PtyPair a(1);
    // Pairs of speed code and expected bit rate. Up to 19200 the code is the rate itself; above
    // that it is the negative of the rate divided by 100, so -384 means 38400 and -1152 means
    // 115200.
    const int codes[][2] = {{50, 50},      {75, 75},       {110, 110},     {134, 134},
                            {150, 150},    {300, 300},     {600, 600},     {1200, 1200},
                            {1800, 1800},  {2000, 2000},   {2400, 2400},   {4800, 4800},
                            {9600, 9600},  {14400, 14400}, {19200, 19200}, {-384, 38400},
                            {-576, 57600}, {-1152, 115200}};
    for (const auto& [code, rate] : codes) {
        int e = 1;
        ComOpen(1, code, 0, 1, 8, e);
        ASSERT_EQ(e, 0) << code;
        // The test's own slave descriptor refers to the same terminal the driver opened by path,
        // so the rate is checked on the device and not only in what the driver reports.
        EXPECT_EQ(SerialDeviceRate(a.slave), rate) << code;
        int speed = 0, parity = -1, stop = 0, data = 0;
        ComGetLineSettings(1, speed, parity, stop, data, e);
        // The settings come back as the code that was passed in: -384, not 38400.
        EXPECT_EQ(speed, code);
        ComClose(1, e);
    }
    ReleasePorts({1});
}

TEST(SerialPorts, BadLineSettingsAreRefusedInOrder) {
    PtyPair a(1);
    struct Case {
        int speed, parity, stop, data, error;
    };
    // Settings are judged in the order speed, parity, stop bits, data bits, and the first bad one
    // decides the error. Rows with several bad values prove it: -385 with 9, 9, 9 reports the
    // speed, and 2400 with parity 4, stop 3, data 4 reports the stop bits, which also shows that
    // parity 4 is valid.
    const Case cases[] = {
        {38400, 0, 1, 8, kComBadSpeed},   {57600, 0, 1, 8, kComBadSpeed},
        {0, 0, 1, 8, kComBadSpeed},       {-385, 9, 9, 9, kComBadSpeed},
        {2400, 5, 1, 8, kComBadParity},   {2400, -1, 9, 9, kComBadParity},
        {2400, 4, 0, 8, kComBadStopBits}, {2400, 4, 3, 4, kComBadStopBits},
        {2400, 0, 1, 4, kComBadDataBits}, {2400, 0, 2, 9, kComBadDataBits},
    };
    for (const Case& c : cases) {
        int e = 0;
        ComOpen(1, c.speed, c.parity, c.stop, c.data, e);
        EXPECT_EQ(e, c.error) << c.speed << " " << c.parity << " " << c.stop << " " << c.data;
        // A refused open must not leave the port half open, so a write right after it still finds
        // it closed.
        ComWrite(1, "x", e);
        EXPECT_EQ(e, kComNotOpen);
    }
    int e = 1;
    ComOpen(1, -384, 2, 2, 7, e);
    EXPECT_EQ(e, 0);
    int speed = 0, parity = 0, stop = 0, data = 0;
    ComGetLineSettings(1, speed, parity, stop, data, e);
    EXPECT_EQ(speed, -384);
    EXPECT_EQ(parity, 2);
    EXPECT_EQ(stop, 2);
    EXPECT_EQ(data, 7);
    ReleasePorts({1});
}

// The only test that changes the port table: defaults, an override, then the PS/2 layout.
TEST(SerialPorts, PortTableKeepsItsEntries) {
    // Reads all 16 entries, so every comparison also catches a change to a port that was not meant
    // to change. Port n sits at index n - 1.
    auto table = [] {
        std::vector<std::pair<int, int>> entries;
        for (int port = 1; port <= 16; ++port) {
            int base = 0, irq = 0, e = 1;
            ComGetPortConfig(port, base, irq, e);
            EXPECT_EQ(e, 0);
            entries.emplace_back(base, irq);
        }
        return entries;
    };
    std::vector<std::pair<int, int>> expected = {{0x3F8, 4}, {0x2F8, 3}, {0x3E8, 4}, {0x2E8, 3},
                                                 {0x3F8, 4}, {0x2F8, 4}, {0x3E8, 4}, {0x2E8, 4},
                                                 {0x3F8, 4}, {0x3F8, 4}, {0x3F8, 4}, {0x3F8, 4},
                                                 {0x3F8, 4}, {0x3F8, 4}, {0x3F8, 4}, {0x3F8, 4}};
    EXPECT_EQ(table(), expected);

    PtyPair pty(9);
    int e = 0;
    // 16 and -1 lie just outside the accepted range; 15, set below, is still taken. A refused IRQ
    // must leave the base address unchanged too.
    for (int irq : {16, -1, 255}) {
        ComSetPortConfig(9, 0x2E8, irq, e);
        EXPECT_EQ(e, kComBadIrq);
    }
    EXPECT_EQ(table(), expected);
    ComSetPortConfig(9, 0x2E8, 15, e);
    EXPECT_EQ(e, 0);
    expected[8] = {0x2E8, 15};
    EXPECT_EQ(table(), expected);
    // The table chooses no device: port 9 still reaches its own.
    ComOpen(9, 2400, 0, 1, 8, e);
    ASSERT_EQ(e, 0);
    ComWrite(9, "nine", e);
    EXPECT_EQ(pty.ReadMaster(4), "nine");
    ReleasePorts({9});

    // The PS/2 layout replaces the whole table, the override included: port 9 goes from IRQ 15
    // back to 3.
    ComUsePs2Ports();
    expected = {{0x3F8, 4},  {0x2F8, 3},  {0x3220, 3}, {0x3228, 3}, {0x4220, 3}, {0x4228, 3},
                {0x5220, 3}, {0x5228, 3}, {0x2E8, 3},  {0x3F8, 3},  {0x3F8, 3},  {0x3F8, 3},
                {0x3F8, 3},  {0x3F8, 3},  {0x3F8, 3},  {0x3F8, 3}};
    EXPECT_EQ(table(), expected);
}

}  // namespace
