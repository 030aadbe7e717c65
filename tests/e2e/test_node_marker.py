"""The in-use marker DORINUSE.LCK as nodes of a board meet it: a door killed with SIGKILL inside
a visit leaves its marker, and the next caller on another node is let in with a line on the
sysop's screen saying that the stale marker was taken over, and the work files the killed
visit left removed; a marker the sysop made by hand
(empty, other text, a directory) still turns callers away; the marker is gone before the
caller sees "Closing Door", while the drop file is still as it was; a visit made local by its
drop file (COM0:) stops at once when no terminal is there, before any marker is made.
"""

import os
import signal
import subprocess
import time

import pytest

from dropfile_samples import door_sys
from doorlib import BIN, write_lines
from faultlib import RemoteVisit
from remote_caller import Caller

PRESS_ANY_KEY = "Press [ANY KEY] to continue:"
IN_USE = "Sorry, but Tolvane's is in use by the other node."
FAKETIME = {"LD_PRELOAD": "/usr/$LIB/faketime/libfaketime.so.1", "FAKETIME": "+0 x10"}


class HeadlessNode:
    """Another node starting the door headless in the same directory, with its own caller."""

    def __init__(self, door_dir, drop_lines=None):
        self.dir = door_dir
        drop = os.path.join(door_dir, "NODE2.SYS")
        write_lines(drop, drop_lines or door_sys(name="SECOND CALLER"))
        write_lines(os.path.join(door_dir, "NODE2.CFG"),
                    [drop, "The Test Board", "Sam", "Sysop", "1", "0"])
        self.caller = Caller()
        env = dict(os.environ, TOLVANES_COM1=self.caller.device, **FAKETIME)
        self.process = subprocess.Popen([os.path.abspath(BIN), "NODE2.CFG", "DOORSYS"],
                                        cwd=door_dir, env=env, stdin=subprocess.DEVNULL,
                                        stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)

    def finish(self, timeout=30):
        _, errors = self.process.communicate(timeout=timeout)
        self.caller.close()
        return self.process.returncode, errors.decode("latin-1")


def test_door_killed_inside_a_visit_leaves_a_marker_the_next_node_takes_over():
    v = RemoteVisit("DOORSYS")
    try:
        v.start()
        v.to_main_menu()
        marker = v.door.path("DORINUSE.LCK")
        stale = open(marker, "rb").read()
        assert stale.startswith(b"Tolvane's - Now Busy - Wickport 4.0 (node 1, process %d, since "
                                % v.door.pid())
        os.kill(v.door.pid(), signal.SIGKILL)
        assert v.door.result().rc == -signal.SIGKILL
        assert open(marker, "rb").read() == stale  # left behind
        # The work files of a download the killed visit was in.
        work = ["TOLVANES.TXT", "TOLVANES.ZIP", "TOLVANES.TMP", "WP40.BSV"]
        for name in work:
            write_lines(v.door.path(name), ["left by the killed visit"])

        node = HeadlessNode(v.door.dir)
        node.caller.wait_for(PRESS_ANY_KEY)
        assert open(marker, "rb").read() != stale  # the new node's own marker now
        assert [n for n in work if os.path.exists(v.door.path(n))] == []
        node.caller.send(" ")
        node.caller.wait_for("Which Option")
        node.caller.send("Q")
        rc, errors = node.finish()
        assert rc == 0
        assert ("Took over a stale DORINUSE.LCK (its node had ended without closing): "
                + stale.decode("latin-1").rstrip("\r\n")) in errors.splitlines()
        assert not os.path.exists(marker)
    finally:
        v.close()


@pytest.mark.parametrize("made", ["empty", "other text", "directory"])
def test_marker_made_by_hand_turns_every_caller_away(tmp_path, made):
    marker = tmp_path / "DORINUSE.LCK"
    if made == "directory":
        marker.mkdir()
    else:
        marker.write_bytes(b"" if made == "empty" else b"Closed until Monday - the sysop\r\n")
    node = HeadlessNode(str(tmp_path))
    node.caller.wait_for(IN_USE)
    rc, errors = node.finish()
    assert rc == 0
    assert "Took over" not in errors
    if made == "directory":
        assert marker.is_dir()
    else:
        assert marker.read_bytes() == (b"" if made == "empty"
                                       else b"Closed until Monday - the sysop\r\n")


def test_marker_is_gone_before_the_good_bye_and_the_write_back_after_it():
    v = RemoteVisit("DOORSYS", speed=1)  # the closing dots take their three real seconds
    try:
        v.start()
        v.to_main_menu()
        assert os.path.exists(v.door.path("DORINUSE.LCK"))
        v.caller.send("Q")
        v.caller.wait_for("Closing Door")
        assert not os.path.exists(v.door.path("DORINUSE.LCK"))
        assert v.drop_file() == v.original
        assert v.door.result().rc == 0
        assert v.drop_file() != v.original
    finally:
        v.close()


def test_local_visit_of_a_drop_file_stops_at_once_without_a_terminal(tmp_path):
    lines = door_sys()
    lines[0] = "COM0:"
    node = HeadlessNode(str(tmp_path), drop_lines=lines)
    rc, errors = node.finish(timeout=10)
    assert rc == 1  # a start-up failure
    assert errors.splitlines() == ["Local mode needs the local keyboard of a terminal!"]
    assert not os.path.exists(tmp_path / "DORINUSE.LCK")
    assert bytes(node.caller.received) == b""
