"""Several callers inside the door at once with MULTINODE: twenty nodes posting and reading at
the same time, two nodes downloading at the same time, the turn-away without the item, locks
through a bind mount in another mount namespace, and a file system that refuses locks.
"""

import fcntl
import os
import shutil
import subprocess
import tempfile
import threading
import time
import zipfile

import pytest

from nodes import (MENU, MORE, NOT_SAVED, PRESS, READING, RULE, SAVED, Node, database_records,
                   lock_holders, records, shown_text)
from faultlib import FAKETIME_LIB
from receiver import receive

NODES = 20
ADS_EACH = 3
PARKED_PROMPTS = 2  # More prompts of each reading the caller sits at before going on


def park_seconds(node):
    """How long a caller sits at a More prompt: longer than the lock's own retry budget (five
    tries of 200 ms), so that a save held up by a sitting reader would fail; different for
    each node, so that the nodes soon read and post at different times."""
    return 1.2 + 0.25 * (node % 5)


@pytest.fixture
def door_dir():
    # A memory file system: the test is about the nodes, not about the disk's sync time.
    base = "/dev/shm" if os.path.isdir("/dev/shm") else None
    path = tempfile.mkdtemp(prefix="tv_multinode_", dir=base)
    os.chmod(path, 0o755)
    with open(os.path.join(path, "WELCOME"), "wb") as f:
        f.write(b"Welcome!\r\n")
    yield path
    shutil.rmtree(path, ignore_errors=True)


def ad_lines(node, ad):
    return ["NODE %02d AD %d FIRST LINE" % (node, ad), "NODE %02d AD %d SECOND LINE" % (node, ad)]


class Board:
    """What the callers of the twenty-node run saw, shared between their threads."""

    def __init__(self, database):
        self.database = database
        self.lock = threading.Lock()
        self.parked = set()  # nodes whose caller sits at a More prompt
        self.saves_while_parked = 0
        self.failures = []
        self.readings = {}  # node: the records each reading showed
        self.holding_while_parked = []


def read_all(node, board):
    """R at the main menu: sits at the first More prompts (checking the door holds no lock
    meanwhile), then shows the rest continuously; the records shown."""
    start = node.mark()
    node.send("R")
    _, begin = node.wait(READING, since=start)
    at, parked = begin, 0
    while True:
        which, at = node.wait(MORE, PRESS, since=at)
        if which == PRESS:
            break
        if parked < PARKED_PROMPTS:
            parked += 1
            with board.lock:
                board.parked.add(node.number)
            until = time.monotonic() + park_seconds(node.number)
            while time.monotonic() < until:
                if node.proc.pid in lock_holders(board.database):
                    board.holding_while_parked.append(node.number)
                time.sleep(0.05)
            with board.lock:
                board.parked.discard(node.number)
            node.send("Y")
        else:
            node.send("C")
    shown = node.since(begin, at)
    lines = shown_text(shown[:shown.rfind(b"Press [")])
    assert lines[-1].strip() == "", lines[-3:]
    node.send(" ")
    node.wait(MENU, since=at)
    return records(lines[:-1])


def run_node(node, board):
    try:
        node.enter()
        for ad in range(1, ADS_EACH + 1):
            others_parked = []

            def note_parked():
                with board.lock:
                    others_parked.append(bool(board.parked - {node.number}))

            if not node.post(ad_lines(node.number, ad), before_save=note_parked):
                board.failures.append((node.number, "ad %d not saved" % ad))
                return
            if others_parked[0]:
                with board.lock:
                    board.saves_while_parked += 1
            board.readings.setdefault(node.number, []).append(read_all(node, board))
        assert node.quit() == 0
    except Exception as failure:  # reported by the main thread
        board.failures.append((node.number, repr(failure)))


def test_twenty_nodes_post_and_read_at_once(door_dir):
    board = Board(os.path.join(door_dir, "TOLVANES.DAT"))
    # The database exists from the start, so that every reader has something to lock.
    open(board.database, "wb").close()
    nodes = [Node(door_dir, n) for n in range(1, NODES + 1)]
    try:
        threads = [threading.Thread(target=run_node, args=(n, board)) for n in nodes]
        for t in threads:
            t.start()
        for t in threads:
            t.join(timeout=600)
        assert not board.failures, board.failures
        for n in nodes:
            assert b"in use by the other node" not in n.since(0), n.number
    finally:
        for n in nodes:
            n.close()

    # 60 records, each whole and exactly once.
    stored = database_records(board.database)
    ads = sorted(tuple(r[4:-1]) for r in stored)
    assert ads == sorted(tuple(ad_lines(n, a)) for n in range(1, NODES + 1)
                         for a in range(1, ADS_EACH + 1))
    # Every reading showed whole records only: the database as it was at some moment, holding
    # the reader's own ads saved before.
    for number, readings in board.readings.items():
        assert len(readings) == ADS_EACH
        for k, shown in enumerate(readings, 1):
            assert shown == stored[:len(shown)], "node %d, reading %d" % (number, k)
            own = [tuple(r[4:-1]) for r in shown if r[4].startswith("NODE %02d " % number)]
            assert own == [tuple(ad_lines(number, a)) for a in range(1, k + 1)]
    # No door held the lock while its caller sat at a More prompt, and saves went through
    # while callers sat there (none failed on the lock above).
    assert board.holding_while_parked == []
    assert board.saves_while_parked > 0
    assert not [d for d in os.listdir(door_dir) if d.startswith("NODE") and
                os.path.isdir(os.path.join(door_dir, d))]
    assert not os.path.exists(os.path.join(door_dir, "DORINUSE.LCK"))


