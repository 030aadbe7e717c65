"""A caller who stays connected but stops reading in the middle of a long welcome file, on a
pseudo-terminal and on a DOOR32.SYS telnet socket with small buffers: the door lets the caller
go once the line has taken nothing for the keyboard time-out (300 s), or when the caller's time
runs out first, and ends in order (marker gone, drop file written back, exit code 0). A caller
who reads slowly but steadily stays; SIGTERM on a stalled line still writes the drop file back.
A caller typing one key every 200 s never times out; 300 s after the last key the door ends.

The door's clock runs at sixty times its speed (faketime), so its 300 s take five real ones.
"""

import os
import select
import shlex
import signal
import socket
import sys
import time

import pytest

from doorlib import BIN
from faultlib import FAKETIME_LIB, HERE, PYTHON, MeasuredDoor, RemoteVisit

SPEED = 60
KEYBOARD_TIME_OUT = 300
# 2 MB of welcome: far more than the transmit queue and the kernel's buffers hold.
WELCOME = ["%05d " % n + "LONG WELCOME TEXT " * 4 for n in range(26000)]
EXPIRED = "Sorry, but your keyboard time has expired!"
TIME_UP = "Sorry, but your time is up!"


def shows(door, message):
    """True when the local screen shows the message, also where it wraps at the screen's edge."""
    return message.replace(" ", "") in "".join(door.text().split())


def door_seconds_since(start, result):
    return (result.ended - start) * SPEED


def wait_received(caller, count, timeout=20):
    deadline = time.monotonic() + timeout
    while len(caller.received) < count:
        assert time.monotonic() < deadline, "the welcome did not stream"
        time.sleep(0.01)


def check_orderly_end(v, result, writes_before=0):
    assert result.rc == 0
    assert not os.path.exists(v.door.path("DORINUSE.LCK"))
    assert v.writes.count(v.drop_name) == writes_before + 1
    assert v.drop_file() != v.original


@pytest.mark.parametrize("minutes,message", [(60, EXPIRED), (2, TIME_UP)],
                         ids=["keyboard time-out", "time limit first"])
def test_caller_who_stops_reading_on_a_pseudo_terminal_is_let_go(minutes, message):
    v = RemoteVisit("DOORSYS", files={"WELCOME": WELCOME}, speed=SPEED)
    try:
        lines = open(v.door.path("DOOR.SYS"), "rb").read().decode("latin-1").split("\r\n")
        lines[17], lines[18] = str(minutes * 60), str(minutes)
        v.door.put("DOOR.SYS", lines[:31])
        v.original = v.drop_file()
        writes_before = v.writes.count(v.drop_name)
        v.start()
        wait_received(v.caller, 100_000)
        v.caller.hold = True
        stopped = time.monotonic()
        result = v.door.result(timeout=60)
        waited = door_seconds_since(stopped, result)
        print("ended %.0f door seconds after the caller stopped reading" % waited)
        assert shows(v.door, message), v.door.text()
        check_orderly_end(v, result, writes_before)
        if message == EXPIRED:
            assert KEYBOARD_TIME_OUT - 30 < waited < KEYBOARD_TIME_OUT + 60
        else:
            assert waited < minutes * 60 + 60
    finally:
        v.close()


