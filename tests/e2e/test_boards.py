"""The door as the Linux boards run it, one row per set-up of docs/BOARDS.md: the board's own
drop file (tests/fixtures/boards, byte for byte as Synchronet 3.22, ENiGMA 0.0.14 and WWIV 5.9
wrote them), started with that section's command line and environment through the start script
Kestrun writes, on the board's kind of line (a socket at the board's handle, a connection the
door makes to the board over TCP or a Unix-domain socket, a pseudo-terminal as standard input
and output). The caller sees no
stray byte before the first screen, saves a two-line ad, reads it back and quits; a hang-up
(SIGHUP to the process group, as Synchronet sends it) ends the door with the drop file
written back. Also: plain bytes on a socket without TELNET, a download through each protocol
script on a tcp: line with a receiver that repeats its last bytes, and the local visits of the
drop-file kinds, attended and headless."""

import glob
import json
import os
import re
import shlex
import signal
import socket
import subprocess
import tempfile
import threading
import time
import zipfile

import pytest

from doorlib import BIN, Door, MENU_PROMPT, PRESS_ANY_KEY, SOURCE, write_lines
from remote_caller import Caller

HERE = os.path.dirname(os.path.abspath(__file__))
FIXTURES = os.path.join(HERE, "..", "fixtures")
KESTRUN = os.path.abspath(os.environ.get("KESTRUN_BIN", "build/kestrun"))
BOARDS_MD = open(os.path.join(SOURCE, "docs", "BOARDS.md")).read()
AD = ["FOR SALE: ONE 2400 BAUD MODEM", "ASK FOR SAM ON THE BOARD"]
EDIT_PROMPT = "Which Option [L,R,S,A]==>"
SGR = re.compile(r"\x1b\[[0-9;]*[A-Za-z]")
HANDLE = 13  # the socket handle Synchronet wrote into its DOOR32.SYS
UTF8_QUESTION = b"\r\xc3\xa9\x1b[6n\r        \r"  # UTF8=AUTO's, to a terminal that does not answer
# TELNET's offers on a caller's connection: WILL ECHO, SGA and BINARY, DO BINARY and SGA.
TELNET_OFFERS = b"\xff\xfb\x01\xff\xfb\x03\xff\xfb\x00\xff\xfd\x00\xff\xfd\x03"

# Placeholders of the documents' command lines and what stands for them in a test.
DOOR_DIR = "/bbs/tolvanes"
SCRIPT = DOOR_DIR + "/tolvanes.sh"
CONFIG = DOOR_DIR + "/TOLVANES.CFG"
INSTALLED = "/usr/local/bin/tolvanes"


def fixture(name):
    with open(os.path.join(FIXTURES, name), "rb") as f:
        return f.read()


def sanitizer_env(speed):
    """What the test run itself needs in the door's environment (never PATH)."""
    env = {k: v for k, v in os.environ.items() if k in ("ASAN_OPTIONS", "UBSAN_OPTIONS")}
    libraries = glob.glob("/usr/lib/*/faketime/libfaketime.so.1")
    if speed != 1 and libraries:
        env.update(LD_PRELOAD=libraries[0], FAKETIME="+0 x%d" % speed)
    return env


class SocketCaller(Caller):
    """The caller on a plain socket: what arrives goes to a CP437 terminal emulator."""

    def __init__(self, sock):
        self.sock = sock
        self.master, self.slave = sock.fileno(), None
        self._start_reading("cp437")

    def close(self):
        self.open = False
        self.thread.join(timeout=2)
        self.sock.close()


