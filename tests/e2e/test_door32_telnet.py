"""A caller on a telnet connection, as Linux boards hand one to a door today: once with the
accepted socket inherited by the door and named in a DOOR32.SYS (comm type 2), the door's local
screen in tmux; once through socat with the connection as the door's standard input and output.
The test's telnet client sees the negotiation, the welcome and the main menu, posts an ad and
quits, or closes the connection at the main menu, which ends the door as a lost carrier.
"""

import os
import random
import shlex
import shutil
import socket
import subprocess
import sys
import tempfile
import time
import zipfile

import pytest

from doorlib import BIN, Door, MENU_PROMPT, PRESS_ANY_KEY, _faketime
from dropfile_samples import callinfo
from telnet_caller import BINARY, DO, DONT, ECHO, SGA, TTYPE, WILL, connect

HERE = os.path.dirname(os.path.abspath(__file__))
AD_LINE = "FOR SALE: TELNET MODEM, 14400 BAUD"
FILES = {
    "WELCOME": ["Welcome, plain-text caller!"],
    # 0xFF reaches the caller as data only if the door doubles it.
    "WELCOMEG": ["@X0EWelcome to the colour board, @FIRST@! A\xffB"],
}
FAKETIME = _faketime(10) + " "
# faketime's library comes first in the list; a sanitizer build must accept that.
ASAN = "ASAN_OPTIONS=" + shlex.quote(
    (os.environ["ASAN_OPTIONS"] + ":" if os.environ.get("ASAN_OPTIONS") else "")
    + "verify_asan_link_order=0")


def config_for(door, drop_name):
    door.put("DOOR.CFG", [door.path(drop_name), "The Test Board", "Sam", "Sysop", "1", "0"])


def post_ad_and_quit(caller, door_dir, enter, name):
    caller.wait_for(PRESS_ANY_KEY)
    caller.send(" ")
    caller.wait_for(MENU_PROMPT)
    caller.send("E")
    caller.wait_for(" 1.>:")
    caller.line(AD_LINE, enter)
    caller.wait_for(" 2.>:")
    caller.line("", enter)
    caller.wait_for("Which Option [L,R,S,A]==>")
    caller.send("S")
    caller.wait_for(MENU_PROMPT, timeout=20)
    with open(os.path.join(door_dir, "TOLVANES.DAT"), "rb") as f:
        database = f.read().decode("latin-1")
    assert AD_LINE in database
    assert name in database
    caller.send("Q")
    caller.wait_for("Closing Door")


def check_telnet_greeting(caller):
    screen = caller.wait_for(PRESS_ANY_KEY)
    assert "Welcome to the colour board" in screen
    with caller.lock:
        assert b"A\xffB" in caller.data
        commands = list(caller.commands)
    for offer in [(WILL, ECHO), (WILL, SGA), (WILL, BINARY), (DO, BINARY)]:
        assert offer in commands
    # The client's offer of a terminal type is refused. The client may send its offer late
    # (a busy machine), so the refusal can come after the welcome.
    deadline = time.monotonic() + 10
    while (DONT, TTYPE) not in commands:
        assert time.monotonic() < deadline, commands
        time.sleep(0.05)
        with caller.lock:
            commands = list(caller.commands)


def wait_gone(path, timeout):
    deadline = time.monotonic() + timeout
    while os.path.exists(path):
        if time.monotonic() > deadline:
            raise AssertionError("%s still there" % path)
        time.sleep(0.02)


class SocketVisit:
    """The door in tmux, inheriting the socket the launcher accepted."""

    def __init__(self, drop_name, items, faketime=FAKETIME):
        self.door = Door(config=None, files=FILES)
        self.drop_name = drop_name
        config_for(self.door, drop_name)
        port_file = self.door.path("port")
        door = faketime + shlex.quote(os.path.abspath(BIN)) + " DOOR.CFG" + items + " --sysop-console"
        launch = "env -u TOLVANES_COM1 %s %s %s %s %s -- %s" % (
            ASAN, sys.executable, shlex.quote(os.path.join(HERE, "lib", "door32_launch.py")),
            shlex.quote(port_file), shlex.quote(self.door.path(drop_name)), door)
        script = "cd %s && %s; echo $? > rc; sleep 3600" % (shlex.quote(self.door.dir), launch)
        self.door.tmux("new-session", "-d", "-s", "door", "-x", "80", "-y", "26",
                       "env TERM=xterm sh -c " + shlex.quote(script))
        self.door.started = True
        deadline = time.time() + 10
        while not os.path.exists(port_file):
            assert time.time() < deadline, "launcher did not listen:\n" + self.door.text()
            time.sleep(0.02)
        self.caller = connect(int(open(port_file).read()))
        deadline = time.time() + 10
        while not os.path.exists(self.door.path(drop_name)):
            assert time.time() < deadline
            time.sleep(0.02)
        self.original = open(self.door.path(drop_name), "rb").read()

    def close(self):
        self.caller.close()
        self.door.close()