DATABASE = [""] + ["=" * 70, "DATE: 12-20-2026 TIME: 10:00:00 FROM: JOHN SMITH", "=" * 70,
                   "FOR SALE: RED BICYCLE, HARDLY USED", "=" * 70] * 40


def test_two_nodes_download_at_once_each_their_own_archive(door_dir):
    database = os.path.join(door_dir, "TOLVANES.DAT")
    with open(database, "wb") as f:
        f.write(b"".join(line.encode() + b"\r\n" for line in DATABASE))
    first, second = Node(door_dir, 1, speed=1), Node(door_dir, 2, speed=1)
    caller_dirs = [tempfile.mkdtemp(prefix="tv_caller_") for _ in range(2)]
    try:
        for node in (first, second):
            node.enter()
        # The first node compresses; then the second posts an ad and compresses: each archive
        # must hold the database as it was for that node.
        first.send("D")
        first.wait(b"Select Protocol==>")
        as_for_first = open(database, "rb").read()
        assert second.post(["ONE MORE AD, POSTED BETWEEN THE TWO DOWNLOADS"])
        second.send("D")
        second.wait(b"Select Protocol==>")
        as_for_second = open(database, "rb").read()
        assert as_for_second != as_for_first

        results = [None, None]

        def download(k, node):
            start = node.mark()
            node.send("Z")
            node.wait(b"Aborts...\r\n", since=start)
            node.pause()
            results[k] = receive(node.master, ["rz"], caller_dirs[k])
            back = node.mark()
            node.resume()
            node.wait(MENU, since=back)

        threads = [threading.Thread(target=download, args=(k, n))
                   for k, n in enumerate((first, second))]
        for t in threads:
            t.start()
        for t in threads:
            t.join(timeout=300)
        for k, expected in enumerate((as_for_first, as_for_second)):
            got = os.path.join(caller_dirs[k], "TOLVANES.ZIP")
            assert os.path.exists(got), (os.listdir(caller_dirs[k]), results[k])
            assert subprocess.run(["unzip", "-t", got], capture_output=True).returncode == 0
            with zipfile.ZipFile(got) as z:
                assert z.namelist() == ["TOLVANES.TXT"]
                assert z.read("TOLVANES.TXT") == expected
        # Nothing of the downloads in the shared directory; each node's files in its own.
        for name in ("TOLVANES.TXT", "TOLVANES.ZIP", "TOLVANES.TMP", "WP40.BSV"):
            assert not os.path.exists(os.path.join(door_dir, name)), name
        work = sorted(d for d in os.listdir(door_dir) if d.startswith("NODE") and "." in d and
                      os.path.isdir(os.path.join(door_dir, d)))
        assert [w.split(".")[0] for w in work] == ["NODE1", "NODE2"]
        for node in (first, second):
            assert node.quit() == 0
        assert not [d for d in os.listdir(door_dir) if d in work]
    finally:
        first.close()
        second.close()
        for d in caller_dirs:
            shutil.rmtree(d, ignore_errors=True)


MARKER = b"Tolvane's - Now Busy - another node\r\n"
# What a caller receives when another node's marker is there, byte for byte.
TURNED_AWAY = (
    b"\x0c\x1b[1;31;40mSorry, but Tolvane's is in use by the other node.\r\n"
    b"\x1b[1;32;40mClosing Door \x1b[1;35;40m. \x1b[1;35;40m. \x1b[1;35;40m. "
    b"\x1b[1;31;40m\x1b[1;31;40mClick!\r\n"
    b"\x1b[1;33;40m\x1b[1;33;40mReturning you to The Test Board \x1b[1;35;40m. . . "
    b"\x1b[1;37;40mPlease wait \x1b[1;35;40m. . .\r\n")


@pytest.mark.parametrize("items,marker,served", [
    ("", True, False),
    ("MULTINODE", True, True),
    ("MULTINODE", False, True),
], ids=["marker-turns-away", "multinode-ignores-marker", "multinode-makes-none"])
def test_marker_rule_with_and_without_the_item(door_dir, items, marker, served):
    marker_path = os.path.join(door_dir, "DORINUSE.LCK")
    if marker:
        with open(marker_path, "wb") as f:
            f.write(MARKER)
    node = Node(door_dir, 1, items=items, speed=10)
    try:
        if not served:
            assert node.proc.wait(timeout=60) == 0
            node.wait(b"Please wait \x1b[1;35;40m. . .\r\n")
            assert node.since(0) == TURNED_AWAY
        else:
            node.enter()
            assert os.path.exists(marker_path) == marker
            assert node.quit() == 0
            assert b"in use by the other node" not in node.since(0)
        assert (open(marker_path, "rb").read() == MARKER) if marker else \
            not os.path.exists(marker_path)
    finally:
        node.close()


