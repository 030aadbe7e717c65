"""A caller's flood of Enter at the main menu, where every Enter draws the menu again.

First the CPU a byte of what the door sends costs: 8,192 Enters (what the receive queue holds)
typed at once, the caller reading everything until the last menu; the door's CPU time (all
threads) over the bytes it sent, on every kind of line. Then what a flood beyond the queue
leaves behind: 256 KB of Enter sent as fast as the line takes them on a raw socket, then Q
every 50 ms until the door ends; the menus drawn, the seconds from the flood's last byte to the
Q's answer ("Closing Door") and the door's CPU meanwhile. Run it with TOLVANES_BIN set to each door to compare them.

    /usr/bin/python3 bench/flood.py [--rounds 3] [--only socket]
"""

import argparse
import os
import select
import subprocess
import sys
import time

import benchlib

QUEUE = 8192


def reach_menu(line):
    line.read_until(benchlib.PRESS_ANY_KEY)
    line.send(b" ")
    line.read_until(benchlib.MENU_PROMPT)
    time.sleep(0.05)
    line.discard_pending()


def send_all(line, data):
    """Writes all of data to the caller's end (a pseudo-terminal takes a few KB at a time)."""
    view = memoryview(data)
    while view:
        select.select([], [line.master], [], 5.0)
        view = view[os.write(line.master, view):]


def count_menus(line, wanted, timeout=120):
    """Reads until wanted menu prompts have come; the bytes read."""
    prompt = benchlib.MENU_PROMPT
    total, seen, tail = 0, 0, b""
    deadline = time.monotonic() + timeout
    while seen < wanted:
        if not select.select([line.master], [], [], 1.0)[0]:
            if time.monotonic() > deadline:
                raise TimeoutError("%d of %d menus" % (seen, wanted))
            continue
        data = os.read(line.master, 1 << 20)
        total += len(data)
        joined = tail + data
        seen += joined.count(prompt)
        tail = joined[-(len(prompt) - 1):]
    return total


def cpu_per_byte(kind):
    """(CPU ms, bytes sent, menus) for a queue's worth of Enter on a line of this kind."""
    d = benchlib.DoorDir(files={"WELCOME": ["Welcome to the bench board."]})
    line = benchlib.make_line(kind)
    door = benchlib.HeadlessDoor(d, line)
    try:
        reach_menu(line)
        enter = b"\r" if kind != "socket, telnet" else b"\r\0"
        keys = QUEUE // len(enter)
        before = benchlib.cpu_seconds(door.pid)
        send_all(line, enter * keys)
        sent = count_menus(line, keys)
        cpu = benchlib.cpu_seconds(door.pid) - before
        return cpu * 1000, sent, keys
    finally:
        door.close()
        line.close()
        d.close()


# Counts the menu prompts that arrive on standard input until the line ends (a process of its
# own, so that the bench's Q loop never holds up the reading).
# The Q's answer is "Closing Door": the time it arrived (CLOCK_MONOTONIC) is printed too.
COUNT_MENUS = """
import os, sys, time
prompt, tail, seen, answered = sys.argv[1].encode("latin-1"), b"", 0, 0.0
while True:
    data = os.read(0, 1 << 20)
    if not data:
        break
    joined = tail + data
    seen += joined.count(prompt)
    if not answered and b"Closing Door" in joined:
        answered = time.monotonic()
    tail = joined[-(len(prompt) - 1):]
print(seen, answered)
"""


def beyond_the_queue(size):
    """(menus drawn, seconds from the flood's end to the Q's answer, CPU s) on a raw socket."""
    d = benchlib.DoorDir(files={"WELCOME": ["Welcome to the bench board."]})
    line = benchlib.make_line("socket, raw")
    door = benchlib.HeadlessDoor(d, line)
    line.accepted.close()  # the door has its own: its end closes the line
    try:
        reach_menu(line)
        reader = subprocess.Popen([sys.executable, "-c", COUNT_MENUS,
                                   benchlib.MENU_PROMPT.decode("latin-1")],
                                  stdin=line.master, stdout=subprocess.PIPE)
        before = benchlib.cpu_seconds(door.pid)
        line.client.sendall(b"\r" * size)
        ended = time.monotonic()
        cpu = 0.0
        while door.proc.poll() is None:
            cpu = benchlib.cpu_seconds(door.pid) - before
            line.send(b"Q")
            time.sleep(0.05)
        menus, answered = reader.communicate(timeout=30)[0].split()
        return int(menus), float(answered) - ended, cpu
    finally:
        door.close()
        line.close()
        d.close()


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--rounds", type=int, default=3)
    parser.add_argument("--only", default="", help="run only the lines whose name holds this")
    parser.add_argument("--flood-kb", type=int, default=256)
    args = parser.parse_args()
    benchlib.check_binary()
    load = [benchlib.load_average()]
    rows = []
    for kind in [k for k in benchlib.LINE_KINDS if args.only in k]:
        runs = [cpu_per_byte(kind) for _ in range(args.rounds)]
        per_kb = sorted(cpu / sent * 1024 for cpu, sent, _ in runs)
        rows.append(("%s, %d Enters" % (kind, runs[0][2]),
                     "CPU %.1f ms for %d KB sent" % (runs[0][0], runs[0][1] // 1024),
                     "%.3f ms/KB (median of %d; %.3f to %.3f)" % (
                         benchlib.median(per_kb), len(per_kb), per_kb[0], per_kb[-1])))
    if args.only in "socket, raw":
        menus, waited, cpu = beyond_the_queue(args.flood_kb * 1024)
        rows.append(("socket, raw, %d KB of Enter, then Q" % args.flood_kb,
                     "%d menus" % menus, "Q answered %.2f s after the flood" % waited,
                     "CPU %.2f s" % cpu))
    load.append(benchlib.load_average())
    benchlib.report("Flood of Enter at the main menu (load %s)" % " → ".join([load[0], load[-1]]),
                    rows)


if __name__ == "__main__":
    main()
