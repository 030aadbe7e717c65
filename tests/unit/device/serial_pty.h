// Pseudo-terminal pairs standing in for the caller's serial line: the driver opens the slave
// (named through TOLVANES_COM<n>), the test plays the caller on the master.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <initializer_list>
#include <string>
#include <thread>

#include "device/serial.h"
#include "platform/wait.h"

// Reads the caller's end of a line until `count` bytes came or nothing more arrives for
// `quietMs`. Unless the door runs on another thread (doorWaits false), the door waits meanwhile
// as it does while its output drains: its waits hand the gathered and queued output to the line.
inline std::string ReadCallerEnd(int fd, std::size_t count, int quietMs, bool doorWaits = true) {
    std::string got;
    char buffer[4096];
    auto quietSince = std::chrono::steady_clock::now();
    while (got.size() < count) {
        if (doorWaits) WaitForEventWhileStreaming(0);
        pollfd p = {fd, POLLIN, 0};
        if (poll(&p, 1, doorWaits ? 5 : quietMs) > 0) {
            ssize_t n = read(fd, buffer, sizeof buffer);
            if (n <= 0) break;
            got.append(buffer, static_cast<std::size_t>(n));
            quietSince = std::chrono::steady_clock::now();
        } else if (!doorWaits || std::chrono::steady_clock::now() - quietSince >=
                                     std::chrono::milliseconds(quietMs)) {
            break;
        }
    }
    return got;
}

struct PtyPair {
    int master = -1;
    int slave = -1;
    std::string path;
    int port = 0;

    // Opens a pair and names its slave as the device of `port`.
    explicit PtyPair(int port) : port(port) {
        char name[128];
        if (openpty(&master, &slave, name, nullptr, nullptr) != 0) return;
        path = name;
        fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
        setenv(("TOLVANES_COM" + std::to_string(port)).c_str(), name, 1);
    }
    ~PtyPair() {
        CloseMaster();
        if (slave >= 0) close(slave);
    }
    void CloseMaster() {
        if (master >= 0) close(master);
        master = -1;
    }

    // Reads from the master until `count` bytes came or nothing more arrives for `quietMs`,
    // the door waiting meanwhile as it does while its output drains.
    std::string ReadMaster(std::size_t count, int quietMs = 3000) const {
        return ReadCallerEnd(master, count, quietMs);
    }

    // Writes all of text to the master, waiting for room as needed.
    bool WriteMaster(const std::string& text) const {
        std::size_t done = 0;
        while (done < text.size()) {
            ssize_t n = write(master, text.data() + done, text.size() - done);
            if (n > 0) {
                done += static_cast<std::size_t>(n);
                continue;
            }
            pollfd p = {master, POLLOUT, 0};
            if (poll(&p, 1, 3000) <= 0) return false;
        }
        return true;
    }
};

// Writes to fd (a slave) until the line towards the master takes nothing more; returns the
// bytes written. One refused write is not enough: the kernel moves bytes on to the master's
// side a moment later and so makes room again.
inline std::size_t FillLine(int fd) {
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    const std::string fill(4096, 'x');
    std::size_t filled = 0;
    for (int refused = 0; refused < 3;) {
        ssize_t n = write(fd, fill.data(), fill.size());
        if (n > 0) {
            filled += static_cast<std::size_t>(n);
            refused = 0;
            continue;
        }
        ++refused;
        pollfd p = {fd, POLLOUT, 0};
        poll(&p, 1, 100);
    }
    return filled;
}

// Polls a condition until it holds or a generous time-out passes.
inline bool Eventually(const std::function<bool()>& condition, int timeoutMs = 5000) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < end) {
        if (condition()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return condition();
}

// Closes and releases the given ports, so that the next test starts with both slots free.
inline void ReleasePorts(std::initializer_list<int> ports) {
    for (int port : ports) {
        int error;
        ComClose(port, error);
        ComReleaseSlot(port, error);
    }
}

// A text whose bytes show their position (and so any loss or reordering).
inline std::string Pattern(std::size_t size) {
    std::string text(size, '\0');
    for (std::size_t i = 0; i < size; ++i) text[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
    return text;
}

// A test whose caller's line is a pseudo-terminal opened as `Port` at 115,200, released after.
template <int Port>
class OpenPtyPort : public ::testing::Test {
protected:
    PtyPair pty{Port};
    void SetUp() override {
        ASSERT_GE(pty.master, 0);
        int error = 1;
        ComOpen(Port, -1152, 0, 1, 8, error);
        ASSERT_EQ(error, 0);
    }
    void TearDown() override { ReleasePorts({Port}); }
};
