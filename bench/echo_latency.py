"""Echo latency: a key typed on the caller's side of the line until its echo is back, beside
the floor: one thread (bench/line_tools.c echo) echoing the same keys over the same kind of line.

The caller (DOOR.SYS, ANSI) opens the ad editor and types into the first ad line, a letter
then a back-space, over and over (the door echoes the back-space as back-space, space,
back-space). bench/line_tools.c types and times each key until its whole echo has arrived,
with a short pause between keys as a typist leaves. Four lines: a pseudo-terminal the door
opens (TOLVANES_COM1=/dev/pts/N), a pseudo-terminal as the door's standard input and output
(TOLVANES_COM1=stdio) and a loopback TCP socket the door inherits, raw (RAWSOCKET) and speaking
telnet (TELNET; the floor echoes plain bytes on the same kind of socket); no socket option is
set on the caller's or the floor's end. The door runs headless on each, and attended in tmux
on the first. The floor and the door take turns in rounds, so that both see the same machine;
the ratios are of the medians and of the p99s. A second floor, beside the goal's, waits as the
door must (bench/line_tools.c poll-echo: poll() on the line and two descriptors of its own,
with a time-out, then a read): its median and its ratio to the first floor show what that
way of waiting costs by itself on this machine.

    /usr/bin/python3 bench/echo_latency.py [--keys 1000] [--rounds 5] [--only socket]
"""

import argparse
import subprocess
import time

import benchlib

GOAL_MEDIAN_RATIO = 1.2
GOAL_P99_RATIO = 1.5
GAP_US = 3000


def to_ad_line(line):
    line.read_until(benchlib.PRESS_ANY_KEY)
    line.send(b" ")
    line.read_until(benchlib.MENU_PROMPT)
    line.send(b"E")
    line.read_until(b" 1.>:")
    time.sleep(0.2)
    line.discard_pending()


def floor_echo(kind, how="echo"):
    line = benchlib.make_line(kind)
    proc = subprocess.Popen([benchlib.line_tools(), how], stdin=line.slave, stdout=line.slave)
    return line, proc


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--keys", type=int, default=1000, help="keys per line and subject")
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--only", default="", help="run only the lines whose name holds this")
    args = parser.parse_args()
    benchlib.check_binary()
    per_round = max(2, args.keys // args.rounds // 2 * 2)
    subjects = [("device pty", "headless"), ("stdio pty", "headless"),
                ("socket, raw", "headless"), ("socket, telnet", "headless"),
                ("device pty", "attended in tmux")]
    subjects = [s for s in subjects if args.only in "%s, %s" % s]
    rows = []
    load = [benchlib.load_average()]
    for kind, how in subjects:
        d = benchlib.DoorDir(files={"WELCOME": ["Welcome to the bench board."]})
        line = benchlib.make_line(kind)
        door = (benchlib.HeadlessDoor if how == "headless" else benchlib.AttendedDoor)(d, line)
        floors = [floor_echo(kind), floor_echo(kind, "poll-echo")]
        door_s, floor_s, poll_s = [], [], []
        try:
            to_ad_line(line)
            for _ in range(args.rounds):
                floor_s += benchlib.time_keys(floors[0][0].master, per_round, GAP_US, False)
                poll_s += benchlib.time_keys(floors[1][0].master, per_round, GAP_US, False)
                door_s += benchlib.time_keys(line.master, per_round, GAP_US, True)
        finally:
            door.close()
            line.close()
            for floor_line, floor in floors:
                floor.kill()
                floor.wait()
                floor_line.close()
            d.close()
        med, p99 = benchlib.median(door_s), benchlib.percentile(door_s, 99)
        fmed, fp99 = benchlib.median(floor_s), benchlib.percentile(floor_s, 99)
        ok = med / fmed <= GOAL_MEDIAN_RATIO and p99 / fp99 <= GOAL_P99_RATIO
        pmed = benchlib.median(poll_s)
        rows.append(("%s, %s" % (kind, how), "median %.3f ms" % med, "p99 %.3f ms" % p99,
                     "floor %.3f / %.3f ms" % (fmed, fp99),
                     "ratio %.2f / %.2f" % (med / fmed, p99 / fp99),
                     "poll floor %.3f ms (%.2f)" % (pmed, pmed / fmed),
                     "goal <= %.1f / %.1f %s" % (GOAL_MEDIAN_RATIO, GOAL_P99_RATIO,
                                                 "met" if ok else "MISSED")))
        load.append(benchlib.load_average())
    benchlib.report("Echo latency, %d keys a line and subject in %d rounds (letter and back-space "
                    "in turn; load %s)" % (per_round * args.rounds, args.rounds, " → ".join(
                        [load[0], load[-1]])), rows)


if __name__ == "__main__":
    main()
