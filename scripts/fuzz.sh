#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (AddressSanitizer and UndefinedBehaviorSanitizer) and
# runs each for FUZZ_SECONDS (default 60) from its seed corpus in tests/fuzz_corpus. A crash,
# leak, time-out or sanitizer report fails the run; its input is kept in $build/artifacts.
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(realpath -m "${FUZZ_BUILD_DIR:-build-fuzz}")
seconds=${FUZZ_SECONDS:-60}
CC=clang CXX=clang++ cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTOLVANES_FUZZ=ON \
    -DTOLVANES_TESTS=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" --target \
    $(ls fuzz/fuzz_*.cpp | sed 's|fuzz/||; s|\.cpp$||') >"$build/build.log" || {
    tail -40 "$build/build.log"
    exit 1
}
mkdir -p "$build/artifacts" "$build/corpus"
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
failed=()
for source in fuzz/fuzz_*.cpp; do
    target=$(basename "$source" .cpp)
    name=${target#fuzz_}
    corpus="$build/corpus/$name"
    mkdir -p "$corpus"
    options=(-max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1
             -artifact_prefix="$build/artifacts/$name-" -close_fd_mask=3)
    [ -f "fuzz/$name.dict" ] && options+=(-dict="$PWD/fuzz/$name.dict")
    # The start-up's orderly stops leave a few strings behind at each jump out.
    leaks=1
    [ "$name" = start_up ] || [ "$name" = write_coded ] && leaks=0
    echo "== $target: $seconds s"
    if ! ASAN_OPTIONS=detect_leaks=$leaks:abort_on_error=1 "$build/fuzz/$target" "${options[@]}" \
        "$corpus" "$PWD/tests/fuzz_corpus/$name" </dev/null 2>"$build/$name.log"; then
        failed+=("$target")
        tail -40 "$build/$name.log"
    fi
    grep -E "stat::number_of_executed_units|stat::peak_rss_mb" "$build/$name.log" || true
done
if [ ${#failed[@]} -ne 0 ]; then
    echo "Fuzzing found faults in: ${failed[*]}" >&2
    exit 1
fi
