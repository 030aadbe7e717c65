"""Telnet storm: the door's peak resident set (VmHWM) while a caller on a telnet socket sends
option requests as fast as it can for a few seconds, once never reading the answers and once
reading them: `IAC DO 200` over and over (an option the door refuses), and DONT ECHO / DO
ECHO in turn (each one changes the option's state, so each is answered).

    /usr/bin/python3 bench/telnet_storm.py [--seconds 3]
"""

import argparse
import os
import select
import time

import benchlib

GOAL_KIB = 4096
STORMS = {
    "DO 200": bytes([255, 253, 200]) * 5000,
    "DONT/DO ECHO": bytes([255, 254, 1, 255, 253, 1]) * 2500,
}


def storm(line, pid, chunk, seconds, reads):
    """Sends chunk after chunk for the given time; returns the bytes sent and the peak."""
    sock = line.client
    sock.setblocking(False)
    sent = 0
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        _, writable, _ = select.select([], [sock], [], 0.05)
        if writable:
            try:
                sent += sock.send(chunk)
            except BlockingIOError:
                pass
        if reads:
            line.discard_pending()
    return sent, benchlib.peak_rss_kib(pid)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--seconds", type=float, default=3.0)
    args = parser.parse_args()
    benchlib.check_binary()
    rows = []
    for name, chunk in STORMS.items():
        for reads in (False, True):
            d = benchlib.DoorDir()
            line = benchlib.SocketLine(raw=False)
            door = benchlib.HeadlessDoor(d, line)
            try:
                line.read_until(benchlib.PRESS_ANY_KEY)
                before = benchlib.peak_rss_kib(door.pid)
                sent, peak = storm(line, door.pid, chunk, args.seconds, reads)
                alive = door.proc.poll() is None
                rows.append(("%s, caller %s" % (name, "reads" if reads else "never reads"),
                             "%d KiB before, %d KiB peak, %.1f MB sent%s" % (
                                 before, peak, sent / 1e6, "" if alive else ", door ended"),
                             "ok" if peak <= GOAL_KIB else "OVER"))
            finally:
                benchlib.close_all([("", door)], [line], [d])
    benchlib.report("Telnet storms of %.0f s (goal: peak under %d KiB)" % (args.seconds, GOAL_KIB),
                    rows)
    os._exit(0)


if __name__ == "__main__":
    main()
