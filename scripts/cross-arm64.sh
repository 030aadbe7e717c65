#!/usr/bin/env bash
# Cross-builds the door, Kestrun and tolvanes-ads for 64-bit ARM with Debian's cross compiler
# (cmake/aarch64-linux-gnu.cmake), without a warning, and runs the unit tests under qemu-user;
# then the door's start-up under qemu: --version, --help, and a local visit with nobody at a
# terminal, which stops at once. Needs the arm64 libraries through multiarch
# (scripts/install-deps.sh --arm64 installs them, as root).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh --arm64
build=${ARM64_BUILD_DIR:-build-arm64}
start=$(date +%s)
# The toolchain file is read when the folder is first configured (CMake warns of it after).
toolchain=()
[ -f "$build/CMakeCache.txt" ] || toolchain=(-DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake)
bash scripts/build-checked.sh --configure "$build" "${toolchain[@]}" -DCMAKE_BUILD_TYPE=Release
for program in tolvanes kestrun tolvanes-ads; do
    file -L "$build/$program" | grep -q 'ARM aarch64' ||
        { echo "$build/$program is not an arm64 program" >&2; exit 1; }
done
built=$(date +%s)

(cd "$build" && ctest -L unit -j "$(( $(nproc) > 2 ? $(nproc) : 2 ))" --timeout 60 \
    --output-on-failure)
tested=$(date +%s)

# The start-up under qemu, from an empty folder: version and usage on standard output, exit 0,
# nothing written; a local visit of a DOOR.SYS (COM0:) with no terminal stops with exit 1,
# the message on standard error, and no marker.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
door=$(realpath "$build/tolvanes")
(cd "$work" && qemu-aarch64 "$door" --version >version.txt)
grep -q "^Tolvane's v1\.0" "$work/version.txt"
grep -q "MIT licence" "$work/version.txt"
(cd "$work" && qemu-aarch64 "$door" --help >help.txt)
grep -q "^Usage: tolvanes CONFIGFILE" "$work/help.txt"
for program in kestrun tolvanes-ads; do
    qemu-aarch64 "$build/$program" --version | grep -q "MIT licence"
done
rm "$work"/version.txt "$work"/help.txt
# DOOR.SYS of a local visit (COM0:), as a board writes it; line 1 of DOOR.CFG names it.
printf '%s\r\n' "$work/DOOR.SYS" Board Sam Sysop 1 0 >"$work/DOOR.CFG"
printf '%s\r\n' COM0: 2400 8 1 N Y N Y N "JOHN SMITH" "SPRINGFIELD, IL" 217-555-0101 \
    217-555-0102 SECRET 110 42 12-01-26 3600 60 GR 24 N 1,2,3 2 12-31-27 17 Z 5 12 123456 \
    2048 >"$work/DOOR.SYS"
set +e
(cd "$work" && timeout 20 setsid -w qemu-aarch64 "$door" DOOR.CFG DOORSYS </dev/null >stdout.txt 2>stderr.txt)
rc=$?
set -e
[ "$rc" -eq 1 ] || { echo "local visit without a terminal: exit $rc, not 1" >&2; exit 1; }
[ "$(tr -d '\r' <"$work/stderr.txt")" = "Local mode needs the local keyboard of a terminal!" ] ||
    { echo "local visit without a terminal said:" >&2; cat "$work/stderr.txt" >&2; exit 1; }
[ ! -e "$work/DORINUSE.LCK" ] || { echo "the marker was left behind" >&2; exit 1; }
echo "arm64: built in $((built - start)) s, unit tests under qemu in $((tested - built)) s"