class BoardRun:
    """A door directory with one configuration file and Kestrun's start script for all nodes,
    a node directory with the board's drop file, and the door started as a board starts it."""

    def __init__(self, row, speed=10):
        self.row = row
        self.work = tempfile.mkdtemp(prefix="tv_board_")
        self.door_dir = os.path.join(self.work, "door")
        self.node_dir = os.path.join(self.work, "node1")
        bin_dir = os.path.join(self.work, "bin")
        for d in (self.door_dir, self.node_dir, bin_dir):
            os.mkdir(d)
        os.symlink(os.path.abspath(BIN), os.path.join(bin_dir, "tolvanes"))
        write_lines(os.path.join(self.door_dir, "WELCOME"), ["Welcome, @USER@!"])
        self.config = os.path.join(self.door_dir, "TOLVANES.CFG")
        self.script = os.path.join(self.door_dir, "tolvanes.sh")
        answers = ["", "", "Y", self.config, "/bbs/node1/DOOR.SYS", "The Test Board", "Sam",
                   "Sysop", "1", "0", "", "C", self.script, self.door_dir, self.work, "", "C",
                   "N"]
        run = subprocess.run([KESTRUN], cwd=self.work, input="".join(
            a + "\n" for a in answers).encode(), capture_output=True, timeout=30)
        assert run.returncode == 0, run.stdout
        self.drop = os.path.join(self.node_dir, row["drop_name"])
        with open(self.drop, "wb") as f:
            f.write(fixture(row["fixture"]))
        for name, source in row.get("beside", {}).items():  # what the board writes beside it
            with open(os.path.join(self.node_dir, name), "wb") as f:
                f.write(fixture(source))
        self.original = fixture(row["fixture"])
        self.errors = open(os.path.join(self.work, "stderr"), "wb")
        self.listener = self.board_end = None
        self.speed = speed
        self.bin_dir = bin_dir

    def substitute(self, text, port=None):
        handle = str(self.row.get("handle", HANDLE))
        for name, value in ((SCRIPT, self.script), (CONFIG, self.config),
                            (INSTALLED, os.path.abspath(BIN)), ("%n", self.node_dir + "/"),
                            ("{dropFilePath}", self.drop), ("%Pdoor32.sys", self.drop),
                            ("%#", "1"), ("%N", "1"), ("{node}", "1"), ("%H", handle),
                            ("{srvPort}", str(port)), ("%Z", str(port))):
            text = text.replace(name, value)
        for macro in ("%R", "%E", "%C"):  # WWIV's drop-file macros
            text = text.replace(macro, self.drop)
        return text

    def start(self):
        """Starts the door; gives the caller."""
        row = self.row
        port = None
        if row["line"] == "door connects":
            self.listener = socket.socket()
            self.listener.bind(("127.0.0.1", 0))
            self.listener.listen(1)
            port = self.listener.getsockname()[1]
        elif row["line"] == "door connects unix":
            self.listener = socket.socket(socket.AF_UNIX)
            self.listener.bind(os.path.join(self.work, "wwiv.sock"))
            self.listener.listen(1)
            port = self.listener.getsockname()
        if row["env"] is None:  # the board's own environment, PATH with the door in it
            env = dict(os.environ, PATH=self.bin_dir + ":" + os.environ["PATH"])
            env.pop("TOLVANES_COM1", None)
            env.update(sanitizer_env(self.speed))
        else:  # an environment that replaces the whole of it
            env = dict(row["env"], **sanitizer_env(self.speed))
        if "argv" in row:
            argv = [self.substitute(a, port) for a in row["argv"]]
        elif row.get("shell"):
            argv = ["/bin/sh", "-c", self.substitute(row["command"], port)]
        else:
            argv = shlex.split(self.substitute(row["command"], port))
        stdin = stdout = subprocess.DEVNULL
        pass_fds = ()
        caller = self.caller = None
        if row["line"] == "socket":
            self.board_end, door_end = socket.socketpair()
            # The board's handle: the door's end put on descriptor 13, then the command.
            argv = ["/usr/bin/python3", "-c",
                    "import os, sys; os.dup2(int(sys.argv[1]), %d); os.close(int(sys.argv[1]));"
                    " os.execv(sys.argv[2], sys.argv[2:])" % row.get("handle", HANDLE),
                    str(door_end.fileno())] + argv
            pass_fds = (door_end.fileno(),)
            caller = SocketCaller(self.board_end)
        elif row["line"] == "stdio":
            caller = Caller()
            stdin = stdout = caller.slave
        self.proc = subprocess.Popen(argv, cwd=self.door_dir if row.get("cwd") else self.node_dir,
                                     env=env, stdin=stdin, stdout=stdout, stderr=self.errors,
                                     pass_fds=pass_fds, start_new_session=True)
        if row["line"] == "socket":
            door_end.close()
        elif row["line"].startswith("door connects"):
            self.listener.settimeout(20)
            conn, _ = self.listener.accept()
            caller = SocketCaller(conn)
        self.caller = caller
        return caller

    def stderr(self):
        self.errors.flush()
        return open(os.path.join(self.work, "stderr"), "rb").read().decode("latin-1")

    def close(self):
        if self.proc.poll() is None:
            os.killpg(self.proc.pid, signal.SIGKILL)
            self.proc.wait()
        if self.caller:
            self.caller.close()
        if self.listener:
            self.listener.close()
        self.errors.close()
        subprocess.run(["rm", "-rf", self.work])


