"""The door as today's Linux boards start it: their drop files (tests/fixtures/linux_boards, in
the forms those boards write: 57600 as the caller's rate, lower-case names, DOOR32.SYS with
handle -1, PCBOARD.SYS padded with NUL bytes), the caller's line as a device, a descriptor, the
door's standard input and output, or a connection the door makes to a board that listens
(tcp:HOST:PORT), and an environment without PATH. Each caller reaches the welcome screen and
the main menu, quits, and the drop file comes back in its own form."""

import glob
import os
import socket
import subprocess
import tempfile
import threading
import time

import pyte
import pytest

from doorlib import BIN, MENU_PROMPT, PRESS_ANY_KEY, write_lines
from receiver import receive
from remote_caller import Caller

FIXTURES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "fixtures",
                        "linux_boards")
WELCOME = ["Welcome, @USER@!"]


def fixture(name):
    with open(os.path.join(FIXTURES, name), "rb") as f:
        return f.read()


def at_rate(name, rate):
    """The fixture with its rate (57600) replaced: DOOR.SYS lines 2 and 5, DORINFO1.DEF line 5."""
    data = fixture(name)
    return data if rate is None else data.replace(b"57600", str(rate).encode())


def run_env(speed=10):
    """The door's environment: the test's own, with the clock sped up by faketime."""
    env = dict(os.environ)
    libraries = glob.glob("/usr/lib/*/faketime/libfaketime.so.1")
    if speed != 1 and libraries:
        env.update(LD_PRELOAD=libraries[0], FAKETIME="+0 x%d" % speed)
    return env


class HeadlessDoor:
    """The door started headless in its own directory with one drop file, the caller's line
    given as `line`: "device" (the pseudo-terminal's path), "fd" (its descriptor, inherited),
    "stdio" (standard input and output) or a TOLVANES_COM1 value of its own."""

    def __init__(self, drop_name, drop_bytes, line, caller=None, items="", env=None, speed=10,
                 files=None, welcome=None):
        self.dir = tempfile.mkdtemp(prefix="tv_linux_")
        for other, data in (files or {}).items():  # files the board writes beside the drop file
            with open(os.path.join(self.dir, other), "wb") as f:
                f.write(data)
        self.drop_path = os.path.join(self.dir, drop_name)
        with open(self.drop_path, "wb") as f:
            f.write(drop_bytes)
        self.original = drop_bytes
        write_lines(os.path.join(self.dir, "DOOR.CFG"),
                    [self.drop_path, "The Test Board", "Sam", "Sysop", "1", "0"])
        write_lines(os.path.join(self.dir, "WELCOME"), [welcome] if welcome else WELCOME)
        self.errors = open(os.path.join(self.dir, "stderr"), "wb")
        stdin, stdout, fds = subprocess.DEVNULL, subprocess.DEVNULL, ()
        if line == "device":
            com1 = caller.device
        elif line == "fd":
            com1, fds = "fd:%d" % caller.slave, (caller.slave,)
        elif line == "stdio":
            com1, stdin, stdout = "stdio", caller.slave, caller.slave
        else:
            com1 = line
        environment = env if env is not None else run_env(speed)
        environment["TOLVANES_COM1"] = com1
        self.proc = subprocess.Popen([os.path.abspath(BIN), "DOOR.CFG"] + items.split(),
                                     cwd=self.dir, env=environment, stdin=stdin, stdout=stdout,
                                     stderr=self.errors, pass_fds=fds)

    def path(self, name):
        return os.path.join(self.dir, name)

    def wait(self, timeout=30):
        return self.proc.wait(timeout=timeout)

    def stderr(self):
        self.errors.flush()
        return open(self.path("stderr"), "rb").read().decode("latin-1")

    def drop_file(self):
        return open(self.drop_path, "rb").read()

    def close(self):
        if self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait()
        self.errors.close()
        subprocess.run(["rm", "-rf", self.dir])


def crlf_lines(data):
    assert data.endswith(b"\r\n"), data[-20:]
    return data[:-2].decode("latin-1").split("\r\n")


