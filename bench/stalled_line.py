"""Stalled line: CPU time of a door whose caller stops reading in the middle of a long welcome
file, as a share of the wall time, headless and attended in tmux. The door waits for room in
the transmit queue; the figure shows whether that wait sleeps or polls. CPU time is the
scheduler's figure summed over the door's threads; wake-ups are its voluntary context switches.

    /usr/bin/python3 bench/stalled_line.py [--seconds 30]
"""

import argparse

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
        rows, wall = benchlib.cpu_share_rows(doors, args.seconds, GOAL_PERCENT, settle=1.0)
    finally:
        benchlib.close_all(doors, lines, dirs)

    benchlib.report("Stalled line for %.0f s" % wall, rows)


if __name__ == "__main__":
    main()
