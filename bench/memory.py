"""Memory: peak resident set of a door idle at its main menu, and of one whose caller reads the
whole ad database, for a 1 MB and a 200 MB TOLVANES.DAT (bench/throughput.py reports the peak
while a 20 MB display file streams).

The database holds records as the door saves them. The caller (DOOR.SYS, ANSI) chooses R at
the main menu, answers C at the first More prompt and reads the whole file as fast as possible;
at the press-any-key prompt that follows, the door's peak resident set (VmHWM, the figure
/usr/bin/time -v reports as maximum resident set size) is read, with the data and the code pages
resident then beside it (RssAnon, RssFile), then the caller quits. Each database is read in
several visits and the medians compared: which of the door's code pages the kernel maps around
a fault moves the peak by tens of KiB from one visit to the next. The door runs headless;
--attended adds the same runs with the door's local screen in tmux.

    /usr/bin/python3 bench/memory.py [--attended] [--runs 3]
"""

import argparse
import os

import benchlib

GOAL_PEAK_KIB = 2 * 1024
GOAL_SPREAD_KIB = 64


def database(path, size):
    """Writes records as SaveAd does until the file holds at least size bytes."""
    rule = b"=" * 70 + b"\r\n"
    ads = [
        [b"FOR SALE: RED BICYCLE, HARDLY USED, NEW TYRES AND A BELL", b"CALL 555-0101 AFTER SIX"],
        [b"@X0EWANTED:@X0F OLD MODEMS, ANY SPEED", b"WILL PAY CASH", b"ASK FOR SAM ON NODE 2",
         b"NO DEALERS PLEASE"],
        [b"ROOM TO LET NEAR THE STATION, QUIET STREET, SUITS A STUDENT OR A NIGHT WORKER"],
    ]
    with open(path, "wb") as f:
        written = 0
        n = 0
        while written < size:
            block = bytearray()
            for _ in range(1000):
                lines = ads[n % len(ads)]
                block += b"\r\n" + rule
                block += b"DATE: 12-%02d-2026 TIME: %02d:%02d:%02d FROM: CALLER NUMBER %d\r\n" % (
                    n % 28 + 1, n % 24, n % 60, (n * 7) % 60, n)
                block += rule
                for text in lines:
                    block += text + b"\r\n"
                block += rule
                n += 1
            f.write(block)
            written += len(block)


def visit(d, attended):
    """One caller reading the whole database: (peak, idle peak, (data, code and files)) KiB."""
    line = benchlib.CallerLine()
    door = (benchlib.AttendedDoor if attended else benchlib.HeadlessDoor)(d, line)
    try:
        line.read_until(benchlib.PRESS_ANY_KEY)
        line.send(b" ")
        line.read_until(benchlib.MENU_PROMPT)
        idle = benchlib.peak_rss_kib(door.pid)
        line.send(b"R")
        line.read_until(benchlib.MORE_PROMPT)
        line.send(b"C")
        line.stream_until(benchlib.PRESS_ANY_KEY, timeout=600)
        peak = benchlib.peak_rss_kib(door.pid)
        split = (benchlib.status_kib(door.pid, "RssAnon"), benchlib.status_kib(door.pid, "RssFile"))
        line.send(b" ")
        line.read_until(benchlib.MENU_PROMPT)
        line.send(b"Q")
        door.wait(timeout=30)
        return peak, idle, split
    finally:
        door.close()
        line.close()


def one(size, attended, runs):
    """The database's real size and the visits' figures, each the median over the runs."""
    d = benchlib.DoorDir(files={"WELCOME": ["Welcome to the bench board."]})
    try:
        database(d.path("TOLVANES.DAT"), size)
        real = os.path.getsize(d.path("TOLVANES.DAT"))
        visits = []
        for _ in range(runs):
            d.reset()
            visits.append(visit(d, attended))
        peaks = [v[0] for v in visits]
        anon = benchlib.median([v[2][0] for v in visits])
        code = benchlib.median([v[2][1] for v in visits])
        return real, peaks, benchlib.median([v[1] for v in visits]), (anon, code)
    finally:
        d.close()


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--attended", action="store_true")
    parser.add_argument("--runs", type=int, default=3, help="visits per database, medians taken")
    args = parser.parse_args()
    benchlib.check_binary()
    rows = []
    for attended in ([False, True] if args.attended else [False]):
        kind = "attended" if attended else "headless"
        small = one(1000 * 1000, attended, args.runs)
        large = one(200 * 1000 * 1000, attended, args.runs)
        spread = abs(benchlib.median(large[1]) - benchlib.median(small[1]))
        idle = small[2]
        rows.append(("%s, idle at the menu" % kind, "peak %.2f MB" % (idle / 1024),
                     "goal <= 2.0 MB", "met" if idle <= GOAL_PEAK_KIB else "MISSED"))
        for real, peaks, _, (anon, code) in (small, large):
            peak = benchlib.median(peaks)
            rows.append(("%s, %.0f MB database" % (kind, real / 1e6), "peak %.2f MB" % (peak / 1024),
                         "(%s)" % " ".join("%.2f" % (p / 1024) for p in peaks),
                         "now %d KiB data, %d KiB code and files" % (anon, code),
                         "goal <= 2.0 MB", "met" if max(peaks) <= GOAL_PEAK_KIB else "MISSED"))
        rows.append(("%s, difference" % kind, "%d KiB" % spread,
                     "data %+d KiB" % (large[3][0] - small[3][0]), "goal within 64 KiB",
                     "met" if spread <= GOAL_SPREAD_KIB else "MISSED"))
    benchlib.report("Peak resident set while ReadAds shows the whole database (median of %d "
                    "visits each)" % args.runs, rows)


if __name__ == "__main__":
    main()