def check_written_back(name, original, data):
    """The drop file is back in its own format: the board's own values where the format keeps
    them, the door's where the visit changes them."""
    kind = name.upper()
    if kind == "DOOR.SYS":
        lines, old = crlf_lines(data), crlf_lines(original)
        assert len(lines) == 31
        assert lines[0] == "COM1:" and lines[4] == old[4] and lines[9] == old[9]
        assert lines[1] == " %s " % old[1]  # the rate as the board gave it, in number form
    elif kind == "DORINFO1.DEF":
        lines, old = crlf_lines(data), crlf_lines(original)
        assert len(lines) == 12 and lines[:5] == old[:5] and lines[6:8] == old[6:8]
    elif kind == "CALLINFO.BBS":
        lines = crlf_lines(data)
        assert len(lines) == 29 and lines[0] == "ANN WALKER" and lines[27] == "REMOTE"
    elif kind == "PCBOARD.SYS":
        assert len(data) == len(original) == 128
        assert data[84:109] == original[84:109]  # the name with its NUL padding
        assert data[40:52] == original[40:52]  # the password likewise
        assert data[9:40] == original[9:40] and data[52:78] == original[52:78]
    else:  # DOOR32.SYS is read-only for doors
        assert data == original


def visit_and_quit(caller, name):
    """Welcome (with the caller's name), main menu, Q; returns what the caller received."""
    caller.wait_for("Welcome, %s!" % name)
    caller.wait_for(PRESS_ANY_KEY)
    caller.send(" ")
    caller.wait_for(MENU_PROMPT)
    caller.send("Q")
    caller.wait_for("Closing Door")
    with caller.lock:
        return bytes(caller.received)


# id: (name on disk, fixture, rate in place of 57600, line, the caller's name)
CASES = {
    "DOOR.SYS 57600 device": ("DOOR.SYS", "door.sys", None, "device", "Ann Walker"),
    "DORINFO1.DEF 57600 device": ("DORINFO1.DEF", "dorinfo1.def", None, "device", "ANN WALKER"),
    "door32.sys handle -1 stdio": ("door32.sys", "door32.sys", None, "stdio", "Ann Walker"),
    "door.sys lower case": ("door.sys", "door.sys", 19200, "device", "Ann Walker"),
    "pcboard.sys lower case, NUL padded": ("pcboard.sys", "pcboard.sys", None, "device",
                                           "ANN WALKER"),
    "callinfo.bbs lower case": ("callinfo.bbs", "callinfo.bbs", None, "device", "ANN WALKER"),
    "dorinfo1.def lower case": ("dorinfo1.def", "dorinfo1.def", 2400, "device", "ANN WALKER"),
}
for _name, _fixture, _who in [("DOOR.SYS", "door.sys", "Ann Walker"),
                              ("DORINFO1.DEF", "dorinfo1.def", "ANN WALKER")]:
    for _rate in (57600, 115200, 31337):
        for _line in ("stdio", "fd"):
            CASES["%s %d %s" % (_name, _rate, _line)] = (_name, _fixture, _rate, _line, _who)


@pytest.mark.parametrize("case", list(CASES))
def test_drop_files_of_linux_boards_reach_the_welcome_and_come_back_in_their_form(case):
    name, source, rate, line, who = CASES[case]
    caller = Caller()
    door = HeadlessDoor(name, at_rate(source, rate), line, caller)
    try:
        received = visit_and_quit(caller, who)
        assert b"\0" not in received
        assert door.wait() == 0, door.stderr()
        check_written_back(name, door.original, door.drop_file())
        assert not os.path.exists(door.path("DORINUSE.LCK"))
    finally:
        caller.close()
        door.close()


