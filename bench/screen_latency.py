"""Screen latency: a key typed on the caller's side until the last byte of the whole next screen
has arrived, beside the floor: one thread (bench/line_tools.c reply) answering each key with as
many bytes in one write, over the same kind of line.

Each visit is a fresh door (DOOR.SYS, ANSI) with a small ad database, and times four keys:
the welcome's key until the main menu's prompt, R until the first More prompt (a screen of
ads), Y there until the next More prompt, and, back at the menu, E until the ad editor's
prompt. Four lines: a loopback TCP socket the door inherits speaking telnet (TELNET), the same
raw (RAWSOCKET), a pseudo-terminal as the door's standard input and output (stdio) and a
pseudo-terminal the door opens (TOLVANES_COM1=/dev/pts/N). No socket option is set on the
caller's end or the floor's. The floor and the door take turns, visit by visit.

    /usr/bin/python3 bench/screen_latency.py [--visits 20] [--only socket]
"""

import argparse
import subprocess
import time

import benchlib
import memory

GOAL_MEDIAN_MS = 2.0
GOAL_MOST_MS = 10.0
LINES = ["socket, telnet", "socket, raw", "stdio pty", "device pty"]
EDITOR_PROMPT = b" 1.>:"
STEPS = ["menu", "More prompt", "next More prompt", "editor's prompt"]


def settle(line):
    """Lets what the door sent after a screen arrive, then forgets it."""
    time.sleep(0.03)
    line.discard_pending()


def visit(kind, d):
    """One visit: {step: (bytes, ms)}."""
    line = benchlib.make_line(kind)
    door = benchlib.HeadlessDoor(d, line)
    got = {}
    try:
        line.read_until(benchlib.PRESS_ANY_KEY)
        settle(line)
        got["menu"] = benchlib.ask(line, b" ", benchlib.MENU_PROMPT)
        settle(line)
        got["More prompt"] = benchlib.ask(line, b"R", benchlib.MORE_PROMPT)
        settle(line)
        got["next More prompt"] = benchlib.ask(line, b"Y", benchlib.MORE_PROMPT)
        line.send(b"N")
        line.read_until(benchlib.PRESS_ANY_KEY)
        line.send(b" ")
        line.read_until(benchlib.MENU_PROMPT)
        settle(line)
        got["editor's prompt"] = benchlib.ask(line, b"E", EDITOR_PROMPT)
    finally:
        door.close()
        line.close()
        d.reset()
    return got


def floor(kind, sizes):
    """The floor answering one key a step with the door's screen's size: {step: ms}."""
    got = {}
    for step in STEPS:
        line = benchlib.make_line(kind)
        proc = subprocess.Popen([benchlib.line_tools(), "reply", str(sizes[step])],
                                stdin=line.slave, stdout=line.slave)
        try:
            got[step] = benchlib.ask(line, b"k", count=sizes[step])[1]
        finally:
            proc.kill()
            proc.wait()
            line.close()
    return got


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--visits", type=int, default=20, help="fresh visits a line")
    parser.add_argument("--only", default="", help="run only the lines whose name holds this")
    args = parser.parse_args()
    benchlib.check_binary()
    load = [benchlib.load_average()]
    rows = []
    for kind in [k for k in LINES if args.only in k]:
        d = benchlib.DoorDir(files={"WELCOME": ["Welcome to the bench board."]})
        memory.database(d.path("TOLVANES.DAT"), 20000)
        door_ms = {step: [] for step in STEPS}
        floor_ms = {step: [] for step in STEPS}
        try:
            for _ in range(args.visits):
                got = visit(kind, d)
                for step in STEPS:
                    door_ms[step].append(got[step][1])
                sizes = {step: got[step][0] for step in STEPS}
                for step, ms in floor(kind, sizes).items():
                    floor_ms[step].append(ms)
        finally:
            d.close()
        for step in STEPS:
            med, most = benchlib.median(door_ms[step]), max(door_ms[step])
            fmed = benchlib.median(floor_ms[step])
            ok = med <= GOAL_MEDIAN_MS and most <= GOAL_MOST_MS
            rows.append(("%s, key → %s" % (kind, step), "median %.3f ms" % med,
                         "most %.3f ms" % most, "p90 %.3f ms" % benchlib.percentile(door_ms[step], 90),
                         "floor median %.3f ms" % fmed,
                         "goal <= %g / %g ms %s" % (GOAL_MEDIAN_MS, GOAL_MOST_MS,
                                                    "met" if ok else "MISSED")))
        load.append(benchlib.load_average())
    benchlib.report("Screen latency, %d fresh visits a line (load %s)" % (
        args.visits, " → ".join([load[0], load[-1]])), rows)


if __name__ == "__main__":
    main()
