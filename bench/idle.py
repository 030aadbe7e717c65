"""Idle cost: CPU time of a door waiting at its main menu, as a share of the wall time.

Three doors wait side by side for the same wall time: a remote DOOR.SYS caller with the door
headless, the same with the door attended in tmux, and a local log-in attended in tmux. CPU
time is the scheduler's figure summed over the door's threads (/proc/<pid>/task/*/schedstat);
wake-ups are its voluntary context switches. A headless door with nothing due should wake no
more than once in 10 s.

    /usr/bin/python3 bench/idle.py [--seconds 60]
"""

import argparse
import time

import benchlib

GOAL_PERCENT = 0.3
GOAL_HEADLESS_WAKEUPS = 0.1  # a second


def to_menu_remote(line):
    line.read_until(benchlib.PRESS_ANY_KEY)
    line.send(b" ")
    line.read_until(benchlib.MENU_PROMPT)


def to_menu_local(door):
    door.wait_screen("Please enter your full complete name?")
    door.type("John Smith")
    door.key("Enter")
    door.wait_screen("Do you want ANSI graphics (Y/N)?")
    door.type("Y")
    door.key("Enter")
    door.wait_screen("Press [ANY KEY] to continue:")
    door.type(" ")
    door.wait_screen("Which Option [E,R,D,H,N,Q]==>")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--seconds", type=float, default=60.0)
    args = parser.parse_args()
    benchlib.check_binary()

    welcome = {"WELCOME": ["Welcome to the bench board."]}
    dirs, lines, doors = [], [], []
    try:
        for kind in ("remote, headless", "remote, attended in tmux", "local, attended in tmux"):
            d = benchlib.DoorDir(files=welcome, local=kind.startswith("local"))
            dirs.append(d)
            if kind.startswith("local"):
                door = benchlib.AttendedDoor(d, None, "DOOR.CFG LOCAL")
                to_menu_local(door)
            else:
                line = benchlib.CallerLine()
                lines.append(line)
                door = (benchlib.HeadlessDoor if "headless" in kind else benchlib.AttendedDoor)(d, line)
                to_menu_remote(line)
            doors.append((kind, door))
        time.sleep(0.5)  # let the last menu draw settle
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
        wakeups = (sw1 - sw0) / wall
        goal = "goal < %.1f %%" % GOAL_PERCENT
        ok = share < GOAL_PERCENT
        if "headless" in kind:
            goal += ", <= %.1f wake-ups/s" % GOAL_HEADLESS_WAKEUPS
            ok = ok and wakeups <= GOAL_HEADLESS_WAKEUPS
        verdict = ("met" if ok else "MISSED") if up else "DOOR ENDED"
        rows.append((kind, "%.1f ms CPU" % ((cpu1 - cpu0) * 1000), "%.4f %%" % share,
                     "%.2f wake-ups/s" % wakeups, goal, verdict))
    benchlib.report("Idle at the main menu for %.0f s" % wall, rows)


if __name__ == "__main__":
    main()