# One row per set-up of docs/BOARDS.md. command: the board's command line as the document
# prints it (shell: run by /bin/sh -c, Synchronet's "Use Shell"); argv: ENiGMA's cmd and args;
# env: None for the board's own environment, else the whole of it.
ROWS = {
    "Synchronet DOOR32.SYS socket": dict(
        fixture="boards/synchronet/DOOR32.SYS", drop_name="DOOR32.SYS", line="socket",
        command=SCRIPT + " -D %nDOOR32.SYS -N %#", env=None, name="Mary Jones"),
    "Synchronet DOOR.SYS socket": dict(
        fixture="boards/synchronet/DOOR.SYS", drop_name="DOOR.SYS", line="socket", shell=True,
        command="TOLVANES_COM1=fd:%H exec " + SCRIPT + " -D %nDOOR.SYS -N %#", env=None,
        name="Mary Jones"),
    "Synchronet DOOR.SYS standard I/O": dict(
        fixture="boards/synchronet/DOOR.SYS", drop_name="DOOR.SYS", line="stdio", shell=True,
        command="TOLVANES_COM1=stdio exec " + SCRIPT + " -D %nDOOR.SYS -N %#", env=None,
        name="Mary Jones"),
    # Comm type 0 and handle -1: standard I/O without TOLVANES_COM1.
    "Synchronet DOOR32.SYS standard I/O": dict(
        fixture="boards/synchronet/DOOR32.SYS.stdio", drop_name="DOOR32.SYS", line="stdio",
        command=SCRIPT + " -D %nDOOR32.SYS -N %#", env=None, name="Mary Jones"),
    # The two types whose %f is no drop file, and the one whose record is read beside DORINFO.
    "Synchronet SFDOORS.DAT socket": dict(
        fixture="boards/synchronet/SFDOORS.DAT", drop_name="SFDOORS.DAT", line="socket",
        shell=True, command="TOLVANES_COM1=fd:%H exec " + SCRIPT + " -D %nSFDOORS.DAT -N %#",
        env=None, name="Mary Jones"),
    "Synchronet EXITINFO.BBS socket": dict(
        fixture="boards/synchronet/EXITINFO.BBS", drop_name="EXITINFO.BBS", line="socket",
        beside={"DORINFO1.DEF": "boards/synchronet/DORINFO1.DEF"}, shell=True,
        command="TOLVANES_COM1=fd:%H exec " + SCRIPT + " -D %nEXITINFO.BBS -N %#", env=None,
        name="MARY JONES"),
    "ENiGMA DOOR.SYS io stdio": dict(
        fixture="boards/enigma/DOOR.SYS", drop_name="DOOR.SYS", line="stdio", cwd=True,
        argv=[INSTALLED, CONFIG, "-D", "{dropFilePath}", "-N", "{node}"],
        env={"TOLVANES_COM1": "stdio"}, name="John Smith"),
    "ENiGMA DORINFO1.DEF io socket": dict(
        fixture="boards/enigma/DORINFO1.DEF", drop_name="DORINFO1.DEF", line="door connects",
        cwd=True, argv=["/bin/sh", "-c", "TOLVANES_COM1=tcp:127.0.0.1:$0 exec " + INSTALLED +
                        " " + CONFIG + " -D \"$1\" -N \"$2\"", "{srvPort}", "{dropFilePath}",
                        "{node}"],
        env={}, name="tvcaller1 tvcaller1"),
    "ENiGMA DOOR.SYS io socket": dict(
        fixture="boards/enigma/DOOR.SYS", drop_name="DOOR.SYS", line="door connects",
        cwd=True, argv=["/bin/sh", "-c", "TOLVANES_COM1=tcp:127.0.0.1:$0 exec " + INSTALLED +
                        " " + CONFIG + " -D \"$1\" -N \"$2\"", "{srvPort}", "{dropFilePath}",
                        "{node}"],
        env={}, name="John Smith"),
    # WWIV runs its chains through /bin/sh -c; DOOR32.SYS names its socket, handle 6.
    "WWIV DOOR32 (Socket) DOOR32.SYS": dict(
        fixture="boards/wwiv/door32.sys", drop_name="door32.sys", line="socket", handle=6,
        shell=True, command="exec " + SCRIPT + " -D %E -N %N TELNET UTF8=AUTO", env=None,
        name="Sam Sysop"),
    "WWIV DOOR32 (Socket) DOOR.SYS": dict(
        fixture="boards/wwiv/door.sys", drop_name="door.sys", line="socket", handle=6,
        shell=True,
        command="TOLVANES_COM1=fd:%H exec " + SCRIPT + " -D %R -N %N TELNET UTF8=AUTO",
        env=None, name="Sam Sysop"),
    "WWIV STDIO DOOR.SYS": dict(
        fixture="boards/wwiv/door.sys", drop_name="door.sys", line="stdio", shell=True,
        command="TOLVANES_COM1=stdio exec " + SCRIPT + " -D %R -N %N UTF8=AUTO", env=None,
        name="Sam Sysop"),
    "WWIV Listen Socket Port DOOR.SYS": dict(
        fixture="boards/wwiv/door.sys", drop_name="door.sys", line="door connects", shell=True,
        command="TOLVANES_COM1=tcp:127.0.0.1:%Z exec " + SCRIPT + " -D %R -N %N UTF8=AUTO",
        env=None, name="Sam Sysop"),
    "WWIV Listen UNIX Socket DOOR.SYS": dict(
        fixture="boards/wwiv/door.sys", drop_name="door.sys", line="door connects unix",
        shell=True, command="TOLVANES_COM1=unix:%Z exec " + SCRIPT + " -D %R -N %N UTF8=AUTO",
        env=None, name="Sam Sysop"),
    # Mystic writes DOOR32.SYS as Synchronet does (the same eleven lines).
    "Mystic DOOR32.SYS socket": dict(
        fixture="boards/synchronet/DOOR32.SYS", drop_name="door32.sys", line="socket",
        command=SCRIPT + " -D %Pdoor32.sys -N %N", env=None, name="Mary Jones"),
}


