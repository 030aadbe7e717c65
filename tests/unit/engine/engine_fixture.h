// Fixture for the caller I/O engine: a fresh door with both local windows, the test clock at
// 10:00 on a Monday, local keys through the keyboard decoder, and on request a caller on a
// pseudo-terminal that stands for the modem line (the serial driver opens its slave side).
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "device/serial.h"
#include "device/window.h"
#include "engine/caller_line.h"
#include "platform/clock.h"
#include "platform/program_end.h"
#include "platform/terminal/local_keyboard.h"
#include "platform/terminal/video_memory.h"
#include "platform/wait.h"
#include "state/door_state.h"

namespace engine_test {

inline std::string AllKeys() {
    std::string keys;
    for (int c = 1; c <= 255; ++c) keys += static_cast<char>(c);
    return keys;
}

// The text of one screen row (1-based), trailing blanks dropped.
inline std::string ScreenRow(int row) {
    const uint8_t* video = VideoMemory();
    std::string text;
    for (int col = 0; col < kScreenColumns; ++col) {
        char c = static_cast<char>(video[((row - 1) * kScreenColumns + col) * 2]);
        text += c == '\0' ? ' ' : c;
    }
    return text.substr(0, text.find_last_not_of(' ') + 1);
}

// The work window's rows joined by new lines, empty rows at the end dropped.
inline std::string WorkWindowText() {
    std::string text;
    for (int row = 1; row <= 23; ++row) text += ScreenRow(row) + "\n";
    while (text.size() >= 2 && text[text.size() - 1] == '\n' && text[text.size() - 2] == '\n')
        text.pop_back();
    return text == "\n" ? "" : text;
}

// The attribute of a cell (1-based row and column).
inline uint8_t AttributeAt(int row, int col) {
    return VideoMemory()[((row - 1) * kScreenColumns + (col - 1)) * 2 + 1];
}

// Gives a death test's child a limit of its own: a child that runs far past what it needs (a
// wrong clock, a wake-up that never comes) is ended by SIGALRM and fails, instead of spinning
// or waiting until ctest's own time-out.
inline void LimitDeathTestRun(unsigned seconds = 60) {
    alarm(seconds);
}

// Program-end hook for death tests: the work window goes to stderr, for the matcher.
inline void DumpScreenAtExit() {
    std::string text = WorkWindowText();
    [[maybe_unused]] ssize_t n = write(2, text.data(), text.size());
}

class EngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        ResetDoorState();
        door.sysopConsole = true;
        ResetRemoteKeys();
        WinReset();
        for (int i = 0; i < kVideoBytes; ++i) VideoMemory()[i] = 0;
        int error = 0;
        WinDefine(1, 0, 1, 1, 23, 80, error);
        WinAnsiOn(1, error);
        WinDefine(2, 0, 24, 1, 25, 80, error);
        WinAnsiOn(2, error);
        WinSetAttribute(1, 7, error);
        while (!KeyboardRead().empty() || KeyboardHasKey()) {
        }
        ClockUseTestTime(0, 10 * 3600.0);
        door.currentWindow = 1;
        door.baudRate = 1;
        door.currentForeground = 7;
        door.inputColour = 11;
        door.allKeys = AllKeys();
        door.allowedKeys = door.allKeys;
        door.keyboardTimeout = 300;
        door.fileNotFoundText = "File not found - Please report to sysop!";
        door.logoffMinute = 10 * 60 + 500;
        door.userName = "JOHN SMITH";
        door.firstName = "JOHN";
        door.sysopName = "Ann Sysop";
        door.boardName = "The Board";
    }

    void TearDown() override {
        if (master_ == -2) {  // the caller hung up: this line is finished
            int error = 0;
            ComClose(1, error);
            ComReleaseSlot(1, error);
            close(slave_);
            master_ = slave_ = -1;
        }
        ClockUseSystemTime();
    }

    // Connects a caller; graphics 0 plain, 1 ANSI. One pseudo-terminal serves every test of
    // the process (opening a fresh one per test would mostly test the driver's reopening).
    void ConnectCaller(int graphics = 1) {
        const char* bound = getenv("TOLVANES_COM1");
        int speed = 0, parity = 0, stopBits = 0, dataBits = 0, error = 0;
        ComGetLineSettings(1, speed, parity, stopBits, dataBits, error);
        if (master_ >= 0 && (error != 0 || !bound || lineName_ != bound)) {
            // Another test took port 1 meanwhile.
            ComClose(1, error);
            ComReleaseSlot(1, error);
            close(master_);
            close(slave_);
            master_ = slave_ = -1;
        }
        if (master_ < 0) {
            char name[256];
            ASSERT_EQ(openpty(&master_, &slave_, name, nullptr, nullptr), 0);
            fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
            setenv("TOLVANES_COM1", name, 1);
            lineName_ = name;
            ComClose(1, error);
            ComReleaseSlot(1, error);
            ComOpen(1, 19200, 0, 1, 8, error);
            if (error != 0) {
                // No test of the fixture can go on without the caller's line (its waits would
                // wait for ever): the test program ends here, failed.
                ADD_FAILURE() << "port 1 did not open on " << name << ": error " << error;
                std::fflush(stdout);
                std::_Exit(1);
            }
        }
        door.baudRate = 19200;
        door.comPort = 1;
        door.graphicsMode = graphics;
        CallerReceives();  // whatever an earlier test left on the line
        while (!ComRead(1, kComReadMax, error).empty()) {
        }
    }

    // Everything the caller has received since the last call.
    std::string CallerReceives() {
        std::string bytes;
        int error = 0;
        ComPushOutput(1, error);  // what the door's next wait would send
        for (int quiet = 0; quiet < 3;) {
            int sent = 0, waiting = 0;
            ComOutputStatus(1, sent, waiting, error);
            pollfd p{master_, POLLIN, 0};
            if (poll(&p, 1, 20) > 0 && (p.revents & POLLIN)) {
                char buffer[4096];
                ssize_t n = read(master_, buffer, sizeof buffer);
                if (n > 0) {
                    bytes.append(buffer, n);
                    quiet = 0;
                    continue;
                }
            }
            if (waiting == 0) ++quiet;
        }
        return bytes;
    }

    // Reads until count bytes have come (or ten idle seconds passed), for texts larger than
    // the transmit queue; may run on a thread of its own (the door's side then waits for the
    // line to take the rest itself, as the door does).
    std::string CallerReceivesBytes(size_t count) {
        std::string bytes;
        for (int idle = 0; bytes.size() < count && idle < 500;) {
            pollfd p{master_, POLLIN, 0};
            char buffer[4096];
            ssize_t n = poll(&p, 1, 20) > 0 ? read(master_, buffer, sizeof buffer) : 0;
            if (n > 0) {
                bytes.append(buffer, n);
                idle = 0;
            } else {
                ++idle;
            }
        }
        return bytes;
    }

    // The caller types: the bytes go down the line and wait in the receive queue.
    void CallerTypes(const std::string& bytes) {
        int before = 0, error = 0;
        ComInputCount(1, before, error);
        ASSERT_EQ(write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
        for (int tries = 0; tries < 200; ++tries) {
            int count = 0;
            ComInputCount(1, count, error);
            if (count >= before + static_cast<int>(bytes.size())) return;
            usleep(5000);
        }
        FAIL() << "the driver never received the caller's keys";
    }

    // Runs on the system clock (for tests where a scripted caller answers in real time).
    void UseSystemClock() {
        ClockUseSystemTime();
        door.logoffMinute = static_cast<Number>(ClockWholeMinutes() + 500);
    }

    // The caller hangs up.
    void CallerHangsUp() {
        close(master_);
        master_ = -2;
    }

    // Waits (generously) until the serial driver has seen the hang-up.
    void DriverSeesHangUp() {
        for (int tries = 0; tries < 1000; ++tries) {
            ModemStatus status;
            int error = 0, count = 0;
            ComInputCount(1, count, error);  // the door's look at the line finds the hang-up
            ComModemStatus(1, status, error);
            if (error != 0 || status.dcd == 0) return;
            usleep(5000);
        }
        FAIL() << "the driver never saw the hang-up";
    }

    static inline int master_ = -1;
    static inline int slave_ = -1;
    static inline std::string lineName_;
};

