"""Output throughput: a 20 MB WELCOME file to a remote caller, beside cat(1) writing the same
file into the same kind of line in the same round.

The caller's end is read as fast as possible by bench/line_tools.c (C, so that the reader is
never the bottleneck). cat's time runs from the first byte to the last of the file; the
door's (DOOR.SYS caller, ANSI, no More prompts on the welcome) from its first byte, the
clear-screen form feed, to the end of the press-any-key prompt that follows the file. Rates
are file bytes per second. Lines: a pseudo-terminal the door opens (TOLVANES_COM1=/dev/pts/N),
a pseudo-terminal as the door's standard input and output, a loopback TCP socket raw
(RAWSOCKET) and with telnet, each headless; and the first attended (local screen in a tmux
pane). Each round runs cat and the door on every line in turn; the ratios are of medians.
The door's CPU time (all threads) and peak resident set are read when the prompt has come.

    /usr/bin/python3 bench/throughput.py [--megabytes 20] [--rounds 3] [--only socket]
"""

import argparse
import re
import subprocess
import time

import benchlib

GOALS = {
    ("device pty", "headless"): 0.7,
    ("stdio pty", "headless"): 0.7,
    ("socket, raw", "headless"): 0.4,
    ("socket, telnet", "headless"): 0.4,
    ("device pty", "attended"): 0.5,
}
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


def cat_once(door_dir, kind, size):
    line = benchlib.make_line(kind)
    try:
        reader = benchlib.drain(line, count=size)
        if kind == "device pty":
            proc = subprocess.Popen(["/bin/sh", "-c", 'exec cat WELCOME > "$1"', "cat",
                                     line.device], cwd=door_dir.dir)
        else:
            proc = subprocess.Popen(["cat", "WELCOME"], cwd=door_dir.dir, stdout=line.slave)
        _, seconds = benchlib.finish_drain(reader)
        proc.wait()
        return seconds
    finally:
        line.close()


def door_once(door_dir, kind, attended, prefix=""):
    """(seconds, bytes on the line, CPU seconds, peak RSS KiB) of one door showing the file."""
    door_dir.reset()
    line = benchlib.make_line(kind)
    reader = benchlib.drain(line, marker=benchlib.PRESS_ANY_KEY)
    if attended:
        door = benchlib.AttendedDoor(door_dir, line, prefix=prefix)
    else:
        door = benchlib.HeadlessDoor(door_dir, line)
    try:
        received, seconds = benchlib.finish_drain(reader)
        cpu = benchlib.cpu_seconds(door.pid)
        peak = benchlib.peak_rss_kib(door.pid)
        return seconds, received, cpu, peak
    finally:
        door.close()
        line.close()


def local_view_writes(door_dir):
    """One attended run with the door's main thread under strace: the write() calls the local
    view makes to its terminal (standard output) and their bytes, and the run's wall time."""
    trace = door_dir.path("view.trace")
    prefix = "strace -f --seccomp-bpf -qq -e trace=write -e signal=none -o %s" % trace
    wall = door_once(door_dir, "device pty", attended=True, prefix=prefix)[0]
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
    parser.add_argument("--no-trace", action="store_true", help="skip the strace'd attended run")
    parser.add_argument("--only", default="", help="run only the lines whose name holds this")
    args = parser.parse_args()
    benchlib.check_binary()
    data = welcome_file(int(args.megabytes * 1000 * 1000))
    size = len(data)
    d = benchlib.DoorDir(files={"WELCOME": data})
    subjects = [s for s in GOALS if args.only in "%s, %s" % s]
    floor = {s: [] for s in subjects}
    door = {s: [] for s in subjects}
    load = [benchlib.load_average()]
    try:
        cat_once(d, "device pty", size)  # warm the page cache
        for _ in range(args.rounds):
            for kind, how in subjects:
                floor[(kind, how)].append(cat_once(d, kind, size))
                door[(kind, how)].append(door_once(d, kind, how == "attended"))
        load.append(benchlib.load_average())
        view = None if args.no_trace else local_view_writes(d)
    finally:
        d.close()

    rows = []
    for s in subjects:
        cat_t = benchlib.median(floor[s])
        door_t = benchlib.median([r[0] for r in door[s]])
        cpu = benchlib.median([r[2] for r in door[s]])
        peak = max(r[3] for r in door[s])
        ratio = cat_t / door_t
        rounds = " ".join("%.2f" % (c / r[0]) for c, r in zip(floor[s], door[s]))
        rows.append(("%s, %s" % s, "cat %.1f MB/s" % (size / cat_t / 1e6),
                     "door %.1f MB/s" % (size / door_t / 1e6), "ratio %.2f (rounds %s)" % (ratio, rounds),
                     "CPU %.1f ms/MB" % (cpu * 1000 / (size / 1e6)), "peak RSS %.2f MB" % (peak / 1024),
                     "goal >= %.2f %s" % (GOALS[s], "met" if ratio >= GOALS[s] else "MISSED")))
    if view:
        calls, total, wall = view
        rows.append(("local view (traced run)", "%d writes, %d bytes" % (calls, total),
                     "one write per %d file bytes" % (size // max(calls, 1)),
                     "%.1f ms apart on average" % (wall * 1000 / max(calls, 1)),
                     "never once per character: %s" % ("met" if calls * 100 < size else "MISSED")))
    benchlib.report("Throughput, %.1f MB WELCOME, %d rounds (medians; load %s → %s)"
                    % (size / 1e6, args.rounds, load[0], load[-1]), rows)


if __name__ == "__main__":
    main()
