// The cost of saving an ad: building the record, and appending it to TOLVANES.DAT under the
// whole-file lock with its sync, alone and with other processes saving at the same time; and
// twenty MULTINODE nodes saving and taking reading snapshots at once, against databases of
// 1 MB and 100 MB: ads saved per second and the longest wait for the lock.
#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "door/ad_database.h"
#include "door/door.h"
#include "platform/files/file_lock.h"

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

double NowMs() {
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec * 1000.0 + now.tv_nsec / 1e6;
}

// A database of whole records, at least megabytes long.
void FillDatabase(const std::string& path, int megabytes, const std::string& record) {
    std::string chunk;
    while (chunk.size() < (1u << 20)) chunk += record;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    for (int k = 0; k < megabytes; ++k) out << chunk;
}

constexpr int kNodes = 20;
constexpr int kAdsEach = 10;

// Twenty node processes each save kAdsEach ads, taking a reading snapshot after each save, as
// MULTINODE callers who post and read. A save's time from open to close is the upper bound of
// its wait for the lock; the longest of all is reported.
void BM_TwentyNodesSaving(benchmark::State& state) {
    FillAd();
    const std::string record = BuildAdRecord("01-05-2026", "10:00:00", "JOHN SMITH");
    const std::string path = TempDatabase();
    FillDatabase(path, static_cast<int>(state.range(0)), record);
    double longest = 0;
    int64_t saves = 0;
    for (auto _ : state) {
        int longestPipe[2];
        if (pipe(longestPipe) != 0) std::abort();
        std::vector<pid_t> children;
        for (int p = 0; p < kNodes; ++p) {
            pid_t pid = fork();
            if (pid == 0) {
                FileSetShareRetries(50);
                double mine = 0;
                for (int i = 0; i < kAdsEach; ++i) {
                    const double start = NowMs();
                    if (FileAppendLocked(path, record) != kAppendDone) _exit(1);
                    mine = std::max(mine, NowMs() - start);
                    uintmax_t length = 0;
                    if (FileSnapshotLength(path, length) != kSnapshotDone) _exit(1);
                }
                if (write(longestPipe[1], &mine, sizeof mine) != sizeof mine) _exit(1);
                _exit(0);
            }
            children.push_back(pid);
        }
        close(longestPipe[1]);
        double one = 0;
        while (read(longestPipe[0], &one, sizeof one) == sizeof one)
            longest = std::max(longest, one);
        close(longestPipe[0]);
        for (pid_t pid : children) {
            int status = 0;
            waitpid(pid, &status, 0);
            if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) state.SkipWithError("save failed");
        }
        saves += kNodes * kAdsEach;
    }
    state.counters["ads_per_s"] =
        benchmark::Counter(static_cast<double>(saves), benchmark::Counter::kIsRate);
    state.counters["longest_wait_ms"] = longest;
    unlink(path.c_str());
    rmdir(path.substr(0, path.rfind('/')).c_str());
}
BENCHMARK(BM_TwentyNodesSaving)
    ->ArgName("MB")
    ->Arg(1)
    ->Arg(100)
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
