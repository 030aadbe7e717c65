#!/usr/bin/env bash
# Builds the door and Kestrun in build-demo/ and runs the door in local mode in a demo
# directory (demo/ beside this checkout). Only the packages building and running them need
# are installed; the build's output goes to build-demo/build.log, shown when it fails.
set -euo pipefail
cd "$(dirname "$0")/.."
top=$(pwd)
bash scripts/install-deps.sh --run
build=build-demo
log=$build/build.log
mkdir -p "$build"
: >"$log"

# One line of progress: cmake's percentage, in place on a terminal.
progress() {
    local line percent=0
    while IFS= read -r line; do
        printf '%s\n' "$line" >>"$log"
        if [[ $line =~ ^\[\ *([0-9]+)%\] ]]; then percent=${BASH_REMATCH[1]}; fi
        [ -t 1 ] && printf '\rBuilding the door in %s/ ... %3d%%' "$build" "$percent"
    done
    return 0
}
# Runs a command with its output into the log and the progress line.
logged() {
    "$@" 2>&1 | progress
    return "${PIPESTATUS[0]}"
}
failed() {
    echo
    cat "$log"
    echo "The build failed; its output is above and in $log." >&2
    exit 1
}
logged cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTOLVANES_TESTS=OFF || failed
logged cmake --build "$build" -j "$(nproc)" --target tolvanes kestrun || failed
[ -t 1 ] && printf '\r'
printf 'Building the door in %s/ ... done (output in %s)\n' "$build" "$log"

mkdir -p demo
for f in WELCOME WELCOMEG NEWSLTR; do
    [ -f "dos/$f" ] && [ ! -f "demo/$f" ] && cp "dos/$f" demo/
done
if [ ! -f demo/DEMO.CFG ]; then
    printf 'C:\\PCB\\PCBOARD.SYS\r\nThe Demo Board\r\nSam\r\nSysop\r\n1\r\n0\r\n' > demo/DEMO.CFG
fi
cat <<'TEXT'

The door starts in local mode: you are the caller, at the board's own screen.
  - Any name will do at "Please enter your full complete name?" (then Enter).
  - Answer the ANSI question with Y and Enter; the menus take one key.
  - Q at the main menu leaves the door. The sysop's keys are in docs/SYSOP.md.
TEXT
if size=$(stty size 2>/dev/null); then
    read -r rows columns <<<"$size"
    if [ "$rows" -lt 25 ] || [ "$columns" -lt 80 ]; then
        echo "  - This terminal is $columns x $rows: make it 80 x 25 or larger first."
    fi
fi
if [ -t 0 ] && [ -t 1 ]; then
    read -r -p "Press Enter to start the door. " _
fi
cd demo
exec "$top/$build/tolvanes" DEMO.CFG LOCAL