class RawSocketCaller:
    """A caller on a plain TCP connection (the board did the telnet): what arrives is fed to a
    terminal emulator as it is."""

    def __init__(self, sock):
        self.sock = sock
        self.screen = pyte.Screen(80, 25)
        self.stream = pyte.Stream(self.screen)
        self.received = bytearray()
        self.lock = threading.Lock()
        self.closed = threading.Event()
        self.thread = threading.Thread(target=self._drain, daemon=True)
        self.thread.start()

    def _drain(self):
        while True:
            try:
                data = self.sock.recv(4096)
            except OSError:
                data = b""
            if not data:
                self.closed.set()
                return
            with self.lock:
                self.received += data
                for i, part in enumerate(data.decode("cp437").split("\x0c")):
                    if i > 0:
                        self.screen.reset()
                    self.stream.feed(part)

    def send(self, text):
        self.sock.sendall(text.encode("cp437"))

    def wait_for(self, text, timeout=15):
        deadline = time.time() + timeout
        while True:
            with self.lock:
                screen = "\n".join(row.rstrip() for row in self.screen.display)
            if text in screen:
                return screen
            assert time.time() < deadline, "caller did not see %r:\n%s" % (text, screen)
            time.sleep(0.05)

    def close(self):
        self.sock.close()


def visit_through_listener(listener, line):
    """The door connects to the board's listener as line; a whole visit, the connection closed
    after it and DOOR.SYS written back. Closes the listener."""
    door = HeadlessDoor("DOOR.SYS", fixture("door.sys"), line, items="RAWSOCKET")
    try:
        listener.settimeout(20)
        conn, _ = listener.accept()
        caller = RawSocketCaller(conn)
        received = visit_and_quit(caller, "Ann Walker")
        assert b"\xff" not in received  # no telnet: the board did that
        assert door.wait() == 0, door.stderr()
        assert caller.closed.wait(5), "the connection stayed open after the door ended"
        check_written_back("DOOR.SYS", door.original, door.drop_file())
        caller.close()
    finally:
        listener.close()
        door.close()


@pytest.mark.parametrize("family,address,written", [
    (socket.AF_INET, "127.0.0.1", "127.0.0.1"),
    (socket.AF_INET6, "::1", "[::1]"),
], ids=["IPv4", "IPv6 in brackets"])
def test_a_board_that_listens_gets_a_whole_visit_over_tcp(family, address, written):
    listener = socket.socket(family)
    listener.bind((address, 0))
    listener.listen(1)
    visit_through_listener(listener, "tcp:%s:%d" % (written, listener.getsockname()[1]))


def test_a_board_that_listens_on_a_unix_socket_gets_a_whole_visit():
    # WWIV's socket-unix I/O: the board listens on a Unix-domain socket and names its path.
    folder = tempfile.mkdtemp(prefix="tv_unix_")
    listener = socket.socket(socket.AF_UNIX)
    listener.bind(os.path.join(folder, "node1.sock"))
    listener.listen(1)
    try:
        visit_through_listener(listener, "unix:" + listener.getsockname())
    finally:
        subprocess.run(["rm", "-rf", folder])


@pytest.mark.parametrize("path,reason", [
    ("/nonexistent/node1.sock", "No such file or directory"),
    ("/dev/null", "Connection refused"),
    ("", "not of the form unix:PATH"),
    ("/" + "x" * 120, "path too long for a socket"),
])
def test_a_unix_socket_that_cannot_be_reached_is_a_start_up_failure_naming_it(path, reason):
    target = "unix:" + path
    door = HeadlessDoor("DOOR.SYS", fixture("door.sys"), target, items="RAWSOCKET")
    try:
        assert door.wait() == 1
        assert door.stderr().splitlines() == ["Could not connect to ( %s ): %s!" % (target, reason)]
        assert not os.path.exists(door.path("DORINUSE.LCK"))
    finally:
        door.close()


def test_a_refused_connection_is_a_start_up_failure_naming_it():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        port = s.getsockname()[1]  # nothing listens there once the socket is closed
    target = "tcp:127.0.0.1:%d" % port
    door = HeadlessDoor("DOOR.SYS", fixture("door.sys"), target, items="RAWSOCKET")
    try:
        assert door.wait() == 1
        assert door.stderr().splitlines() == [
            "Could not connect to ( %s ): Connection refused!" % target]
        assert door.drop_file() == door.original
        assert not os.path.exists(door.path("DORINUSE.LCK"))
    finally:
        door.close()


