// Serial driver figures: the CPU an open, idle port costs (with and without modem-line
// sampling), and the rate of 10 MB through ComWrite into a drained pseudo-terminal beside
// cat(1) writing the same bytes into the same kind of device, measured in one run.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <utility>

#include "device/serial.h"
#include "platform/line/serial_device.h"
#include "platform/wait.h"

namespace {

constexpr std::size_t kTotal = 10 * 1000 * 1000;
constexpr int kIdleSeconds = 30;

// Raw mode keeps the terminal from turning a line feed into CR LF, which would upset the byte
// counts. Holding the slave open here means the line does not hang up when the driver or cat
// closes its own descriptor.
struct Pty {
    int master = -1, slave = -1;
    std::string path;
    Pty() {
        char name[128];
        termios raw;
        cfmakeraw(&raw);
        cfsetspeed(&raw, B115200);
        openpty(&master, &slave, name, &raw, nullptr);
        path = name;
    }
    ~Pty() {
        // CarrierLoss may have closed the master already and left -1 here.
        if (master >= 0) close(master);
        close(slave);
    }
};

// Reads the master until `total` bytes came; returns the count.
std::size_t Drain(int master, std::size_t total) {
    char buffer[65536];
    std::size_t got = 0;
    while (got < total) {
        ssize_t n = read(master, buffer, sizeof buffer);
        // An ended line or a failed read gives a short count, so a caller that needs all the bytes
        // must compare the result with the total.
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
    }
    return got;
}

// Counts the CPU time of all the process's threads, so the driver's own thread is included while
// the calling thread sleeps.
double ProcessCpuSeconds() {
    timespec ts;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + ts.tv_nsec / 1e9;
}

double Seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// An open port nobody talks to, over kIdleSeconds of wall time.
void IdlePort(benchmark::State& state, bool modemLines) {
    Pty pty;
    setenv("TOLVANES_COM1", pty.path.c_str(), 1);
    // A pseudo-terminal has no modem lines of its own, so carrier, DSR and CTS are simulated as on
    // before the port opens.
    if (modemLines) SerialDeviceSimulateLines(pty.path.c_str(), kLineDcd | kLineDsr | kLineCts);
    int error = 0;
    // Speed code -1152 stands for 115200, as negative codes are the rate divided by -100; the line
    // has one stop bit and eight data bits.
    ComOpen(1, -1152, 0, 1, 8, error);
    if (error != 0) {
        state.SkipWithError("ComOpen failed");
        return;
    }
    for (auto _ : state) {
        double cpu = ProcessCpuSeconds();
        auto start = std::chrono::steady_clock::now();
        // This thread does nothing meanwhile, so the CPU used is what the open port costs: 0.03 s
        // over 30 s would show as 0.1 percent.
        std::this_thread::sleep_for(std::chrono::seconds(kIdleSeconds));
        double used = ProcessCpuSeconds() - cpu;
        state.counters["cpu_percent_of_core"] = 100.0 * used / Seconds(start);
    }
    // The port must be closed first, because ComReleaseSlot refuses a slot that is still open.
    ComClose(1, error);
    ComReleaseSlot(1, error);
    SerialDeviceSimulateLines("", 0);
}

void BM_IdlePortPseudoTerminal(benchmark::State& state) {
    IdlePort(state, false);
}
void BM_IdlePortWithModemLineSampling(benchmark::State& state) {
    IdlePort(state, true);
}

// 10 MB queued as the kit queues it (waiting for room in the kit's own wait), against cat.
void BM_WriteThroughputAgainstCat(benchmark::State& state) {
    std::string block(8192, '\0');
    // 31 is odd, so each run of 256 bytes holds every byte value once, control characters
    // included; i = 9 gives 279, stored as 23.
    for (std::size_t i = 0; i < block.size(); ++i) block[i] = static_cast<char>(i * 31);
    char file[] = "/tmp/serial_bench_XXXXXX";
    int fd = mkstemp(file);
    // The last write is cut to fit: 1220 whole blocks make 9,994,240 bytes, leaving 5,760.
    for (std::size_t done = 0; done < kTotal; done += block.size())
        (void)!write(fd, block.data(), std::min(block.size(), kTotal - done));
    close(fd);

    double driverTotal = 0, catTotal = 0;
    for (auto _ : state) {
        // The driver.
        Pty a;
        setenv("TOLVANES_COM2", a.path.c_str(), 1);
        int error = 0;
        ComOpen(2, -1152, 0, 1, 8, error);
        if (error != 0) {
            state.SkipWithError("ComOpen failed");
            break;
        }
        std::atomic<std::size_t> got{0};
        auto start = std::chrono::steady_clock::now();
        // The reader must run alongside the writes, since the total is far more than a
        // pseudo-terminal holds. The clock stops after its join, so the time covers bytes
        // received, not merely queued.
        std::thread reader([&] { got = Drain(a.master, kTotal); });
        std::size_t queued = 0;
        while (queued < kTotal) {
            std::size_t n = std::min<std::size_t>(4096, kTotal - queued);
            // Each piece is the start of the block. As the pattern repeats every 256 bytes and
            // 4096 is a multiple of that, the pieces join into the same stream as the file. A
            // refused piece adds nothing to queued and is offered again after the wait.
            ComWrite(2, std::string_view(block).substr(0, n), error);
            if (error == 0)
                queued += n;
            else
                WaitForEvent(100);
        }
        reader.join();
        double driverSeconds = Seconds(start);
        ComClose(2, error);
        ComReleaseSlot(2, error);

        // cat into a pseudo-terminal of its own.
        Pty b;
        std::size_t catGot = 0;
        start = std::chrono::steady_clock::now();
        std::thread catReader([&] { catGot = Drain(b.master, kTotal); });
        // The shell opens the device and starts cat inside the timed span, so that start-up counts
        // towards cat's time.
        std::string command = std::string("cat ") + file + " > " + b.path;
        int rc = std::system(command.c_str());
        // catGot is a plain variable, so it may be read only after this join.
        catReader.join();
        double catSeconds = Seconds(start);

        // A run that lost bytes would look faster than it was, so it is left out of the totals.
        if (got != kTotal || catGot != kTotal || rc != 0) {
            state.SkipWithError("bytes went missing");
            break;
        }
        driverTotal += driverSeconds;
        catTotal += catSeconds;
    }
    double runs = static_cast<double>(state.iterations());
    // Both totals are still zero if the first run was skipped, and the divisions below need them
    // above zero.
    if (driverTotal > 0 && catTotal > 0) {
        state.counters["driver_MB_per_s"] = runs * kTotal / driverTotal / 1e6;
        state.counters["cat_MB_per_s"] = runs * kTotal / catTotal / 1e6;
        // Above 1 the driver is the faster: cat at 0.2 s against the driver at 0.1 s gives 2.
        state.counters["ratio_driver_to_cat"] = catTotal / driverTotal;
    }
    // Reached after a break as well, so a skipped run also removes the file.
    unlink(file);
}

// Time from the caller's hang-up to carrier off in ComModemStatus, the kit waiting as it
// does: a pseudo-terminal (hang-up seen by poll) and a line with modem lines (sampled).
void CarrierLoss(benchmark::State& state, bool modemLines) {
    double totalMs = 0, worstMs = 0;
    int round = 0;
    for (auto _ : state) {
        // Each round needs a new pseudo-terminal, because a hang-up closes the master for good.
        auto pty = std::make_unique<Pty>();
        setenv("TOLVANES_COM3", pty->path.c_str(), 1);
        if (modemLines)
            SerialDeviceSimulateLines(pty->path.c_str(), kLineDcd | kLineDsr | kLineCts);
        int error = 0;
        ComOpen(3, -1152, 0, 1, 8, error);
        if (error != 0) {
            state.SkipWithError("ComOpen failed");
            break;
        }
        // Varies the moment of the hang-up from 20 to 74 ms after opening, so that it does not
        // keep meeting the sampling at the same point. 7 and 55 share no factor, so 50 rounds get
        // 50 different delays: round 7 waits 69 ms, round 8 waits 21.
        std::this_thread::sleep_for(std::chrono::milliseconds(20 + (round++ * 7) % 55));
        auto start = std::chrono::steady_clock::now();
        // The simulated line drops carrier alone and keeps DSR and CTS. The other case closes the
        // master and leaves -1, so the destructor does not close that descriptor again.
        if (modemLines)
            SerialDeviceSetSimulatedInputs(kLineDsr | kLineCts);
        else
            close(std::exchange(pty->master, -1));
        ModemStatus status;
        for (;;) {
            // The status is read before any wait, so a loss already noticed ends the round at
            // once.
            ComModemStatus(3, status, error);
            if (status.dcd == 0) break;
            WaitForEvent(1000);
        }
        double ms = Seconds(start) * 1000;
        totalMs += ms;
        worstMs = std::max(worstMs, ms);
        ComClose(3, error);
        ComReleaseSlot(3, error);
        SerialDeviceSimulateLines("", 0);
    }
    state.counters["mean_ms"] = totalMs / static_cast<double>(state.iterations());
    state.counters["worst_ms"] = worstMs;
}

void BM_CarrierLossPseudoTerminal(benchmark::State& state) {
    CarrierLoss(state, false);
}
void BM_CarrierLossSampledModemLines(benchmark::State& state) {
    CarrierLoss(state, true);
}

}  // namespace

// The count is fixed because the library otherwise repeats a benchmark until it has used enough
// CPU time, which a sleeping body hardly uses, and each iteration lasts 30 s.
BENCHMARK(BM_IdlePortPseudoTerminal)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_IdlePortWithModemLineSampling)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_CarrierLossPseudoTerminal)->Iterations(50)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CarrierLossSampledModemLines)->Iterations(50)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteThroughputAgainstCat)->Iterations(5)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
