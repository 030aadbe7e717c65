"""Downloads in a row: on each kind of line (device pty, standard I/O pty, plain socket, telnet
socket, tcp:), one visit takes the database by Zmodem again and again with lrzsz's rz run to its
own end, on the door's real clock. Counts per line: archives that came home whole, the sender's
"OO" seen by the receiver, stray downloads (a download the caller did not ask for, or anything
after the main menu's prompt), and the seconds from the receiver's end to the menu.

    /usr/bin/python3 bench/downloads.py [--runs 20] [--kinds device,stdio,...] [--protocol Z]
"""

import argparse
import os
import re
import subprocess
import sys
import tempfile
import threading
import time
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "e2e", "lib"))
os.environ.setdefault("TOLVANES_BIN", os.path.join(HERE, "..", "build-bench", "tolvanes"))
os.environ.setdefault("TOLVANES_SOURCE_DIR", os.path.join(HERE, ".."))

from doorlib import MENU_PROMPT  # noqa: E402
from line_caller import KINDS, LineDoor  # noqa: E402

DATABASE = b"\r\n" + b"=" * 70 + b"\r\nDATE: 12-20-2026 TIME: 10:00:00 FROM: ANN\r\n" + \
    bytes(range(256)) * 8 + os.urandom(20000) + b"\r\n"
RECEIVERS = {"Z": ["rz"], "M": ["rz"], "Y": ["rb"], "G": ["rb"], "X": ["rx", "-c", "TOLVANES.ZIP"],
             "K": ["rx", "-c", "TOLVANES.ZIP"]}
SGR = re.compile(rb"\x1b\[[0-9;]*[A-Za-z]")


def one_line(kind, runs, protocol, result):
    counts = dict(whole=0, oo=0, stray=0, failed=0, back=[])
    door = LineDoor(kind, speed=1)
    try:
        with open(door.path("TOLVANES.DAT"), "wb") as f:
            f.write(DATABASE)
        at = door.to_menu()
        for _ in range(runs):
            door.caller.send("D")
            door.caller.wait_for("Select Protocol==>", at)
            door.caller.send(protocol)
            at = door.caller.wait_for("Download Now (Ctrl-X) Aborts...", at)
            got = tempfile.mkdtemp(prefix="tv_bench_")
            try:
                rc, _, oo, ended = door.caller.receive(RECEIVERS[protocol], got)
                path = os.path.join(got, "TOLVANES.ZIP")
                try:
                    with zipfile.ZipFile(path) as z:
                        whole = rc == 0 and z.read("TOLVANES.TXT") == DATABASE
                except (OSError, zipfile.BadZipFile, KeyError):
                    whole = False
            finally:
                subprocess.run(["rm", "-rf", got])
            counts["whole"] += whole
            counts["failed"] += not whole
            counts["oo"] += oo
            back = door.caller.mark()
            # The menu, or a protocol prompt nobody asked for (the receiver's repeated frame
            # taken as keys): the caller leaves the latter with N.
            deadline = time.monotonic() + 60
            while True:
                seen = SGR.sub(b"", door.caller.since(back))
                if MENU_PROMPT.encode() in seen or b"Select Protocol==>" in seen:
                    break
                assert time.monotonic() < deadline, "no menu after the transfer"
                time.sleep(0.02)
            counts["back"].append(time.monotonic() - ended)
            time.sleep(1.5)  # what a second download would show by now
            seen = SGR.sub(b"", door.caller.since(back))
            if b"Compressing" in seen or b"Select Protocol==>" in seen:
                counts["stray"] += 1
                door.caller.wait_for("Select Protocol==>", back)
                at = door.caller.mark()
                door.caller.send("N")
                at = door.caller.wait_for(MENU_PROMPT, at)
            else:
                at = door.caller.wait_for(MENU_PROMPT, back)
                if SGR.sub(b"", door.caller.since(at)):
                    counts["stray"] += 1
        door.caller.send("Q")
        door.proc.wait(timeout=60)
        counts["logged"] = door.log().count("download:")  # a stray one counts here too
    except Exception as e:  # the row says what stopped it
        counts["error"] = "%s: %s" % (type(e).__name__, str(e)[:200])
    finally:
        door.close()
    result[kind] = counts


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--runs", type=int, default=20)
    parser.add_argument("--kinds", default=",".join(KINDS))
    parser.add_argument("--protocol", default="Z", choices=sorted(RECEIVERS))
    args = parser.parse_args()
    result = {}
    threads = [threading.Thread(target=one_line, args=(k, args.runs, args.protocol, result))
               for k in args.kinds.split(",")]
    started = time.monotonic()
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    print("%d %s downloads per kind of line, %.0f s in all" % (args.runs, args.protocol,
                                                             time.monotonic() - started))
    print("%-8s %6s %6s %6s %6s %7s %14s" % ("line", "whole", "failed", "OO", "stray", "logged",
                                              "menu back (s)"))
    for kind in args.kinds.split(","):
        c = result[kind]
        back = c["back"] or [0]
        print("%-8s %6d %6d %6d %6d %7s %6.2f-%-6.2f %s" % (
            kind, c["whole"], c["failed"], c["oo"], c["stray"], c.get("logged", "-"), min(back),
            max(back), c.get("error", "")))


if __name__ == "__main__":
    main()
