// The serial port set-up over a pseudo-terminal standing in for the caller's line: speed codes,
// the locked rate, line settings, the IRQ/address override and the two messages that end the
// program.
#include "setup/port_setup.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <map>
#include <string>

#include "device/serial.h"
#include "device/serial_pty.h"
#include "setup/port_speed.h"
#include "state/door_state.h"

namespace {

// The number also appears in the variable name TOLVANES_COM3 that some tests set, so the two have
// to change together.
constexpr int kPort = 3;

// The terminal's rate constants of the standard rates.
const std::map<int32_t, speed_t> kBaudCodes = {
    {300, B300},   {600, B600},     {1200, B1200},   {2400, B2400},   {4800, B4800},
    {9600, B9600}, {19200, B19200}, {38400, B38400}, {57600, B57600}, {115200, B115200},
};

class PortSetup : public ::testing::Test {
protected:
    void SetUp() override {
        // In this style the death tests start the test program anew for the child instead of only
        // forking, which keeps them reliable when threads exist.
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        ResetDoorState();
        door.comPort = kPort;
        door.dataBits = 8;
        door.baudRate = 2400;
    }
    // This runs even after a failed ASSERT, so a port left open by one test does not reach the
    // next.
    void TearDown() override { ReleasePorts({kPort}); }

    // The line settings the driver holds for the port.
    void LineSettings(int& speedCode, int& parity, int& stopBits, int& dataBits) {
        int error = 0;
        ComGetLineSettings(kPort, speedCode, parity, stopBits, dataBits, error);
        EXPECT_EQ(error, 0);
    }

    // As a member, the pseudo-terminal exists before SetUp and is destroyed after TearDown, so the
    // port is released while its line is still there.
    PtyPair pty{kPort};
};

TEST(PortSpeed, SpeedCodesAndCommandLineItems) {
    // Speeds up to 32767 are their own code. Above that, 38400, 57600 and 115200 become the
    // negative of a hundredth, as 38400 gives -384, while 76800 keeps only its low 16 bits: 76800
    // - 65536 = 11264.
    const std::pair<int32_t, int> codes[] = {
        {300, 300},      {2400, 2400},  {19200, 19200}, {32767, 32767}, {38400, -384},
        {115200, -1152}, {57600, -576}, {76800, 11264}, {0, 0},
    };
    for (const auto& [speed, code] : codes) EXPECT_EQ(ComSpeedCode(speed), code) << speed;
    EXPECT_EQ(IrqOfItem("IRQ=5"), 5);
    EXPECT_EQ(IrqOfItem(""), 0);
    // The digits after &H are hexadecimal: 2 * 256 + 14 * 16 + 8 = 744. The next check shows that
    // the letters may be small.
    EXPECT_EQ(AddressOfItem("ADDR=&H2E8"), 744);
    EXPECT_EQ(AddressOfItem("ADDR=&h3f8"), 0x3f8);
    EXPECT_EQ(AddressOfItem(""), 0);
}

TEST_F(PortSetup, OpensAtTheDropFileSpeedWithEightDataBitsAndNoParity) {
    ASSERT_FALSE(pty.path.empty());
    OpenComPort("", "");
    int speed, parity, stop, bits;
    LineSettings(speed, parity, stop, bits);
    EXPECT_EQ(speed, 2400);
    EXPECT_EQ(parity, 0);
    EXPECT_EQ(stop, 1);
    EXPECT_EQ(bits, 8);
}

TEST_F(PortSetup, EveryStandardRateOpensTheDeviceAtThatRate) {
    for (int32_t rate : {300, 600, 1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200}) {
        SCOPED_TRACE(rate);
        door.baudRate = rate;
        OpenComPort("", "");
        int speed, parity, stop, bits;
        LineSettings(speed, parity, stop, bits);
        EXPECT_EQ(speed, ComSpeedCode(rate));
        termios t{};
        // The rate is read back from the terminal itself, since the driver's own record could be
        // right while the device runs at another speed.
        ASSERT_EQ(tcgetattr(pty.slave, &t), 0);
        EXPECT_EQ(cfgetospeed(&t), kBaudCodes.at(rate));
        int error = 0;
        // Closing in each round makes the next OpenComPort set up the device again at the new
        // rate.
        ComClose(kPort, error);
    }
}

TEST_F(PortSetup, AHandedOverLineTakesAnyRateAsTheDropFileGaveIt) {
    // The fd: form hands over a descriptor that is already open instead of a path to open. The
    // rates below include 31337 and 0, which are no standard rates, and must be accepted
    // unchanged.
    setenv("TOLVANES_COM3", ("fd:" + std::to_string(pty.slave)).c_str(), 1);
    for (int32_t rate : {57600, 115200, 31337, 0}) {
        SCOPED_TRACE(rate);
        door.baudRate = rate;
        OpenComPort("", "");
        EXPECT_EQ(door.baudRate, rate);  // what the status line and the macros show
        int error = 0;
        ComClose(kPort, error);
        EXPECT_EQ(error, 0);
    }
}

// A drop file that gives no rate (CALLINFO.BBS's code 7): a terminal keeps the rate it is set
// to, handed over or not; a socket gets 38400, the rate that stands for a line without one.
TEST_F(PortSetup, WithoutARateFromTheDropFileTheLineKeepsItsOwn) {
    termios t;
    ASSERT_EQ(tcgetattr(pty.slave, &t), 0);
    // 4800 differs from the 2400 that SetUp puts in the door, so finding it afterwards proves that
    // it was read from the line.
    cfsetospeed(&t, B4800);
    cfsetispeed(&t, B4800);
    ASSERT_EQ(tcsetattr(pty.slave, TCSANOW, &t), 0);
    int sockets[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sockets), 0);
    const std::pair<std::string, int32_t> cases[] = {{pty.path, 4800},
                                                     {"fd:" + std::to_string(pty.slave), 4800},
                                                     {"fd:" + std::to_string(sockets[0]), 38400}};
    for (const auto& [line, rate] : cases) {
        SCOPED_TRACE(line);
        setenv("TOLVANES_COM3", line.c_str(), 1);
        door.baudRate = kRateNotGiven;
        OpenComPort("", "");
        EXPECT_EQ(door.baudRate, rate);
        int speedCode, parity, stopBits, dataBits;
        LineSettings(speedCode, parity, stopBits, dataBits);
        // 38400 does not fit the positive codes and is reported as -384, while 4800 is its own
        // code.
        EXPECT_EQ(speedCode, rate == 38400 ? -384 : rate);
        ReleasePorts({kPort});
    }
    close(sockets[0]);
    close(sockets[1]);
}

