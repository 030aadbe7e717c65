// The local screen: window writes into the video memory, and the terminal view's drawing of
// a one-cell change and of a full screen on a pseudo-terminal (bytes per draw as a counter).
#include <benchmark/benchmark.h>
#include <pty.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>

#include "device/window.h"
#include "platform/terminal/local_terminal.h"
#include "platform/terminal/terminal_view.h"
#include "platform/terminal/video_memory.h"

namespace {

// Resets the windows first, so window 1 starts afresh however often the library calls a benchmark
// while settling its iteration count.
void DefineWorkWindow() {
    int e;
    WinReset();
    WinDefine(1, 0, 1, 1, 23, 80, e);
    WinAnsiOn(1, e);
}

void BM_WinWritePlainLines(benchmark::State& state) {
    DefineWorkWindow();
    // 78 characters stay inside the 80 columns, so the CR LF alone ends the row; one write is 80
    // bytes.
    std::string line(78, 'x');
    line += "\r\n";
    int e;
    for (auto _ : state) WinWrite(1, line, e);
    state.SetBytesProcessed(state.iterations() * line.size());
}
BENCHMARK(BM_WinWritePlainLines);

void BM_WinWriteColouredAnsi(benchmark::State& state) {
    DefineWorkWindow();
    std::string text;
    // Foregrounds 30 to 37, bold on blue: eight 7-character words take 56 columns, so a write
    // fills less than one row.
    for (int i = 0; i < 8; ++i) text += "\x1b[1;3" + std::to_string(i) + ";44mcolour ";
    text += "\x1b[0m\r\n";
    int e;
    for (auto _ : state) WinWrite(1, text, e);
    state.SetBytesProcessed(state.iterations() * text.size());
}
BENCHMARK(BM_WinWriteColouredAnsi);

// A view on a pseudo-terminal whose other end is read away by a thread.
class PtyView {
public:
    PtyView() {
        winsize ws{};
        ws.ws_row = 25;
        ws.ws_col = 80;
        openpty(&master_, &slave_, nullptr, nullptr, &ws);
        // The reader runs before the view starts, since a pseudo-terminal nobody reads fills up
        // and blocks its writer.
        reader_ = std::thread([this] {
            char buf[65536];
            while (read(master_, buf, sizeof buf) > 0) {
            }
        });
        ViewStartOn(slave_, slave_);
    }
    // The view stops while its descriptors are still open. Closing the slave then makes the
    // reader's read fail, which ends its loop and lets join return.
    ~PtyView() {
        ViewStop();
        KeyboardAttach(-1);
        close(slave_);
        close(master_);
        reader_.join();
    }

private:
    int master_ = -1, slave_ = -1;
    std::thread reader_;
};

void BM_ViewDrawOneCellChange(benchmark::State& state) {
    PtyView view;
    long before = ViewBytesWritten();
    uint8_t c = 'a';
    for (auto _ : state) {
        // A cell is two bytes, the character first: row 12, column 40, counted from zero, is cell
        // 1000, so byte 2000.
        VideoMemory()[2 * (12 * 80 + 40)] = c;
        c = c == 'z' ? 'a' : c + 1;
        ViewRefresh();
    }
    state.counters["bytes_per_draw"] =
        static_cast<double>(ViewBytesWritten() - before) / state.iterations();
}
BENCHMARK(BM_ViewDrawOneCellChange);

void BM_ViewDrawFullScreenChange(benchmark::State& state) {
    PtyView view;
    long before = ViewBytesWritten();
    uint8_t c = 0;
    for (auto _ : state) {
        // Every cell changes both bytes between draws. Cell 85 with c at 3 gets character 0xB0 +
        // 88 % 16 = 0xB8 and attribute 1 + 3 = 4.
        for (int i = 0; i < 2000; ++i) {
            VideoMemory()[2 * i] = static_cast<uint8_t>(0xB0 + (i + c) % 16);
            VideoMemory()[2 * i + 1] = static_cast<uint8_t>((i / 80 + c) & 0x7F);
        }
        ++c;
        ViewRefresh();
    }
    state.counters["bytes_per_draw"] =
        static_cast<double>(ViewBytesWritten() - before) / state.iterations();
}
BENCHMARK(BM_ViewDrawFullScreenChange);

}  // namespace

BENCHMARK_MAIN();