@pytest.fixture
def socket_visit(request):
    v = SocketVisit(*request.param)
    yield v
    v.close()


# Line 1 of the configuration file names the kind, in any letters, or the command line does.
KIND_CHOICES = [("door32.sys", " TELNET"), ("CALLER.DAT", " DOOR32 TELNET")]


@pytest.mark.parametrize("socket_visit", KIND_CHOICES, indirect=True)
def test_telnet_caller_on_an_inherited_socket_posts_an_ad_and_quits(socket_visit):
    v = socket_visit
    check_telnet_greeting(v.caller)
    v.door.wait_for("Welcome to the colour board")  # the sysop's local screen mirrors it
    post_ad_and_quit(v.caller, v.door.dir, b"\r\0", "JOHN SMITH")
    assert v.door.wait_exit() == 0
    assert v.caller.closed.wait(5), "the connection stayed open after the door ended"
    assert not os.path.exists(v.door.path("DORINUSE.LCK"))
    assert open(v.door.path(v.drop_name), "rb").read() == v.original  # read-only for doors


@pytest.mark.parametrize("socket_visit", KIND_CHOICES[:1], indirect=True)
def test_closing_the_telnet_client_at_the_main_menu_is_a_lost_carrier(socket_visit):
    v = socket_visit
    v.caller.wait_for(PRESS_ANY_KEY)
    v.caller.send(" ")
    v.caller.wait_for(MENU_PROMPT)
    v.door.wait_for(MENU_PROMPT)
    closed = time.monotonic()
    v.caller.close()
    wait_gone(v.door.path("DORINUSE.LCK"), 5)
    assert time.monotonic() - closed < 1.0
    v.door.wait_for("Carrier Dropped...", timeout=5)
    assert v.door.wait_exit() == 0
    assert open(v.door.path(v.drop_name), "rb").read() == v.original


# Random bytes do not compress, so the archive is full of 0xFF (telnet's IAC) and CR NUL.
DATABASE = ("\r\n".join([""] + ["=" * 70, "DATE: 12-20-2026 TIME: 10:00:00 FROM: JOHN SMITH",
                                "=" * 70, "FOR SALE: RED BICYCLE", "=" * 70] * 4).encode()
            + random.Random(12).randbytes(30000) + b"\xff\xff\r\0\r\n" * 100)


@pytest.mark.parametrize("line", ["inherited socket", "socat stdio"])
def test_zmodem_download_over_telnet(line):
    # The protocol script's sz speaks on the connection through the door's telnet relay; the
    # caller's rz gets it through the caller's telnet client.
    v = SocketVisit("door32.sys", " TELNET", faketime="") if line == "inherited socket" else \
        SocatVisit(faketime="")
    try:
        v.door.put("TOLVANES.DAT", DATABASE)
        v.caller.wait_for(PRESS_ANY_KEY)
        v.caller.send(" ")
        v.caller.wait_for(MENU_PROMPT)
        v.caller.send("D")
        v.caller.wait_for("Select Protocol==>", timeout=20)
        v.caller.send("Z")
        v.caller.wait_for("Start Your Zmodem Download Now")
        caller_dir = tempfile.mkdtemp(prefix="tv_caller_")
        rc, errors = v.caller.receive(["rz"], caller_dir)
        mark = v.caller.mark()
        path = os.path.join(caller_dir, "TOLVANES.ZIP")
        assert os.path.exists(path), errors.decode("latin-1")
        with zipfile.ZipFile(path) as z:
            assert z.read("TOLVANES.TXT") == open(v.door.path("TOLVANES.DAT"), "rb").read()
        v.caller.wait_since(mark, MENU_PROMPT, timeout=20)  # the door talks to the caller again
        v.caller.send("Q")
        v.caller.wait_for("Closing Door")
        if line == "inherited socket":
            assert v.door.wait_exit() == 0
        else:
            assert v.socat.wait(timeout=15) == 0
        shutil.rmtree(caller_dir, ignore_errors=True)
    finally:
        v.close()


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class SocatVisit:
    """The door started by socat for each connection, on its standard input and output."""

    def __init__(self, faketime=FAKETIME):
        self.door = Door(config=None, files=FILES)
        self.door.put("CALLINFO.BBS", callinfo())
        config_for(self.door, "CALLINFO.BBS")
        run = self.door.path("run.sh")
        with open(run, "w") as f:
            f.write("#!/bin/sh\nexport %s\nexec %s%s DOOR.CFG TELNET\n"
                    % (ASAN, faketime, shlex.quote(os.path.abspath(BIN))))
        os.chmod(run, 0o755)
        port = free_port()
        self.errors = open(self.door.path("stderr"), "wb")
        self.socat = subprocess.Popen(
            ["socat", "TCP-LISTEN:%d,bind=127.0.0.1,reuseaddr" % port, "EXEC:./run.sh"],
            cwd=self.door.dir, env=dict(os.environ, TOLVANES_COM1="stdio"),
            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=self.errors)
        self.caller = connect(port)

    def callinfo_line(self, n):
        with open(self.door.path("CALLINFO.BBS"), "rb") as f:
            return f.read().decode("latin-1").split("\r\n")[n - 1]

    def close(self):
        self.caller.close()
        if self.socat.poll() is None:
            self.socat.kill()
            self.socat.wait()
        self.errors.close()
        self.door.close()


