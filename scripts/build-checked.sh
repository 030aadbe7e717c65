#!/usr/bin/env bash
# Configures (with --configure and the cmake arguments) and builds a build folder, and fails when
# either printed a warning: the compiler's are errors already (-Werror), the linker's too
# (--fatal-warnings); this also catches a linker notice let through and CMake's warnings. The
# build's output is shown; both are kept in BUILD_DIR/configure.log and BUILD_DIR/build.log.
#   bash scripts/build-checked.sh [--configure] BUILD_DIR [cmake arguments...]
set -euo pipefail
configure=false
if [ "${1:-}" = --configure ]; then
    configure=true
    shift
fi
build=$1
shift
mkdir -p "$build"
if $configure; then
    cmake -S . -B "$build" "$@" >"$build/configure.log" 2>&1 ||
        { cat "$build/configure.log" >&2; exit 1; }
fi
set +e
cmake --build "$build" -j "$(nproc)" 2>&1 | tee "$build/build.log"
status=${PIPESTATUS[0]}
set -e
[ "$status" -eq 0 ] || exit "$status"
logs=("$build/build.log")
if $configure; then logs+=("$build/configure.log"); fi
for log in "${logs[@]}"; do
    if grep -qiE 'warning:|CMake Warning' "$log"; then
        echo "$log shows warnings:" >&2
        grep -iE 'warning:|CMake Warning' "$log" >&2
        exit 1
    fi
done
