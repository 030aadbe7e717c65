"""Echo latency: a key typed on the caller's side of the pseudo-terminal until its echo is back.

The caller (DOOR.SYS, ANSI) opens the ad editor and types into the first ad line, a letter
then a back-space, over and over (the back-space's echo is back-space, space, back-space).
Each key is written to the master side and timed until its whole echo has been read there,
with a short pause between keys as a typist leaves. The door runs headless, then attended in
tmux. For scale, the same keys are timed through cat(1) echoing the line back (one process
wake-up, no door).

    /usr/bin/python3 bench/echo_latency.py [--keys 1000]
"""

import argparse
import os
import select
import subprocess
import time

import benchlib

GOAL_MEDIAN_MS = 2.0
GOAL_P99_MS = 10.0
GAP_S = 0.003


def to_ad_line(line):
    line.read_until(benchlib.PRESS_ANY_KEY)
    line.send(b" ")
    line.read_until(benchlib.MENU_PROMPT)
    line.send(b"E")
    line.read_until(b" 1.>:")
    time.sleep(0.2)
    line.discard_pending()


def read_exactly(fd, expected, timeout=5.0):
    got = b""
    deadline = time.monotonic() + timeout
    while len(got) < len(expected):
        left = deadline - time.monotonic()
        if left <= 0 or not select.select([fd], [], [], left)[0]:
            raise TimeoutError("echo %r never came (got %r)" % (expected, got))
        got += os.read(fd, 64)
    if got != expected:
        raise AssertionError("echo was %r, not %r" % (got, expected))


def measure(line, keys):
    samples = []
    fd = line.master
    for n in range(keys):
        key, echo = (b"a", b"a") if n % 2 == 0 else (b"\x08", b"\x08 \x08")
        start = time.perf_counter()
        os.write(fd, key)
        read_exactly(fd, echo)
        samples.append((time.perf_counter() - start) * 1000.0)
        time.sleep(GAP_S)
    return samples


def run(kind, keys):
    d = benchlib.DoorDir(files={"WELCOME": ["Welcome to the bench board."]})
    line = benchlib.CallerLine()
    door = (benchlib.HeadlessDoor if kind == "headless" else benchlib.AttendedDoor)(d, line)
    try:
        to_ad_line(line)
        return measure(line, keys)
    finally:
        door.close()
        line.close()
        d.close()


def run_cat(keys):
    """The floor: cat reading the line and writing every byte straight back."""
    line = benchlib.CallerLine()
    proc = subprocess.Popen(["/bin/sh", "-c", 'exec cat < "$1" > "$1"', "cat", line.device])
    try:
        time.sleep(0.2)
        samples = []
        for n in range(keys):
            key = b"a" if n % 2 == 0 else b"\x08"
            start = time.perf_counter()
            os.write(line.master, key)
            read_exactly(line.master, key)
            samples.append((time.perf_counter() - start) * 1000.0)
            time.sleep(GAP_S)
        return samples
    finally:
        proc.kill()
        proc.wait()
        line.close()


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--keys", type=int, default=1000)
    args = parser.parse_args()
    benchlib.check_binary()
    rows = []
    for kind in ("headless", "attended in tmux"):
        s = run(kind, args.keys)
        med, p99 = benchlib.median(s), benchlib.percentile(s, 99)
        ok = med < GOAL_MEDIAN_MS and p99 < GOAL_P99_MS
        rows.append((kind, "median %.3f ms" % med, "p99 %.3f ms" % p99, "max %.3f ms" % max(s),
                     "goal < %.0f / < %.0f ms" % (GOAL_MEDIAN_MS, GOAL_P99_MS),
                     "met" if ok else "MISSED"))
    s = run_cat(args.keys)
    rows.append(("cat echoing (floor)", "median %.3f ms" % benchlib.median(s),
                 "p99 %.3f ms" % benchlib.percentile(s, 99), "max %.3f ms" % max(s)))
    benchlib.report("Echo latency, %d keys (letter and back-space in turn)" % args.keys, rows)


if __name__ == "__main__":
    main()