def test_caller_who_stops_reading_on_a_telnet_socket_is_let_go():
    door = MeasuredDoor(config=None, files={"WELCOME": WELCOME}, speed=SPEED)
    client = None
    try:
        drop = door.path("door32.sys")
        door.put("DOOR.CFG", [drop, "The Test Board", "Sam", "Sysop", "1", "0"])
        port_file = door.path("port")
        door.out = door.path(".run")
        os.mkdir(door.out)
        command = "%s %s %s %s -- env LD_PRELOAD=%s FAKETIME=%s %s DOOR.CFG TELNET --sysop-console" % (
            PYTHON, shlex.quote(os.path.join(HERE, "door32_launch.py")), shlex.quote(port_file),
            shlex.quote(drop), shlex.quote(FAKETIME_LIB), shlex.quote("+0 x%d" % SPEED),
            shlex.quote(os.path.abspath(BIN)))
        script = "cd %s && env -u TOLVANES_COM1 TV_SOCKET_SNDBUF=4096 %s %s %s %s; sleep 3600" % (
            shlex.quote(door.dir), PYTHON, shlex.quote(os.path.join(HERE, "measured_run.py")),
            shlex.quote(door.out), command)
        door.tmux("new-session", "-d", "-s", "door", "-x", "80", "-y", "26",
                  "env TERM=xterm sh -c " + shlex.quote(script))
        door.started = True
        deadline = time.monotonic() + 10
        while not os.path.exists(port_file):
            assert time.monotonic() < deadline, "launcher did not listen:\n" + door.text()
            time.sleep(0.02)
        client = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        client.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 4096)
        client.connect(("127.0.0.1", int(open(port_file).read())))
        got = 0
        while got < 50_000:
            chunk = client.recv(4096)
            assert chunk, "the door closed the connection"
            got += len(chunk)
        stopped = time.monotonic()  # the client reads nothing more
        result = door.result(timeout=60)
        waited = door_seconds_since(stopped, result)
        print("ended %.0f door seconds after the client stopped reading" % waited)
        assert shows(door, EXPIRED), door.text()
        assert result.rc == 0
        assert not os.path.exists(door.path("DORINUSE.LCK"))
        assert KEYBOARD_TIME_OUT - 30 < waited < KEYBOARD_TIME_OUT + 60
    finally:
        if client is not None:
            client.close()
        door.close()


RATE = 120  # bytes a door second


def test_caller_who_reads_slowly_but_steadily_stays():
    # 120 bytes every door second, a 1200-baud line. A pseudo-terminal wakes a writer waiting
    # for room only once its reader has emptied its buffers (about 12 KB), so the door sees
    # this reader's progress about every 100 of its seconds; a reader slower than about 40
    # bytes a second looks stalled through a pseudo-terminal.
    v = RemoteVisit("DOORSYS", files={"WELCOME": WELCOME}, speed=SPEED)
    try:
        v.start()
        wait_received(v.caller, 100_000)
        v.caller.hold = True
        time.sleep(0.2)
        began, taken = time.monotonic(), 0
        while v.door.running():
            door_seconds = (time.monotonic() - began) * SPEED
            if door_seconds > 2 * KEYBOARD_TIME_OUT:
                break
            want = int(RATE * door_seconds) - taken
            if want > 0 and select.select([v.caller.master], [], [], 0.01)[0]:
                taken += len(os.read(v.caller.master, want))
            else:
                time.sleep(0.005)
        assert v.door.running(), v.door.text()
        assert not shows(v.door, EXPIRED)
    finally:
        v.close()


def test_sigterm_on_a_stalled_line_still_writes_the_drop_file_back():
    v = RemoteVisit("DOORSYS", files={"WELCOME": WELCOME}, speed=1)  # the hard stop is real
    try:
        v.start()
        wait_received(v.caller, 100_000)
        v.caller.hold = True
        time.sleep(1)
        os.kill(v.door.pid(), signal.SIGTERM)
        result = v.door.result(timeout=30)
        assert "Door stopped by SIGTERM..." in v.door.text()
        check_orderly_end(v, result)  # a hard stop would not have written it back
    finally:
        v.close()


def test_each_typed_key_renews_the_keyboard_time_out():
    speed = 30
    v = RemoteVisit("DOORSYS", speed=speed)
    try:
        v.start()
        v.to_main_menu()
        v.caller.send("E")
        v.caller.wait_for(" 1.>:")
        typed = ""
        for key in "ABC":  # one key every 200 door seconds: never the keyboard time-out
            time.sleep(200 / speed)
            v.caller.send(key)
            typed += key
            v.caller.wait_for(" 1.>:" + typed)
        last_key = time.monotonic()
        result = v.door.result(timeout=60)
        assert EXPIRED in v.caller.text()
        assert (result.ended - last_key) * speed > KEYBOARD_TIME_OUT - 30
        assert result.rc == 0
    finally:
        v.close()
