// Local console figures: one status-line draw (done before every text the door writes), the
// screen-save file round trip, and a whole external command run (save, child, restore) in
// local mode.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "device/window.h"
#include "setup/console.h"
#include "setup/status_line.h"
#include "state/door_state.h"

namespace {

// A local door with both windows, in a scratch directory.
void SetUpDoor() {
    static bool done = false;
    if (done) return;
    done = true;
    auto dir =
        std::filesystem::temp_directory_path() / ("console_bench_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    std::filesystem::current_path(dir);
    int error = 0;
    WinDefine(1, 0, 1, 1, 23, 80, error);
    WinAnsiOn(1, error);
    WinDefine(2, 0, 24, 1, 25, 80, error);
    WinAnsiOn(2, error);
    door.currentWindow = 1;
    door.baudRate = 1;
    door.fileSharing = 1;
    door.nodeNumber = 3;
    door.userName = "JOHN SMITH";
    door.programName = "Tolvane's";
    door.programVersion = "v1.0";
    door.doorStartTime = "10:00";
    door.minutesLeft = 42;
    door.inputColour = 15;
    door.videoSegment = 0xB800;
}

void BM_DrawStatusLine(benchmark::State& state) {
    SetUpDoor();
    for (auto _ : state) DrawStatusLine();
}
BENCHMARK(BM_DrawStatusLine);

void BM_ScreenSaveRoundTrip(benchmark::State& state) {
    SetUpDoor();
    for (auto _ : state) {
        SaveLocalScreen();
        RestoreLocalScreen();
    }
}
BENCHMARK(BM_ScreenSaveRoundTrip);

void BM_RunExternalTrue(benchmark::State& state) {
    SetUpDoor();
    for (auto _ : state) RunExternal("true");
}
BENCHMARK(BM_RunExternalTrue)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
