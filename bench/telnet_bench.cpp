// Figures for a caller's line on an inherited socket: the rate of 10 MB through ComWrite with
// the telnet layer (every 16th byte 0xFF, so doubled) and without it (a pass-through socket),
// and the CPU an open, idle telnet line costs over ten seconds.
#include <benchmark/benchmark.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <thread>

#include "device/serial.h"
#include "device/serial_ports.h"
#include "platform/wait.h"

namespace {

constexpr std::size_t kTotal = 10 * 1000 * 1000;
constexpr int kPort = 1;

struct SocketLine {
    int peer = -1, given = -1;
    SocketLine() {
        int sv[2];
        socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv);
        peer = sv[0];
        given = sv[1];
        setenv("TOLVANES_COM1", ("fd:" + std::to_string(given)).c_str(), 1);
    }
    ~SocketLine() {
        int error;
        ComClose(kPort, error);
        ComReleaseSlot(kPort, error);
        close(peer);
        close(given);
    }
};

double ProcessCpuSeconds() {
    timespec ts;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

// Queues kTotal bytes as the kit does (waiting for room) while a thread drains the peer.
void Throughput(benchmark::State& state, bool telnet) {
    std::string chunk(4096, 'a');
    for (std::size_t i = 0; i < chunk.size(); i += 16) chunk[i] = '\xFF';
    for (auto _ : state) {
        ComUseTelnet(telnet);
        SocketLine line;
        int error = 0;
        ComOpen(kPort, -1152, 0, 1, 8, error);
        if (error != 0) {
            state.SkipWithError("open failed");
            return;
        }
        std::size_t expect = telnet ? kTotal + kTotal / 16 : kTotal;
        std::thread reader([&] {
            char buffer[65536];
            std::size_t got = 0;
            while (got < expect) {
                ssize_t n = read(line.peer, buffer, sizeof buffer);
                if (n <= 0) break;
                got += static_cast<std::size_t>(n);
            }
        });
        std::size_t queued = 0;
        while (queued < kTotal) {
            ComWrite(kPort, chunk, error);
            if (error == 0)
                queued += chunk.size();
            else
                WaitForEvent(20);
        }
        reader.join();
    }
    ComUseTelnet(true);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kTotal));
}

void BM_TelnetSocketWrite(benchmark::State& state) {
    Throughput(state, true);
}

void BM_RawSocketWrite(benchmark::State& state) {
    Throughput(state, false);
}

void BM_IdleTelnetLineCpu(benchmark::State& state) {
    for (auto _ : state) {
        SocketLine line;
        int error = 0;
        ComOpen(kPort, -1152, 0, 1, 8, error);
        double before = ProcessCpuSeconds();
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < end) WaitForEvent(1000);
        state.counters["cpu_percent"] = (ProcessCpuSeconds() - before) / 10.0 * 100.0;
    }
}

}  // namespace

BENCHMARK(BM_TelnetSocketWrite)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_RawSocketWrite)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_IdleTelnetLineCpu)->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK_MAIN();
