// What the driver leaves behind: the device's termios as found at open (hang-up-on-close
// cleared), also when the program ends by a signal.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "serial_pty.h"

namespace {

// A line set up the way a BBS might leave it: cooked, echoing, 2400 bit/s, 7E1, hang-up on.
void SetBbsSettings(int fd) {
    termios t;
    ASSERT_EQ(tcgetattr(fd, &t), 0);
    t.c_lflag |= ICANON | ECHO;
    t.c_iflag |= ICRNL | IXON;
    t.c_oflag |= OPOST | ONLCR;
    t.c_cflag = (t.c_cflag & ~(CSIZE | PARODD)) | CS7 | PARENB | HUPCL | CREAD;
    cfsetispeed(&t, B2400);
    cfsetospeed(&t, B2400);
    ASSERT_EQ(tcsetattr(fd, TCSANOW, &t), 0);
}

// Compares two termios, the hang-up-on-close flag aside.
void ExpectSameButHupcl(const termios& before, const termios& after) {
    EXPECT_EQ(before.c_iflag, after.c_iflag);
    EXPECT_EQ(before.c_oflag, after.c_oflag);
    EXPECT_EQ(before.c_lflag, after.c_lflag);
    EXPECT_EQ(before.c_cflag & ~HUPCL, after.c_cflag & ~HUPCL);
    EXPECT_EQ(cfgetospeed(&before), cfgetospeed(&after));
    EXPECT_EQ(std::memcmp(before.c_cc, after.c_cc, sizeof before.c_cc), 0);
    EXPECT_EQ(after.c_cflag & HUPCL, 0u);
}

TEST(SerialRestore, CloseLeavesTheTermiosFoundAtOpen) {
    PtyPair pty(1);
    SetBbsSettings(pty.slave);
    termios before, during, after;
    tcgetattr(pty.slave, &before);
    int e = 1;
    ComOpen(1, 14400, 0, 1, 8, e);
    ASSERT_EQ(e, 0);
    tcgetattr(pty.slave, &during);
    EXPECT_EQ(during.c_lflag & (ICANON | ECHO), 0u);  // raw while the door has it
    EXPECT_NE(during.c_cflag & CLOCAL, 0u);
    ComClose(1, e);
    ASSERT_EQ(e, 0);
    tcgetattr(pty.slave, &after);
    ExpectSameButHupcl(before, after);
    ReleasePorts({1});
}

TEST(SerialRestore, TerminationSignalPutsTheLineBack) {
    PtyPair pty(2);
    SetBbsSettings(pty.slave);
    termios before, after;
    tcgetattr(pty.slave, &before);
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    // The port is held by a program of its own (tests/tools/serial_hold_port.cpp), which the
    // signal ends.
    const std::string readyFd = std::to_string(ready[1]);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        execl(TOLVANES_SERIAL_HOLD_PORT, "serial_hold_port", readyFd.c_str(),
              static_cast<char*>(nullptr));
        std::fprintf(stderr, "execl(%s) failed: %s\n", TOLVANES_SERIAL_HOLD_PORT,
                     std::strerror(errno));
        _exit(127);
    }
    close(ready[1]);
    char c = 0;
    pollfd p = {ready[0], POLLIN, 0};
    ASSERT_EQ(poll(&p, 1, 20000), 1);
    ASSERT_EQ(read(ready[0], &c, 1), 1);
    EXPECT_EQ(c, 'y');
    termios during;
    tcgetattr(pty.slave, &during);
    EXPECT_EQ(during.c_lflag & ICANON, 0u);  // the other process has the line raw
    kill(child, SIGTERM);
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    tcgetattr(pty.slave, &after);
    ExpectSameButHupcl(before, after);
    close(ready[0]);
}

TEST(SerialRestore, ChildProcessEndingLeavesTheLineAlone) {
    PtyPair pty(3);
    int e = 1;
    ComOpen(3, 9600, 0, 1, 8, e);
    ASSERT_EQ(e, 0);
    termios during{}, after{};
    tcgetattr(pty.slave, &during);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) std::exit(0);  // runs the program-end hooks in the child
    int status = 0;
    waitpid(child, &status, 0);
    tcgetattr(pty.slave, &after);
    ExpectSameButHupcl(during, after);
    EXPECT_EQ(during.c_cflag, after.c_cflag);
    ComWrite(3, "still here", e);
    EXPECT_EQ(e, 0);
    EXPECT_EQ(pty.ReadMaster(10), "still here");
    ReleasePorts({3});
}

}  // namespace
