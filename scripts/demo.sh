#!/usr/bin/env bash
# Builds the door and runs it in local mode in a demo directory (demo/ beside this checkout).
set -euo pipefail
cd "$(dirname "$0")/.."
top=$(pwd)
bash scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTOLVANES_TESTS=OFF >/dev/null
cmake --build build -j "$(nproc)" --target tolvanes kestrun
mkdir -p demo
for f in WELCOME WELCOMEG NEWSLTR; do
    [ -f "dos/$f" ] && [ ! -f "demo/$f" ] && cp "dos/$f" demo/
done
if [ ! -f demo/DEMO.CFG ]; then
    printf 'C:\\PCB\\PCBOARD.SYS\r\nThe Demo Board\r\nSam\r\nSysop\r\n1\r\n0\r\n' > demo/DEMO.CFG
fi
cd demo
exec "$top/build/tolvanes" DEMO.CFG LOCAL