// A caller at the other end of the line: reads everything the door sends and, each time the
// next trigger text of its script appears, types the reply.
class ScriptedCaller {
public:
    using Script = std::vector<std::pair<std::string, std::string>>;
    ScriptedCaller(int master, Script script) : master_(master), script_(std::move(script)) {
        thread_ = std::thread([this] { Run(); });
    }
    ~ScriptedCaller() { Stop(); }

    // Waits until the line has been quiet a moment, then gives everything received (what the
    // door still has for the line sent first, as its waits would send it).
    std::string Finish() {
        for (int round = 0, waiting = 1; waiting > 0 && round < 2500; ++round) {
            WaitForEvent(0);  // serves the line; the test clock stands still
            int sent = 0, error = 0;
            ComOutputStatus(1, sent, waiting, error);
            if (error != 0) break;
            if (waiting > 0) usleep(2000);
        }
        for (;;) {
            size_t before = Received().size();
            usleep(150000);
            if (Received().size() == before) break;
        }
        Stop();
        return received_;
    }

    std::string Received() {
        std::lock_guard<std::mutex> lock(mutex_);
        return received_;
    }

private:
    void Stop() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
    }

    void Run() {
        size_t next = 0, searchFrom = 0;
        while (!stop_) {
            pollfd p{master_, POLLIN, 0};
            char buffer[4096];
            ssize_t n = poll(&p, 1, 10) > 0 ? read(master_, buffer, sizeof buffer) : 0;
            std::lock_guard<std::mutex> lock(mutex_);
            if (n > 0) received_.append(buffer, n);
            if (next < script_.size()) {
                size_t at = received_.find(script_[next].first, searchFrom);
                if (at != std::string::npos) {
                    const std::string& reply = script_[next].second;
                    [[maybe_unused]] ssize_t w = write(master_, reply.data(), reply.size());
                    searchFrom = at + script_[next].first.size();
                    ++next;
                }
            }
        }
    }

    int master_;
    Script script_;
    std::thread thread_;
    std::mutex mutex_;
    std::string received_;
    std::atomic<bool> stop_{false};
};

}  // namespace engine_test
