"""Idle cost: CPU time of a door waiting at its main menu, as a share of the wall time.

Three doors wait side by side for the same wall time: a remote DOOR.SYS caller with the door
headless, the same with the door attended in tmux, and a local log-in attended in tmux. CPU
time is the scheduler's figure summed over the door's threads (/proc/<pid>/task/*/schedstat);
wake-ups are its voluntary context switches. A headless door with nothing due should wake no
more than once in 10 s.

    /usr/bin/python3 bench/idle.py [--seconds 60]
"""

import argparse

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
        rows, wall = benchlib.cpu_share_rows(doors, args.seconds, GOAL_PERCENT, settle=0.5,
                                             headless_wakeups=GOAL_HEADLESS_WAKEUPS)
    finally:
        benchlib.close_all(doors, lines, dirs)

    benchlib.report("Idle at the main menu for %.0f s" % wall, rows)


if __name__ == "__main__":
    main()