TEST_F(PortSetup, LockedRateWinsAndSevenDataBitsUseEvenParity) {
    door.lockedBaud = 38400;
    door.dataBits = 7;
    OpenComPort("", "");
    EXPECT_EQ(door.baudRate, 38400);
    int speed, parity, stop, bits;
    LineSettings(speed, parity, stop, bits);
    EXPECT_EQ(speed, -384);
    // Parity code 2 is even parity; the test with eight data bits gets 0 for none.
    EXPECT_EQ(parity, 2);
    EXPECT_EQ(stop, 1);
    EXPECT_EQ(bits, 7);
}

TEST_F(PortSetup, IrqAndAddressTogetherOverrideThePortTable) {
    int address, irq, error = 0;
    ComGetPortConfig(kPort, address, irq, error);
    // The port's values are taken before any override and compared later, so the test does not
    // depend on what the table holds.
    const int standardAddress = address, standardIrq = irq;

    OpenComPort("IRQ=5", "");  // one item alone changes nothing
    ComGetPortConfig(kPort, address, irq, error);
    EXPECT_EQ(address, standardAddress);
    EXPECT_EQ(irq, standardIrq);
    // The port is released between the two opens, so the second starts from a closed port and its
    // result is due to the two items alone.
    ReleasePorts({kPort});

    OpenComPort("IRQ=5", "ADDR=&H2E8");
    ComGetPortConfig(kPort, address, irq, error);
    EXPECT_EQ(address, 744);
    EXPECT_EQ(irq, 5);
}

TEST_F(PortSetup, RefusedOverrideEndsTheProgram) {
    // The statement runs in a child process, so the exit with code 1 ends the child and the test
    // goes on to compare its message.
    EXPECT_EXIT(OpenComPort("IRQ=99", "ADDR=&H2E8"), ::testing::ExitedWithCode(1),
                "Not able to set new IRQ and Address");
}

TEST_F(PortSetup, PortErrorsEndTheProgramWithTheDriverCode) {
    door.baudRate = 76800;
    EXPECT_EXIT(OpenComPort("", ""), ::testing::ExitedWithCode(1), "Error -2 opening comm port");
    // The rate is made valid again, so the second message can only be caused by port number 17,
    // which gives -1 where the bad rate gave -2.
    door.baudRate = 2400;
    door.comPort = 17;
    EXPECT_EXIT(OpenComPort("", ""), ::testing::ExitedWithCode(1), "Error -1 opening comm port");
}

}  // namespace
