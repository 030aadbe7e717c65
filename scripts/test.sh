#!/usr/bin/env bash
# Builds everything with AddressSanitizer and UndefinedBehaviorSanitizer and runs all tests.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
build=${BUILD_DIR:-build-test}
# The build fails on any warning (scripts/build-checked.sh).
bash scripts/build-checked.sh --configure "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DTOLVANES_SANITIZE=ON
# faketime preloads itself ahead of the sanitizer runtime in the end-to-end runs.
export ASAN_OPTIONS=detect_leaks=0:abort_on_error=1:verify_asan_link_order=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
# The sanitizer runtimes of this toolchain may fail to start now and then when the kernel
# randomises mappings with more than 28 bits (vm.mmap_rnd_bits); the tests then run without
# address-space randomisation.
run=()
if [ "$(cat /proc/sys/vm/mmap_rnd_bits 2>/dev/null || echo 0)" -gt 28 ] &&
    setarch "$(uname -m)" -R true 2>/dev/null; then
    run=(setarch "$(uname -m)" -R)
fi
cd "$build"
"${run[@]}" ctest --output-on-failure -j "$(( $(nproc) > 2 ? $(nproc) : 2 ))" --timeout 900