@pytest.fixture
def socat_visit():
    v = SocatVisit()
    yield v
    v.close()


def test_telnet_caller_through_socat_on_standard_io_posts_an_ad_and_quits(socat_visit):
    v = socat_visit
    check_telnet_greeting(v.caller)
    post_ad_and_quit(v.caller, v.door.dir, b"\r\n", "MARY JONES")
    assert v.socat.wait(timeout=15) == 0
    assert not os.path.exists(v.door.path("DORINUSE.LCK"))
    assert v.callinfo_line(28) == "REMOTE"
    assert open(v.door.path("stderr"), "rb").read() == b""


def test_closing_the_client_through_socat_is_a_lost_carrier(socat_visit):
    v = socat_visit
    v.caller.wait_for(PRESS_ANY_KEY)
    v.caller.send(" ")
    v.caller.wait_for(MENU_PROMPT)
    closed = time.monotonic()
    v.caller.close()
    wait_gone(v.door.path("DORINUSE.LCK"), 5)
    assert time.monotonic() - closed < 1.0
    v.socat.wait(timeout=15)
    assert v.callinfo_line(28) == "LOCAL"  # written back after a carrier loss


def test_stdio_on_a_terminal_draws_no_local_screen_and_puts_the_terminal_back():
    # A board that runs the door on a pseudo-terminal as its standard input and output: the
    # terminal is the caller's, so the door's local screen (and its status line) stays off it,
    # no telnet is spoken on it, and its settings come back as they were.
    door = Door(config=None, files=FILES)
    try:
        door.put("CALLINFO.BBS", callinfo())
        config_for(door, "CALLINFO.BBS")
        run = "stty -a > before; %s %s%s DOOR.CFG 2>stderr; echo $? > rc; stty -a > after.tmp; mv after.tmp after" % (
            ASAN, FAKETIME, shlex.quote(os.path.abspath(BIN)))
        script = "cd %s && export TOLVANES_COM1=stdio && %s; sleep 3600" % (
            shlex.quote(door.dir), run)
        door.tmux("new-session", "-d", "-s", "door", "-x", "80", "-y", "26",
                  "env TERM=xterm sh -c " + shlex.quote(script))
        door.started = True
        door.wait_for(PRESS_ANY_KEY)
        screen = door.text()
        assert "Welcome to the colour board, Mary!" in screen
        assert "Timeleft" not in screen  # the status line is the sysop's, never the caller's
        door.type(" ")
        door.wait_for(MENU_PROMPT)
        door.type("Q")
        assert door.wait_exit() == 0
        deadline = time.time() + 10
        while not os.path.exists(door.path("after")):
            assert time.time() < deadline
            time.sleep(0.05)
        assert open(door.path("after")).read() == open(door.path("before")).read()
        with open(door.path("CALLINFO.BBS"), "rb") as f:
            assert f.read().decode("latin-1").split("\r\n")[27] == "REMOTE"
    finally:
        door.close()