def documented(row):
    """The row's command line as docs/BOARDS.md prints it (ENiGMA: its args line)."""
    if "argv" in row:
        return "args: [ %s ]" % ", ".join(json.dumps(a) for a in row["argv"][1:])
    return row["command"]


def mark(caller):
    with caller.lock:
        return len(caller.received)


def wait_since(caller, at, text, timeout=30):
    """Waits until text has come down the line after position at of what the caller got."""
    deadline = time.monotonic() + timeout
    while True:
        with caller.lock:
            got = SGR.sub("", bytes(caller.received[at:]).decode("cp437"))
        if text in got:
            return
        assert time.monotonic() < deadline, "no %r after: %r" % (text, got)
        time.sleep(0.05)


def reach_menu(caller, name):
    caller.wait_for("Welcome, %s!" % name)
    caller.wait_for(PRESS_ANY_KEY)
    with caller.lock:
        first = bytes(caller.received)
    caller.send(" ")
    caller.wait_for(MENU_PROMPT)
    return first


@pytest.mark.parametrize("setup", list(ROWS))
def test_each_board_set_up_gives_a_whole_visit(setup):
    row = ROWS[setup]
    assert documented(row) in BOARDS_MD, "docs/BOARDS.md has not got: " + documented(row)
    if "argv" in row:
        assert "cmd: " + row["argv"][0] in BOARDS_MD
    run = BoardRun(row)
    try:
        caller = run.start()
        first = reach_menu(caller, row["name"])
        offers = TELNET_OFFERS if " TELNET" in documented(row) else b""
        assert first.startswith(offers), first[:40]
        first = first[len(offers):]
        if "UTF8=AUTO" in documented(row):  # the question to the terminal, then blanks
            assert first.startswith(UTF8_QUESTION), first[:40]
            first = first[len(UTF8_QUESTION):]
        # Nothing before the first screen: no telnet, no stray byte; it begins with a clear.
        assert first[:1] in (b"\x0c", b"\x1b"), first[:40]
        assert b"\xff" not in first
        caller.send("E")
        caller.wait_for(" 1.>:")
        caller.line(AD[0])
        caller.wait_for(" 2.>:")
        caller.line(AD[1])
        caller.wait_for(" 3.>:")
        caller.line("")
        caller.wait_for(EDIT_PROMPT)
        at = mark(caller)
        caller.send("S")
        wait_since(caller, at, MENU_PROMPT)
        at = mark(caller)
        caller.send("R")
        wait_since(caller, at, PRESS_ANY_KEY)
        screen = caller.wait_for(PRESS_ANY_KEY)
        assert AD[0] in screen and AD[1] in screen
        at = mark(caller)
        caller.send(" ")
        wait_since(caller, at, MENU_PROMPT)
        caller.send("Q")
        caller.wait_for("Closing Door")
        assert run.proc.wait(timeout=30) == 0, run.stderr()
        assert not os.path.exists(os.path.join(run.door_dir, "DORINUSE.LCK"))
        with caller.lock:
            assert b"\xff" not in caller.received[len(offers):]
    finally:
        run.close()