def connection_attempts_to(port):
    """The local ports of the connections to 127.0.0.1:port still waiting for an answer."""
    waiting = set()
    with open("/proc/net/tcp") as f:
        for row in f.readlines()[1:]:
            fields = row.split()
            if fields[2] == "0100007F:%04X" % port and fields[3] == "02":  # SYN_SENT
                waiting.add(fields[1])
    return waiting


def test_a_connection_that_is_not_made_is_tried_once():
    # A listener whose queue is full drops further connections without a word: each try waits
    # out the door's time-out. The door tries once, and its close-down does not try again.
    listener = socket.socket()
    listener.bind(("127.0.0.1", 0))
    listener.listen(0)
    port = listener.getsockname()[1]
    filler = socket.create_connection(("127.0.0.1", port))
    time.sleep(0.2)  # the filler's handshake done: the queue is full
    target = "tcp:127.0.0.1:%d" % port
    door = HeadlessDoor("DOOR.SYS", fixture("door.sys"), target, items="RAWSOCKET")
    attempts = set()
    try:
        deadline = time.monotonic() + 120
        while door.proc.poll() is None:
            assert time.monotonic() < deadline, "the door never gave up"
            attempts |= connection_attempts_to(port)
            time.sleep(0.02)
        assert door.wait() == 1
        assert door.stderr().splitlines() == [
            "Could not connect to ( %s ): Connection timed out!" % target]
        assert len(attempts) == 1, attempts
        assert door.drop_file() == door.original
    finally:
        filler.close()
        listener.close()
        door.close()


@pytest.mark.parametrize("port", ["99999", "0", "65536", "-23", "23x"])
def test_a_port_outside_1_to_65535_is_a_start_up_failure(port):
    target = "tcp:127.0.0.1:" + port
    door = HeadlessDoor("DOOR.SYS", fixture("door.sys"), target, items="RAWSOCKET")
    try:
        assert door.wait() == 1
        assert door.stderr().splitlines() == [
            "Could not connect to ( %s ): port not in 1-65535!" % target]
        assert door.drop_file() == door.original
    finally:
        door.close()


@pytest.mark.parametrize("path", [None, ""], ids=["PATH unset", "PATH empty"])
def test_without_path_in_the_environment_the_download_still_runs_its_protocol_script(path):
    # Nothing but the caller's line: a board that sets the door's whole environment. (The
    # sanitizer runtimes' own settings stay, when the test run has them.)
    env = {k: v for k, v in os.environ.items() if k in ("ASAN_OPTIONS", "UBSAN_OPTIONS")}
    if path is not None:
        env["PATH"] = path
    caller = Caller()
    door = HeadlessDoor("DOOR.SYS", at_rate("door.sys", 19200), "device", caller, env=env)
    try:
        with open(door.path("TOLVANES.DAT"), "wb") as f:
            f.write(b"\r\n" + b"=" * 70 + b"\r\nDATE: 12-20-2026 TIME: 10:00:00 FROM: ANN\r\n")
        caller.wait_for(PRESS_ANY_KEY)
        caller.send(" ")
        caller.wait_for(MENU_PROMPT)
        caller.send("D")
        caller.wait_for("Select Protocol==>", timeout=20)
        caller.send("Z")
        caller.wait_for("Start Your Zmodem Download Now")
        caller.open = False  # the receiver takes the line
        caller.thread.join(timeout=2)
        got = tempfile.mkdtemp(prefix="tv_caller_")
        rc, errors = receive(caller.master, ["rz"], got)
        assert os.path.exists(os.path.join(got, "TOLVANES.ZIP")), errors.decode("latin-1")
        subprocess.run(["rm", "-rf", got])
        with caller.lock:
            mark = len(caller.received)
        caller.open = True
        caller.thread = threading.Thread(target=caller._drain, daemon=True)
        caller.thread.start()
        # The main menu drawn again after the transfer (keys before it are dropped).
        deadline = time.monotonic() + 20
        while MENU_PROMPT.encode() not in bytes(caller.received[mark:]):
            assert time.monotonic() < deadline, "no main menu after the transfer"
            time.sleep(0.05)
        caller.send("Q")
        assert door.wait() == 0, door.stderr()
    finally:
        caller.close()
        door.close()
