"""Nodes of one board for the end-to-end tests of several callers at once: each node has its own
drop file and configuration file in a shared door directory, runs the door headless with its
clock sped up, and has a caller on a pseudo-terminal who reads the raw bytes the door sends.
"""

import os
import re
import select
import subprocess
import threading
import time

from doorlib import BIN, write_lines
from dropfile_samples import door_sys
from faultlib import FAKETIME_LIB

RULE = "=" * 70
SAVED = b"Saved - Added To Database, Thanks For Posting!"
NOT_SAVED = b"Your ad was not saved; it is still in the editor."
MORE = b"ontinous? "
PRESS = b"] to continue:"
MENU = b"Which Option [E,R,D,H,N,Q]==>"
READING = b"Reading Tolvane's Database...\r\n"
_ANSI = re.compile(rb"\x1b\[[0-9;]*[A-Za-z]")
_MORE_PROMPT = re.compile(rb"More \[Y\]es, \[N\]o, \[C\]ontinous\? [YNC]?(?:\x08 \x08)*")


class Node:
    """One node of the board and its caller."""

    def __init__(self, door_dir, number, items="MULTINODE", speed=2, env=None, argv=None):
        self.number = number
        self.door_dir = door_dir
        home = os.path.join(door_dir, "node%d" % number)
        os.makedirs(home, exist_ok=True)
        drop = door_sys(name="CALLER NUMBER%d" % number)
        drop[3] = str(number)  # the node number
        write_lines(os.path.join(home, "DOOR.SYS"), drop)
        config = "NODE%d.CFG" % number
        write_lines(os.path.join(door_dir, config), [os.path.join(home, "DOOR.SYS"),
                                                     "The Test Board", "Sam", "Sysop", "1", "0"])
        self.master, self.slave = os.openpty()
        environment = dict(os.environ, TOLVANES_COM1=os.ttyname(self.slave),
                           LD_PRELOAD=FAKETIME_LIB, FAKETIME="+0 x%d" % speed)
        if env:
            environment.update(env)
        door = [os.path.abspath(BIN), config] + items.split()
        self.proc = subprocess.Popen((argv or []) + door, cwd=door_dir, env=environment,
                                     stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                     stderr=subprocess.DEVNULL)
        self.received = bytearray()
        self.lock = threading.Lock()
        self.reading = True
        self.thread = threading.Thread(target=self._drain, daemon=True)
        self.thread.start()

    def _drain(self):
        while self.reading:
            try:
                ready, _, _ = select.select([self.master], [], [], 0.05)
                data = os.read(self.master, 65536) if ready else b""
            except OSError:
                return
            with self.lock:
                self.received += data

    def pause(self):
        """Stops reading the line, so that a file-transfer receiver can use it."""
        self.reading = False
        self.thread.join(timeout=2)

    def resume(self):
        self.reading = True
        self.thread = threading.Thread(target=self._drain, daemon=True)
        self.thread.start()

    def mark(self):
        with self.lock:
            return len(self.received)

    def send(self, text):
        os.write(self.master, text.encode("cp437") if isinstance(text, str) else text)

    def wait(self, *patterns, since=0, timeout=90):
        """Waits until one of the byte patterns has come after since; returns (pattern, the
        position just past it)."""
        deadline = time.monotonic() + timeout
        ended = None  # what the door sent before it ended may still be on the way
        while True:
            with self.lock:
                seen = bytes(self.received)
            found = [(seen.find(p, since), p) for p in patterns]
            found = [(at, p) for at, p in found if at >= 0]
            if found:
                at, p = min(found)
                return p, at + len(p)
            if ended is None and self.proc.poll() is not None:
                ended = time.monotonic()
            if time.monotonic() > deadline or (ended and time.monotonic() - ended > 2):
                raise AssertionError("node %d: none of %r came; it received:\n%r" % (
                    self.number, patterns, seen[since:][-600:]))
            time.sleep(0.02)

    def since(self, start, end=None):
        with self.lock:
            return bytes(self.received[start:end])

    def enter(self):
        """From the start to the main menu, past the welcome."""
        self.wait(PRESS)
        self.send(" ")
        self.wait(MENU)

    def post(self, lines, before_save=None):
        """Enters and saves an ad (calling before_save just before S); True when it was saved.
        Ends at the main menu or the edit menu (not saved)."""
        start = self.mark()
        self.send("E")
        for k, text in enumerate(lines, 1):
            _, start = self.wait(b"%2d.>:" % k, since=start)
            self.send(text + "\r")
        _, start = self.wait(b"%2d.>:" % (len(lines) + 1), since=start)
        self.send("\r")
        _, start = self.wait(b"Which Option [L,R,S,A]==>", since=start)
        if before_save:
            before_save()
        self.send("S")
        outcome, start = self.wait(SAVED, NOT_SAVED, since=start)
        if outcome == NOT_SAVED:
            return False
        self.wait(MENU, since=start)
        return True

    def quit(self, timeout=60):
        self.send("Q")
        return self.proc.wait(timeout=timeout)

    def close(self):
        self.pause()
        if self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait()
        for fd in (self.master, self.slave):
            try:
                os.close(fd)
            except OSError:
                pass


def shown_text(raw):
    """What a caller's reading showed, as lines: colours and the More prompts taken out."""
    text = _MORE_PROMPT.sub(b"", _ANSI.sub(b"", raw))
    return text.decode("cp437").split("\r\n")


def records(lines):
    """Splits lines (a database or what a reading showed) into whole records, each a tuple of
    its lines; fails on anything that is not a whole record."""
    found = []
    at = 0
    while at < len(lines):
        assert lines[at:at + 2] == ["", RULE], "no record begins at line %d: %r" % (
            at, lines[at:at + 4])
        assert lines[at + 2].startswith("DATE: ") and lines[at + 3] == RULE, lines[at:at + 4]
        end = at + 4
        while end < len(lines) and lines[end] != RULE:
            end += 1
        assert end < len(lines) and end > at + 4, "record cut short at line %d: %r" % (
            at, lines[at:])
        found.append(tuple(lines[at:end + 1]))
        at = end + 1
    return found


def database_records(path):
    data = open(path, "rb").read()
    assert data.endswith(b"\r\n") or not data
    return records(data.decode("cp437").split("\r\n")[:-1])


def lock_holders(path):
    """The process ids holding a lock on the file, from /proc/locks."""
    inode = os.stat(path).st_ino
    holders = set()
    with open("/proc/locks") as locks:
        for line in locks:
            fields = line.split()
            if "->" in fields:
                fields.remove("->")
            if len(fields) > 5 and fields[5].rsplit(":", 1)[-1] == str(inode):
                holders.add(int(fields[4]))
    return holders
