#!/usr/bin/env bash
# Builds a configured build folder (cmake --build) and fails when the build printed a warning:
# the compiler's are errors already (-Werror), the linker's too (--fatal-warnings); this catches
# whatever else says "warning" (a linker notice let through, CMake). The output is shown and kept
# in BUILD_DIR/build.log.
#   bash scripts/build-checked.sh BUILD_DIR [more cmake --build arguments]
set -euo pipefail
build=$1
shift
log="$build/build.log"
set +e
cmake --build "$build" -j "$(nproc)" "$@" 2>&1 | tee "$log"
status=${PIPESTATUS[0]}
set -e
[ "$status" -eq 0 ] || exit "$status"
if grep -qiE 'warning' "$log"; then
    echo "the build in $build printed warnings:" >&2
    grep -iE 'warning' "$log" >&2
    exit 1
fi
