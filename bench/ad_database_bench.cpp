// The cost of saving an ad: building the record, and appending it to TOLVANES.DAT under the
// whole-file lock with its sync, alone and with other processes saving at the same time.
#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "door/ad_database.h"
#include "door/door.h"
#include "platform/file_lock.h"

namespace {

void FillAd() {
    for (int k = 0; k < kAdLineCount; ++k)
        adLines[k] = std::string(kAdLineLength, static_cast<char>('a' + k));
}

std::string TempDatabase() {
    char pattern[] = "/tmp/tv_bench_ads_XXXXXX";
    if (!mkdtemp(pattern)) std::abort();
    return std::string(pattern) + "/TOLVANES.DAT";
}

void BM_BuildTenLineRecord(benchmark::State& state) {
    FillAd();
    for (auto _ : state)
        benchmark::DoNotOptimize(BuildAdRecord("01-05-2026", "10:00:00", "JOHN SMITH"));
}
BENCHMARK(BM_BuildTenLineRecord);

// One save: open, lock, write, sync, unlock, close.
void BM_AppendTenLineRecord(benchmark::State& state) {
    FillAd();
    const std::string record = BuildAdRecord("01-05-2026", "10:00:00", "JOHN SMITH");
    const std::string path = TempDatabase();
    for (auto _ : state)
        if (FileAppendLocked(path, record) != kAppendDone) state.SkipWithError("append failed");
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(record.size()));
    unlink(path.c_str());
    rmdir(path.substr(0, path.rfind('/')).c_str());
}
BENCHMARK(BM_AppendTenLineRecord)->Unit(benchmark::kMicrosecond);

// n processes save 20 ads each into one file at once; the time until all are through.
void BM_ConcurrentSaves(benchmark::State& state) {
    FillAd();
    const std::string record = BuildAdRecord("01-05-2026", "10:00:00", "JOHN SMITH");
    const int processes = static_cast<int>(state.range(0));
    for (auto _ : state) {
        const std::string path = TempDatabase();
        std::vector<pid_t> children;
        for (int p = 0; p < processes; ++p) {
            pid_t pid = fork();
            if (pid == 0) {
                FileSetShareRetries(50);
                for (int i = 0; i < 20; ++i)
                    if (FileAppendLocked(path, record) != kAppendDone) _exit(1);
                _exit(0);
            }
            children.push_back(pid);
        }
        for (pid_t pid : children) {
            int status = 0;
            waitpid(pid, &status, 0);
            if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) state.SkipWithError("save failed");
        }
        unlink(path.c_str());
        rmdir(path.substr(0, path.rfind('/')).c_str());
    }
    state.counters["saves"] = processes * 20;
}
BENCHMARK(BM_ConcurrentSaves)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