@pytest.mark.parametrize("setup", list(ROWS))
def test_a_hang_up_ends_the_door_with_the_drop_file_written_back(setup):
    row = ROWS[setup]
    run = BoardRun(row)
    try:
        caller = run.start()
        reach_menu(caller, row["name"])
        os.killpg(run.proc.pid, signal.SIGHUP)
        assert run.proc.wait(timeout=30) == 0, run.stderr()
        # The process the board started is gone only now: the write-back is done.
        after = open(run.drop, "rb").read()
        kind = row["drop_name"].upper()
        if kind in ("DOOR32.SYS", "SFDOORS.DAT"):
            assert after == run.original  # never written back
        elif kind == "EXITINFO.BBS":
            assert len(after) == len(run.original)  # the record, changed only where the visit did
        else:
            # Written back with the board's own line ends (CR LF or LF alone), DOOR.SYS with
            # every line it had.
            def all_crlf(data):
                return data.count(b"\r\n") == data.count(b"\n")
            assert after != run.original and all_crlf(after) == all_crlf(run.original)
            if row["drop_name"].upper() == "DOOR.SYS":
                assert after.count(b"\n") == run.original.count(b"\n")
        assert not os.path.exists(os.path.join(run.door_dir, "DORINUSE.LCK"))
    finally:
        run.close()


