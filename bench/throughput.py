"""Output throughput: a 20 MB WELCOME file to a remote caller, beside cat(1) writing the same
file into the same kind of device.

The caller's side of a raw pseudo-terminal is read as fast as possible. cat's time runs from
the first byte to the last of the file; the door's (DOOR.SYS caller, ANSI, no More prompts on
the welcome) from its first byte, the clear-screen form feed, to the end of the press-any-key
prompt that follows the file. Rates are file bytes per second. Each round runs cat, the door
headless, and the door attended (its local screen in a tmux pane); the ratios are of medians.

    /usr/bin/python3 bench/throughput.py [--megabytes 20] [--rounds 3]
"""

import argparse
import os
import re
import subprocess
import time

import benchlib

GOAL_HEADLESS = 0.5
GOAL_ATTENDED = 0.25
# A write() to standard output in strace's log, with the count of bytes asked for.
WRITE_CALL = re.compile(r'write\(1, ".*"(?:\.\.\.)?, (\d+)')


def welcome_file(size):
    """Display-file text of about size bytes: CR LF lines, a colour code now and then."""
    words = ("Welcome to the bench board, where classified ads are posted day and night; "
             "read them, post your own, and download the lot as one archive.").split()
    colours = ["@X0E", "@X0B", "@X0A", "@X0F", "@X1F", "@X0C"]
    lines = []
    total = 0
    n = 0
    while total < size:
        k = n % len(words)
        text = " ".join(words[k:] + words[:k])[:72]
        if n % 8 == 0:
            text = colours[(n // 8) % len(colours)] + text
        lines.append(text.encode("ascii") + b"\r\n")
        total += len(lines[-1])
        n += 1
    return b"".join(lines)


def cat_once(door_dir, size):
    line = benchlib.CallerLine()
    try:
        proc = subprocess.Popen(["/bin/sh", "-c", 'exec cat WELCOME > "$1"', "cat", line.device],
                                cwd=door_dir.dir)
        first, last = line.drain_count(size)
        proc.wait()
        return last - first
    finally:
        line.close()


def door_once(door_dir, attended, prefix=""):
    door_dir.reset()
    line = benchlib.CallerLine()
    if attended:
        door = benchlib.AttendedDoor(door_dir, line, prefix=prefix)
    else:
        door = benchlib.HeadlessDoor(door_dir, line)
    try:
        received, first, end = line.stream_until(benchlib.PRESS_ANY_KEY)
        return end - first, received
    finally:
        door.close()
        line.close()


def local_view_writes(door_dir):
    """One attended run with the door's main thread under strace: the write() calls the local
    view makes to its terminal (standard output) and their bytes, and the run's wall time."""
    trace = door_dir.path("view.trace")
    prefix = "strace -f --seccomp-bpf -qq -e trace=write -e signal=none -o %s" % trace
    wall, _ = door_once(door_dir, attended=True, prefix=prefix)
    time.sleep(0.5)
    calls = 0
    total = 0
    with open(trace, errors="replace") as f:
        for row in f:
            found = WRITE_CALL.search(row)
            if found:
                calls += 1
                total += int(found.group(1))
    return calls, total, wall


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--megabytes", type=float, default=20.0)
    parser.add_argument("--rounds", type=int, default=3)
    args = parser.parse_args()
    benchlib.check_binary()
    data = welcome_file(int(args.megabytes * 1000 * 1000))
    size = len(data)
    d = benchlib.DoorDir(files={"WELCOME": data})
    cat, headless, attended = [], [], []
    wire = 0
    try:
        cat_once(d, size)  # warm the page cache
        for _ in range(args.rounds):
            cat.append(cat_once(d, size))
            t, wire = door_once(d, attended=False)
            headless.append(t)
            attended.append(door_once(d, attended=True)[0])
        view_calls, view_bytes, view_wall = local_view_writes(d)
    finally:
        d.close()

    def rate(t):
        return size / t / 1e6

    cat_t, head_t, att_t = (benchlib.median(x) for x in (cat, headless, attended))
    rows = [
        ("cat", "%.3f s" % cat_t, "%.1f MB/s" % rate(cat_t), "", ""),
        ("door headless", "%.3f s" % head_t, "%.1f MB/s" % rate(head_t),
         "ratio %.2f" % (cat_t / head_t), "goal >= %.2f %s" % (
             GOAL_HEADLESS, "met" if cat_t / head_t >= GOAL_HEADLESS else "MISSED")),
        ("door attended", "%.3f s" % att_t, "%.1f MB/s" % rate(att_t),
         "ratio %.2f" % (cat_t / att_t), "goal >= %.2f %s" % (
             GOAL_ATTENDED, "met" if cat_t / att_t >= GOAL_ATTENDED else "MISSED")),
    ]
    rows.append(("local view (traced run)", "%d writes, %d bytes" % (view_calls, view_bytes),
                 "one write per %d file bytes" % (size // max(view_calls, 1)),
                 "%.1f ms apart on average" % (view_wall * 1000 / max(view_calls, 1)),
                 "never once per character: %s" % ("met" if view_calls * 100 < size else "MISSED")))
    benchlib.report("Throughput, %.1f MB WELCOME, %d rounds (medians; door sent %d bytes)"
                    % (size / 1e6, args.rounds, wire), rows)


if __name__ == "__main__":
    main()
