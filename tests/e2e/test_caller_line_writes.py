"""What the door sends a caller for one key, and what it does with a flood of keys.

On a socket line the door's output for one key (the menu after the welcome's key, the menu
again after Enter, the ad editor's screen and prompt, a letter's echo, the echo of keys that
arrive together) leaves in one write, on a plain socket (RAWSOCKET) and on a telnet one: the
caller's end is a sequenced-packet socket, which hands over every write the door makes as one
packet. (TELNET is passed for the telnet line so that the test holds whichever way a socket's
default goes.)

A caller who floods the menu with Enter gets no more menus than the receive queue's 8,192
bytes of Enter can make: what does not fit is read and dropped, so that the door is at the
caller's Q shortly after the flood instead of drawing a menu for every Enter ever sent.
"""

import os
import select
import socket
import subprocess
import tempfile
import threading
import time

import pytest

from doorlib import BIN, MENU_PROMPT, write_lines
from dropfile_samples import door_sys

QUEUE = 8192
EDITOR_PROMPT = b" 1.>:"
PRESS_ANY_KEY = b" to continue:"  # the prompt has colours inside


class SocketDoor:
    """The door headless in a directory of its own, a DOOR.SYS caller on the inherited socket
    `given` (closed here once the door has it)."""

    def __init__(self, given, items):
        self.dir = tempfile.mkdtemp(prefix="tv_writes_")
        drop = os.path.join(self.dir, "DOOR.SYS")
        write_lines(drop, door_sys())
        write_lines(os.path.join(self.dir, "DOOR.CFG"),
                    [drop, "The Test Board", "Sam", "Sysop", "1", "0"])
        write_lines(os.path.join(self.dir, "WELCOME"), ["Welcome to the test board."])
        env = dict(os.environ, TOLVANES_COM1="fd:%d" % given.fileno())
        self.proc = subprocess.Popen([os.path.abspath(BIN), "DOOR.CFG"] + items.split(),
                                     cwd=self.dir, env=env, stdin=subprocess.DEVNULL,
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                     pass_fds=(given.fileno(),))
        given.close()

    def close(self):
        if self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait()
        subprocess.run(["rm", "-rf", self.dir])


def packets_until(sock, marker, timeout=20):
    """The packets that arrive until one holds marker."""
    got = []
    deadline = time.monotonic() + timeout
    while not got or marker not in got[-1]:
        left = deadline - time.monotonic()
        assert left > 0, "never got %r; packets %r" % (marker, got[-5:])
        if select.select([sock], [], [], left)[0]:
            packet = sock.recv(1 << 20)
            assert packet, "the line closed"
            got.append(packet)
    return got


# With both items RAWSOCKET wins: no telnet on the socket.
@pytest.mark.parametrize("items", ["RAWSOCKET", "TELNET", "TELNET RAWSOCKET"])
def test_what_the_door_sends_for_one_key_leaves_in_one_write(items):
    caller, given = socket.socketpair(socket.AF_UNIX, socket.SOCK_SEQPACKET)
    door = SocketDoor(given, items)
    raw = "RAWSOCKET" in items
    enter = b"\r" if raw else b"\r\0"
    try:
        welcome = b"".join(packets_until(caller, PRESS_ANY_KEY))
        assert (b"\xff" in welcome) != raw, welcome[:40]  # telnet's offers come first
        for key, marker, what in [(b" ", MENU_PROMPT.encode(), "the menu"),
                                  (enter, MENU_PROMPT.encode(), "the menu after Enter"),
                                  (b"E", EDITOR_PROMPT, "the editor's screen")]:
            caller.send(key)
            got = packets_until(caller, marker)
            assert len(got) == 1, "%s came in %d writes: %r" % (what, len(got), got)
            assert len(got[0]) > 200, (what, got)
        # The editor leaves the input colour after its prompt, in the same write; a letter's
        # echo is then the letter alone.
        caller.send(b"a")
        assert packets_until(caller, b"a") == [b"a"]
        caller.send(b"\b")
        assert packets_until(caller, b"\b \b") == [b"\b \b"]
        # Keys that arrive together are echoed together, once the last of them is taken.
        caller.send(b"xyz")
        assert packets_until(caller, b"xyz") == [b"xyz"]
        caller.send(b"\b\b")
        assert packets_until(caller, b"\b \b\b \b") == [b"\b \b\b \b"]
    finally:
        caller.close()
        door.close()


def test_a_flood_of_enter_costs_no_more_menus_than_the_receive_queue_holds():
    # A local stream socket whose buffers take the whole flood at once, so that the door finds
    # all of it on the line at its first look.
    caller, given = socket.socketpair(socket.AF_UNIX, socket.SOCK_STREAM)
    caller.setsockopt(socket.SOL_SOCKET, socket.SO_SNDBUF, 1 << 20)
    flood_size = min(16 * QUEUE, caller.getsockopt(socket.SOL_SOCKET, socket.SO_SNDBUF) // 2)
    assert flood_size > 4 * QUEUE
    door = SocketDoor(given, "RAWSOCKET")
    prompt = MENU_PROMPT.encode()
    # What two queues' worth of Enter can make: the queue's worth the door keeps, and as much
    # again for whatever it drew while the flood was arriving. Without the bound every Enter
    # sent is a menu.
    most = 2 * QUEUE
    counted = {"menus": 0, "ended": False}

    def read_all():
        tail = b""
        while True:
            try:
                data = caller.recv(1 << 20)
            except OSError:
                data = b""
            if not data:
                counted["ended"] = True
                return
            joined = tail + data
            counted["menus"] += joined.count(prompt)
            tail = joined[-(len(prompt) - 1):]

    try:
        caller.settimeout(20)
        got = b""
        while PRESS_ANY_KEY not in got:
            got += caller.recv(4096)
        caller.send(b" ")
        while prompt not in got:
            got += caller.recv(4096)
        caller.settimeout(None)
        reader = threading.Thread(target=read_all, daemon=True)
        reader.start()
        flood = threading.Thread(target=caller.sendall, args=(b"\r" * flood_size,), daemon=True)
        flood.start()
        deadline = time.monotonic() + 240
        while flood.is_alive() and counted["menus"] <= most:
            assert time.monotonic() < deadline, "the flood was never taken"
            flood.join(0.05)
        # Then Q, again now and then (a Q that meets a full queue is lost like the Enters),
        # until the door has answered it and ended.
        while door.proc.poll() is None and counted["menus"] <= most:
            assert time.monotonic() < deadline, "the door never answered Q"
            caller.send(b"Q")
            try:
                door.proc.wait(timeout=0.3)
            except subprocess.TimeoutExpired:
                pass
        assert counted["menus"] <= most, "%d menus for the flood" % counted["menus"]
        assert door.proc.wait(timeout=30) == 0
        reader.join(10)
        print("%d menus for %d Enters" % (counted["menus"], flood_size))
    finally:
        caller.close()
        door.close()