def test_without_telnet_a_socket_carries_plain_bytes_both_ways():
    row = dict(ROWS["Synchronet DOOR32.SYS socket"])
    run = BoardRun(row)
    write_lines(os.path.join(run.door_dir, "WELCOME"), [b"Welcome, @USER@! A\xffB"])
    try:
        caller = run.start()
        reach_menu(caller, row["name"])
        with caller.lock:
            received = bytes(caller.received)
        assert b"A\xffB" in received and received.count(b"\xff") == 1  # not one telnet byte
        # A caller's 0xFF is a byte, no telnet command that would take the E after it.
        caller.send_bytes(b"\xffE")
        caller.wait_for(" 1.>:")
    finally:
        run.close()


# --- downloads on a tcp: line ---------------------------------------------------------------

PROTOCOLS = [("X", ["rx", "-c", "TOLVANES.ZIP"]), ("K", ["rx", "-c", "TOLVANES.ZIP"]),
             ("Y", ["rb"]), ("G", ["rb"]), ("Z", ["rz"]), ("M", ["rz"])]
DATABASE = b"\r\n" + b"=" * 70 + b"\r\nDATE: 12-20-2026 TIME: 10:00:00 FROM: ANN\r\n" + \
    os.urandom(5000) + b"\r\n"
# What a Zmodem receiver sends again when the sender's answer to its ZFIN is lost.
ZFIN_AGAIN = b"**\x18B0800000000022d\r\x8a"


def download(protocol, receiver, speed, repeat=0):
    row = dict(ROWS["ENiGMA DORINFO1.DEF io socket"])
    run = BoardRun(row, speed=speed)
    got = tempfile.mkdtemp(prefix="tv_caller_")
    try:
        with open(os.path.join(run.door_dir, "TOLVANES.DAT"), "wb") as f:
            f.write(DATABASE)
        caller = run.start()
        reach_menu(caller, row["name"])
        caller.send("D")
        caller.wait_for("Select Protocol==>", timeout=30)
        caller.send(protocol)
        caller.wait_for("Download Now")
        caller.open = False  # the receiver takes the line
        caller.thread.join(timeout=2)
        conn = caller.sock
        rx = subprocess.run(receiver, cwd=got, stdin=conn.fileno(), stdout=conn.fileno(),
                            stderr=subprocess.PIPE, timeout=120)
        back = mark(caller)
        caller.open = True
        caller.thread = threading.Thread(target=caller._drain, daemon=True)
        caller.thread.start()
        path = os.path.join(got, "TOLVANES.ZIP")
        assert os.path.exists(path), rx.stderr.decode("latin-1")
        with zipfile.ZipFile(path) as z:
            assert z.read("TOLVANES.TXT") == DATABASE
        wait_since(caller, back, MENU_PROMPT)
        for _ in range(repeat):  # at the menu, after the pause
            conn.sendall(ZFIN_AGAIN)
        if repeat:
            time.sleep(1)  # what a second download would show by now
        with caller.lock:
            after = bytes(caller.received[back:]).decode("cp437")
        assert "Compressing" not in after and "Select Protocol" not in after, after
        caller.send("Q")
        caller.wait_for("Closing Door")
        assert run.proc.wait(timeout=30) == 0, run.stderr()
        for name in ("TOLVANES.TXT", "TOLVANES.ZIP", "TOLVANES.TMP"):  # gone with the visit
            assert not os.path.exists(os.path.join(run.door_dir, name)), name
    finally:
        subprocess.run(["rm", "-rf", got])
        run.close()


@pytest.mark.parametrize("protocol,receiver", PROTOCOLS, ids=[p for p, _ in PROTOCOLS])
def test_a_download_through_each_protocol_script_on_a_tcp_line(protocol, receiver):
    download(protocol, receiver, speed=10)


