"""MULTINODE's snapshots of the ad database while others change it: a reading while tolvanes-ads
renames a rewritten database over the old one, and the download's COPY while tolvanes-ads
rewrites the database or another node saves an ad. What the caller is shown, and what goes into
TOLVANES.TXT, is the database as it was at one moment, whole records only.
"""

import fcntl
import glob
import os
import shutil
import stat
import tempfile
import time

import pytest

from nodes import MENU, MORE, PRESS, READING, Node, records, shown_text

ADS = os.path.abspath(os.environ.get("ADS_BIN", "tolvanes-ads"))
SOURCE = os.environ.get("TOLVANES_SOURCE_DIR",
                        os.path.join(os.path.dirname(__file__), "..", "..", ".."))
RULE = b"=" * 70


def record(name, lines):
    return (b"\r\n" + RULE + b"\r\nDATE: 12-20-2026 TIME: 10:00:00 FROM: " + name + b"\r\n" +
            RULE + b"\r\n" + b"".join(l + b"\r\n" for l in lines) + RULE + b"\r\n")


A = record(b"FIRST CALLER", [b"A SHORT AD"])
B = record(b"SECOND CALLER", [b"FOR SALE: RED BICYCLE", b"CALL 555-0101"])
C = record(b"THIRD CALLER", [b"WANTED: A TENT FOR FOUR"])
D = record(b"FOURTH CALLER", [b"A LONG AD, LINE %d OF TEN" % n for n in range(1, 11)])
E = record(b"FIFTH CALLER", [b"ANOTHER LONG AD, LINE %d" % n for n in range(1, 11)])
OLD = A + B + C
# As tolvanes-ads leaves it after two saves and `delete 1`: longer than the old file, so that the
# old length falls inside an ad of the new one.
REWRITTEN = B + C + D + E


@pytest.fixture
def door_dir():
    base = "/dev/shm" if os.path.isdir("/dev/shm") else None
    path = tempfile.mkdtemp(prefix="tv_snapshot_", dir=base)
    os.chmod(path, 0o755)
    with open(os.path.join(path, "WELCOME"), "wb") as f:
        f.write(b"Welcome!\r\n")
    with open(os.path.join(path, "TOLVANES.DAT"), "wb") as f:
        f.write(OLD)
    yield path
    shutil.rmtree(path, ignore_errors=True)


def as_records(data):
    return records(data.decode("cp437").split("\r\n")[:-1])


def has_open(pid, path):
    """True when the process has the file open."""
    inode = os.stat(path).st_ino
    for fd in os.listdir("/proc/%d/fd" % pid):
        try:
            if os.stat("/proc/%d/fd/%s" % (pid, fd)).st_ino == inode:
                return True
        except OSError:
            pass
    return False


def test_reading_while_a_rewrite_is_renamed_over_the_database(door_dir):
    """tolvanes-ads holds the lock on the old file while it renames the new one over it: the
    reader, waiting for that lock meanwhile, shows one of the two files whole."""
    database = os.path.join(door_dir, "TOLVANES.DAT")
    node = Node(door_dir, 1, speed=1)
    try:
        node.enter()
        with open(database, "r+b") as old:
            fcntl.lockf(old, fcntl.LOCK_EX)
            start = node.mark()
            node.send("R")
            deadline = time.monotonic() + 10
            while not has_open(node.proc.pid, database):
                assert time.monotonic() < deadline, "the reader never opened the database"
                time.sleep(0.002)
            new = os.path.join(door_dir, "TOLVANES.NEW")
            with open(new, "wb") as f:
                f.write(REWRITTEN)
            os.rename(new, database)
            fcntl.lockf(old, fcntl.LOCK_UN)
        _, at = node.wait(READING, since=start)
        begin = at
        while True:
            which, at = node.wait(MORE, PRESS, since=at)
            if which == PRESS:
                break
            node.send("C")
        shown = node.since(begin, at)
        lines = shown_text(shown[:shown.rfind(b"Press [")])
        assert lines[-1].strip() == "", lines[-3:]
        seen = records(lines[:-1])
        assert seen in (as_records(OLD), as_records(REWRITTEN)), seen
        node.send(" ")
        node.wait(MENU, since=at)
        assert node.quit() == 0
    finally:
        node.close()


def copy_hook(door_dir, action):
    """A COPY of the door directory (first on the commands' PATH) that does action before the
    real COPY copies."""
    hook = os.path.join(door_dir, "COPY")
    with open(hook, "w") as f:
        f.write("#!/bin/sh\n%s\nexec %s \"$@\"\n" % (action, os.path.join(SOURCE, "dos", "COPY")))
    os.chmod(hook, 0o755)


def copied_by_download(door_dir):
    """D at the main menu: what COPY put into the node's TOLVANES.TXT, then N."""
    node = Node(door_dir, 1, speed=1)
    try:
        node.enter()
        start = node.mark()
        node.send("D")
        _, at = node.wait(b"Select Protocol==>", since=start)
        texts = glob.glob(os.path.join(door_dir, "NODE1.*", "TOLVANES.TXT"))
        assert len(texts) == 1, os.listdir(door_dir)
        copied = open(texts[0], "rb").read()
        node.send("N")
        node.wait(MENU, since=at)
        assert node.quit() == 0
        return copied
    finally:
        node.close()


CHANGES = {
    # tolvanes-ads rewrites the database (ad 1 deleted) just before COPY copies
    "rewrite during COPY": ('"%s" -d .. delete 1 >/dev/null' % ADS, OLD[len(A):]),
    # another node saves an ad just before COPY copies
    "save during COPY": ("cat ../EXTRA.REC >>../TOLVANES.DAT", OLD + D),
}


@pytest.mark.parametrize("change", list(CHANGES))
def test_download_copies_the_snapshot(door_dir, change):
    action, after = CHANGES[change]
    with open(os.path.join(door_dir, "EXTRA.REC"), "wb") as f:
        f.write(D)
    copy_hook(door_dir, action)
    copied = copied_by_download(door_dir)
    assert open(os.path.join(door_dir, "TOLVANES.DAT"), "rb").read() == after  # it happened
    assert copied == OLD
    assert stat.S_ISREG(os.stat(os.path.join(door_dir, "TOLVANES.DAT")).st_mode)
