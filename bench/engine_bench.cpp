// Caller I/O engine figures: the CPU DoorInput uses while it waits 30 s for a key (a caller on
// a pseudo-terminal, the sysop's screen on another), and the rate of WriteCoded to the caller
// and the local window over a large coded text beside cat(1) writing the same file into the
// same kind of device, measured in one run.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/resource.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

#include "device/serial.h"
#include "device/window.h"
#include "engine/input.h"
#include "engine/output.h"
#include "platform/clock.h"
#include "platform/terminal/local_terminal.h"
#include "platform/terminal/terminal_view.h"
#include "state/door_state.h"

namespace {

constexpr int kIdleSeconds = 30;
constexpr int kTextLines = 40000;

struct Pty {
    int master = -1, slave = -1;
    std::string path;
    Pty() {
        char name[128];
        termios raw;
        cfmakeraw(&raw);
        openpty(&master, &slave, name, &raw, nullptr);
        path = name;
    }
    ~Pty() {
        close(master);
        close(slave);
    }
};

// Reads a pseudo-terminal's master side until told to stop, counting the bytes.
struct Drain {
    explicit Drain(int fd) : fd_(fd), thread_([this] { Run(); }) {}
    ~Drain() {
        stop_ = true;
        thread_.join();
    }
    // Waits until the count reaches at least n.
    void WaitFor(long n) {
        while (bytes.load() < n) std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    std::atomic<long> bytes{0};

private:
    void Run() {
        char buffer[65536];
        while (!stop_) {
            pollfd p{fd_, POLLIN, 0};
            if (poll(&p, 1, 500) > 0 && (p.revents & POLLIN)) {
                ssize_t n = read(fd_, buffer, sizeof buffer);
                if (n > 0) bytes += n;
            }
        }
    }
    int fd_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

double CpuSeconds() {
    rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

double Since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// A door in remote ANSI mode on the caller's pseudo-terminal, both windows defined.
void OpenDoorOn(const Pty& caller) {
    ResetDoorState();
    WinReset();
    int error = 0;
    WinDefine(1, 0, 1, 1, 23, 80, error);
    WinAnsiOn(1, error);
    WinDefine(2, 0, 24, 1, 25, 80, error);
    WinAnsiOn(2, error);
    door.currentWindow = 1;
    door.currentForeground = 7;
    door.inputColour = 15;
    for (int c = 1; c <= 255; ++c) door.allKeys += static_cast<char>(c);
    door.allowedKeys = door.allKeys;
    door.keyboardTimeout = 300;
    door.logoffMinute = static_cast<Number>(ClockWholeMinutes() + 500);
    door.graphicsMode = 1;
    setenv("TOLVANES_COM1", caller.path.c_str(), 1);
    ComOpen(1, 19200, 0, 1, 8, error);
    ComSetCtsFlow(1, true, error);
    door.baudRate = 19200;
    door.comPort = 1;
}

void CloseDoorLine() {
    int error = 0;
    ComClose(1, error);
    ComReleaseSlot(1, error);
}

// CPU share of one core while DoorInput waits for the caller's key.
void BM_DoorInputWaiting(benchmark::State& state) {
    Pty caller, sysop;
    OpenDoorOn(caller);
    ViewStartOn(sysop.slave, sysop.slave);
    Drain sysopScreen(sysop.master);
    for (auto _ : state) {
        std::thread typist([&] {
            std::this_thread::sleep_for(std::chrono::seconds(kIdleSeconds));
            [[maybe_unused]] ssize_t n = write(caller.master, "y", 1);
        });
        const double cpu = CpuSeconds();
        const auto start = std::chrono::steady_clock::now();
        DoorInput("Your choice? ", 0, kHotKey, 14);
        const double wall = Since(start);
        typist.join();
        state.counters["wait_s"] = wall;
        state.counters["cpu_percent_of_core"] = 100.0 * (CpuSeconds() - cpu) / wall;
    }
    ViewStop();
    CloseDoorLine();
}
BENCHMARK(BM_DoorInputWaiting)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// WriteCoded of a large coded text to the caller and the local window, beside cat.
void BM_WriteCodedBesideCat(benchmark::State& state) {
    std::string text, sent;
    for (int i = 0; i < kTextLines; ++i) {
        char line[128];
        snprintf(line, sizeof line,
                 "@X0E%05d @X0BThe quick brown fox jumps over the lazy dog, line after line.\r\n",
                 i);
        text += line;
    }
    const std::string file = "/tmp/tolvanes_engine_bench.txt";
    std::ofstream(file, std::ios::binary) << text;
    Pty caller;
    OpenDoorOn(caller);
    Drain received(caller.master);
    for (auto _ : state) {
        long before = received.bytes.load();
        auto start = std::chrono::steady_clock::now();
        WriteCoded(text);
        // Each line's two colour codes (4 bytes each) become two 10-byte sequences.
        const long engineBytes = static_cast<long>(text.size()) + 12L * kTextLines;
        received.WaitFor(before + engineBytes);
        const double engine = Since(start);

        before = received.bytes.load();
        start = std::chrono::steady_clock::now();
        const std::string command = "cat " + file + " > " + caller.path;
        if (std::system(command.c_str()) != 0) state.SkipWithError("cat failed");
        received.WaitFor(before + static_cast<long>(text.size()));
        const double cat = Since(start);

        state.counters["engine_MB_per_s"] = engineBytes / engine / 1e6;
        state.counters["cat_MB_per_s"] = text.size() / cat / 1e6;
        state.counters["engine_time_over_cat"] = engine / cat;
    }
    CloseDoorLine();
    std::remove(file.c_str());
}
BENCHMARK(BM_WriteCodedBesideCat)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