def test_a_receiver_that_repeats_its_last_bytes_starts_no_second_download():
    # The repeat holds "d", the menu's download key: at the menu, after the pause that drops
    # what comes after a transfer, the door must still not take it as one.
    download("Z", ["rz"], speed=10, repeat=3)


# --- local visits from drop files -----------------------------------------------------------

# id: (name in the door directory, fixture, kind item)
LOCAL_KINDS = {
    "DOOR.SYS COM0:": ("DOOR.SYS", "dropfiles/door_local_lf.sys", ""),
    "PCBOARD.SYS 14 port 0": ("PCBOARD.SYS", "dropfiles/pcb14_local.sys", ""),
    "PCBOARD.SYS 12 Loca": ("PCBOARD.SYS", "dropfiles/pcb12_local.sys", " PCB121"),
    "CALLINFO.BBS LOCAL": ("CALLINFO.BBS", "dropfiles/callinfo_local_lf.bbs", ""),
    "DORINFO1.DEF speed 0": ("DORINFO1.DEF", "dropfiles/dorinfo_local.def", ""),
}


@pytest.mark.parametrize("kind", list(LOCAL_KINDS))
def test_a_local_visit_from_a_drop_file_runs_on_the_terminal(kind):
    name, source, item = LOCAL_KINDS[kind]
    door = Door(config=None, files={"WELCOME": ["Welcome, local caller!"]})
    try:
        door.put(name, fixture(source))
        os.utime(door.path(name), ns=(0, 0))
        door.put("DOOR.CFG", [door.path(name), "The Test Board", "Sam", "Sysop", "1", "0"])
        saved = os.environ.pop("TOLVANES_COM1", None)
        try:
            door.start("DOOR.CFG" + item)
        finally:
            if saved is not None:
                os.environ["TOLVANES_COM1"] = saved
        screen = door.wait_for(PRESS_ANY_KEY)
        assert "Welcome, local caller!" in screen
        assert "Local" in "\n".join(door.screen()[23:25])
        door.type(" ")
        door.wait_for(MENU_PROMPT)
        door.type("Q")
        assert door.wait_exit() == 0, open(door.path("stderr")).read()
        assert os.stat(door.path(name)).st_mtime_ns != 0  # written back
    finally:
        door.close()


@pytest.mark.parametrize("kind", list(LOCAL_KINDS))
def test_a_local_visit_from_a_drop_file_without_a_terminal_stops_at_once(kind):
    name, source, item = LOCAL_KINDS[kind]
    work = tempfile.mkdtemp(prefix="tv_local_")
    try:
        with open(os.path.join(work, name), "wb") as f:
            f.write(fixture(source))
        write_lines(os.path.join(work, "DOOR.CFG"),
                    [os.path.join(work, name), "The Test Board", "Sam", "Sysop", "1", "0"])
        env = {k: v for k, v in os.environ.items() if k != "TOLVANES_COM1"}
        run = subprocess.run([os.path.abspath(BIN), "DOOR.CFG"] + item.split(), cwd=work,
                             env=env, stdin=subprocess.DEVNULL, capture_output=True, timeout=30)
        assert run.returncode == 1
        assert run.stderr.decode().splitlines() == [
            "Local mode needs the local keyboard of a terminal!"]
        assert not os.path.exists(os.path.join(work, "DORINUSE.LCK"))
        assert open(os.path.join(work, name), "rb").read() == fixture(source)
    finally:
        subprocess.run(["rm", "-rf", work])


