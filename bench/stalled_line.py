"""Stalled line: CPU time of a door whose caller stops reading in the middle of a long welcome
file, as a share of the wall time, headless and attended in tmux. The door waits for room in
the transmit queue; the figure shows whether that wait sleeps or polls. CPU time is the
scheduler's figure summed over the door's threads; wake-ups are its voluntary context switches.

    /usr/bin/python3 bench/stalled_line.py [--seconds 30]
"""

import argparse
import time

import benchlib

GOAL_PERCENT = 0.05
WELCOME = ["%05d " % n + "LONG WELCOME TEXT " * 4 for n in range(26000)]  # about 2 MB


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--seconds", type=float, default=30.0)
    args = parser.parse_args()
    benchlib.check_binary()

    dirs, lines, doors = [], [], []
    try:
        for kind in ("headless", "attended in tmux"):
            d = benchlib.DoorDir(files={"WELCOME": WELCOME})
            dirs.append(d)
            line = benchlib.CallerLine()
            lines.append(line)
            door = (benchlib.HeadlessDoor if kind == "headless" else benchlib.AttendedDoor)(d, line)
            line.read_until(b"00100 LONG WELCOME")  # the file streams; then the caller stops
            doors.append((kind, door))
        time.sleep(1.0)  # the queue and the kernel's buffers fill
        start = time.monotonic()
        before = [(benchlib.cpu_seconds(d.pid), benchlib.context_switches(d.pid)) for _, d in doors]
        time.sleep(args.seconds)
        wall = time.monotonic() - start
        after = [(benchlib.cpu_seconds(d.pid), benchlib.context_switches(d.pid)) for _, d in doors]
        alive = [benchlib.process_alive(d.pid) for _, d in doors]
    finally:
        for _, door in doors:
            door.close()
        for line in lines:
            line.close()
        for d in dirs:
            d.close()

    rows = []
    for (kind, _), (cpu0, sw0), (cpu1, sw1), up in zip(doors, before, after, alive):
        share = (cpu1 - cpu0) / wall * 100.0
        verdict = ("met" if share < GOAL_PERCENT else "MISSED") if up else "DOOR ENDED"
        rows.append((kind, "%.1f ms CPU" % ((cpu1 - cpu0) * 1000), "%.4f %%" % share,
                     "%.1f wake-ups/s" % ((sw1 - sw0) / wall),
                     "goal < %.2f %%" % GOAL_PERCENT, verdict))
    benchlib.report("Stalled line for %.0f s" % wall, rows)


if __name__ == "__main__":
    main()
