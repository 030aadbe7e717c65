#!/bin/bash
# Builds the door for measuring (optimised, with debug information, no sanitizers) and runs
# the whole-process benchmarks, one per goal. --micro also builds and runs the Google Benchmark
# programs (bench_*). The door binary can be given with TOLVANES_BIN instead.
set -euo pipefail
cd "$(dirname "$0")/.."

BUILD=${TOLVANES_BENCH_BUILD:-build-bench}
PY=/usr/bin/python3
micro=0
[[ "${1:-}" == "--micro" ]] && micro=1

cmake -S . -B "$BUILD" -DTOLVANES_BENCH=ON -DTOLVANES_TESTS=OFF -DTOLVANES_SANITIZE=OFF \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
if [[ $micro == 1 ]]; then
    cmake --build "$BUILD" -j"$(nproc)" >/dev/null
else
    cmake --build "$BUILD" -j"$(nproc)" --target tolvanes tolvanes-ads >/dev/null
fi
# The build folder as given, absolute or relative to the checkout.
[[ $BUILD == /* ]] || BUILD=$PWD/$BUILD
export TOLVANES_BIN=${TOLVANES_BIN:-$BUILD/tolvanes}

echo "door: $TOLVANES_BIN"
echo "machine: $(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg), $(uname -r)"
$PY bench/startup.py
$PY bench/echo_latency.py
$PY bench/screen_latency.py
$PY bench/flood.py
$PY bench/throughput.py
$PY bench/memory.py --attended
$PY bench/idle.py
$PY bench/stalled_line.py
$PY bench/telnet_storm.py
$PY bench/downloads.py
# A thousand doors at once; TOLVANES_BENCH_DOORS scales it down on a busy machine.
$PY bench/many_doors.py --doors "${TOLVANES_BENCH_DOORS:-1000}"
$PY bench/ads_tool.py

if [[ $micro == 1 ]]; then
    for program in "$BUILD"/bench/bench_*; do
        echo
        echo "== $(basename "$program")"
        "$program" --benchmark_min_time=0.2
    done
fi