def test_a_door32_handle_of_minus_one_is_standard_io_for_comm_type_0_only():
    # Synchronet's "Standard" I/O writes comm type 0 and handle -1: the caller is on standard
    # input and output without TOLVANES_COM1. A remote comm type with -1 names the fix.
    work = tempfile.mkdtemp(prefix="tv_stdio_")
    caller = Caller()
    try:
        drop = os.path.join(work, "DOOR32.SYS")
        stdio = fixture("boards/synchronet/DOOR32.SYS.stdio")
        write_lines(os.path.join(work, "WELCOME"), ["Welcome, @USER@!"])
        env = {k: v for k, v in os.environ.items() if k != "TOLVANES_COM1"}
        with open(drop, "wb") as f:
            f.write(b"2" + stdio[1:])
        run = subprocess.run([os.path.abspath(BIN), "-D", drop], cwd=work, env=env,
                             stdin=subprocess.DEVNULL, capture_output=True, timeout=30)
        assert run.returncode == 1
        assert run.stderr.decode().splitlines() == [
            "Drop file ( %s ) is damaged: the number on line 2 is out of range!" % drop,
            "A handle of -1 is the door's standard input and output: set TOLVANES_COM1=stdio!"]
        with open(drop, "wb") as f:
            f.write(stdio)
        proc = subprocess.Popen([os.path.abspath(BIN), "-D", drop], cwd=work,
                                env=dict(env, **sanitizer_env(10)), stdin=caller.slave,
                                stdout=caller.slave, stderr=subprocess.DEVNULL)
        reach_menu(caller, "Mary Jones")
        caller.send("Q")
        caller.wait_for("Returning you to the BBS")
        assert proc.wait(timeout=30) == 0
    finally:
        caller.close()
        subprocess.run(["rm", "-rf", work])


def test_without_a_configuration_file_the_defaults_stand_in():
    work = tempfile.mkdtemp(prefix="tv_noconfig_")
    caller = Caller()
    try:
        drop = os.path.join(work, "DOOR.SYS")
        with open(drop, "wb") as f:
            f.write(fixture("boards/synchronet/DOOR.SYS"))
        write_lines(os.path.join(work, "WELCOME"), ["Welcome, @USER@, to @BOARDNAME@!"])
        env = dict(os.environ, TOLVANES_COM1="stdio", **sanitizer_env(10))
        proc = subprocess.Popen([os.path.abspath(BIN), "-D", drop], cwd=work, env=env,
                                stdin=caller.slave, stdout=caller.slave,
                                stderr=subprocess.DEVNULL)
        caller.wait_for("Welcome, Mary Jones, to the BBS!")
        caller.send(" ")
        caller.wait_for(MENU_PROMPT)
        caller.send("Q")
        caller.wait_for("Returning you to the BBS")
        assert proc.wait(timeout=30) == 0
    finally:
        caller.close()
        subprocess.run(["rm", "-rf", work])


@pytest.mark.parametrize("args,message", [
    (["-D", "DOOR.SYS", "-N", "x1"], "Node number ( x1 ) is not a number from 0 to 99999!"),
    (["-D", "DOOR.SYS", "-N", "100000"],
     "Node number ( 100000 ) is not a number from 0 to 99999!"),
    (["-D", "DOOR.SYS", "-N"], "Option ( -N ) needs a value!"),
    (["NODE1.CFG", "--dropfile"], "Option ( --dropfile ) needs a value!"),
    (["-N", "2"], "No configuration file given!"),
    (["-D", "DOOR.SYS", "MISSING.CFG"], "Configuration file ( MISSING.CFG ) not found!"),
])
def test_a_wrong_option_stops_the_start_up_naming_it(args, message):
    work = tempfile.mkdtemp(prefix="tv_options_")
    try:
        with open(os.path.join(work, "DOOR.SYS"), "wb") as f:
            f.write(fixture("boards/synchronet/DOOR.SYS"))
        env = dict(os.environ, TOLVANES_COM1="stdio")
        run = subprocess.run([os.path.abspath(BIN)] + args, cwd=work, env=env,
                             stdin=subprocess.DEVNULL, capture_output=True, timeout=30)
        assert run.returncode == 1
        assert run.stderr.decode().splitlines()[0] == message
        assert not os.path.exists(os.path.join(work, "DORINUSE.LCK"))
    finally:
        subprocess.run(["rm", "-rf", work])