def write_database(door_dir):
    path = os.path.join(door_dir, "TOLVANES.DAT")
    with open(path, "wb") as f:
        f.write(b"".join(line.encode() + b"\r\n" for line in DATABASE[:6]))
    return path


LOCKED = b"Sorry Caller, the ad database could not be locked (another node is using it)."
REFUSED = b"Sorry Caller, the ad database could not be locked (the file system refuses locks)."


def refused_save(node, lines, message):
    """A save the door refuses with message; the ad is then aborted, back to the main menu."""
    start = node.mark()
    assert not node.post(lines)
    node.wait(message, since=start)
    start = node.mark()
    node.send("A")
    node.wait(b"(Y/N)?", since=start)
    node.send("Y")
    node.wait(MENU, since=start)


def test_lock_holds_through_a_bind_mount_in_another_mount_namespace(door_dir):
    if os.getuid() != 0 or subprocess.run(["unshare", "-m", "true"]).returncode != 0:
        pytest.skip("needs root and mount namespaces")
    database = write_database(door_dir)
    before = open(database, "rb").read()
    mount_point = tempfile.mkdtemp(prefix="tv_bind_")
    # The door sees the door directory only through a bind mount of its own namespace.
    inside = ["unshare", "-m", "sh", "-c", 'mount --bind "$1" "$2" && cd "$2" && shift 2 && '
              'exec "$@"', "sh", door_dir, mount_point]
    holder = os.open(database, os.O_RDWR)
    fcntl.lockf(holder, fcntl.LOCK_EX)  # another node, outside, in the middle of a save
    node = Node(door_dir, 1, argv=inside)
    try:
        node.enter()
        refused_save(node, ["WAITS FOR THE OTHER NODE"], LOCKED)
        start = node.mark()
        node.send("R")
        node.wait(LOCKED, since=start)
        node.wait(MENU, since=start)
        assert open(database, "rb").read() == before
        os.close(holder)  # the other node's save is done
        holder = None
        assert node.post(["SAVED ONCE THE LOCK WAS FREE"])
        assert node.quit() == 0
        assert [r[4:-1] for r in database_records(database)][-1] == (
            "SAVED ONCE THE LOCK WAS FREE",)
    finally:
        if holder is not None:
            os.close(holder)
        node.close()
        os.rmdir(mount_point)


# Every lock the door asks for is refused, as on a network file system without its lock
# manager (no such file system can be mounted here, so the refusal is put in front of the C
# library).
REFUSE_LOCKS = r"""
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <stdarg.h>

static int refused(int cmd, void *arg) {
    return (cmd == F_SETLK || cmd == F_SETLKW) && ((struct flock *)arg)->l_type != F_UNLCK;
}
#define PASS(name)                                                         \
    int name(int fd, int cmd, ...) {                                       \
        va_list args;                                                      \
        va_start(args, cmd);                                               \
        void *arg = va_arg(args, void *);                                  \
        va_end(args);                                                      \
        if (refused(cmd, arg)) { errno = ENOLCK; return -1; }              \
        int (*real)(int, int, ...) = (int (*)(int, int, ...))dlsym(RTLD_NEXT, #name); \
        return real(fd, cmd, arg);                                         \
    }
PASS(fcntl)
PASS(fcntl64)
"""


@pytest.mark.parametrize("items", ["MULTINODE", ""], ids=["multinode", "one-at-a-time"])
def test_file_system_that_refuses_locks(door_dir, tmp_path, items):
    source = tmp_path / "refuse_locks.c"
    source.write_text(REFUSE_LOCKS)
    library = str(tmp_path / "refuse_locks.so")
    subprocess.run(["cc", "-shared", "-fPIC", "-o", library, str(source), "-ldl"], check=True)
    database = write_database(door_dir)
    before = open(database, "rb").read()
    node = Node(door_dir, 1, items=items, speed=10,
                env={"LD_PRELOAD": library + " " + FAKETIME_LIB})
    try:
        node.enter()
        # Saving never goes on unlocked: the caller is told why, and the ad is kept.
        refused_save(node, ["NEVER WRITTEN UNLOCKED"], REFUSED)
        # Reading takes a snapshot under the lock with MULTINODE only; without, it reads as
        # it always has.
        start = node.mark()
        node.send("R")
        shown, _ = node.wait(REFUSED, PRESS, since=start)
        assert shown == (REFUSED if items else PRESS)
        if shown == PRESS:
            node.send(" ")
        node.wait(MENU, since=start)
        assert node.quit() == 0
        assert open(database, "rb").read() == before
    finally:
        node.close()
