"""A headless door and its caller on each kind of line a door gets: a pseudo-terminal it opens
by path ("device"), a pseudo-terminal as its standard input and output and its controlling
terminal ("stdio"), a socket it
inherits ("socket", plain bytes; "telnet", with the TELNET item) and a connection it makes to a
listener ("tcp"). The caller's side reads the line in a thread; a file receiver (lrzsz's rz, rb,
rx) can take the line and run to its own end. A rewrite function may stand between the door
and the caller, as a board that changes the door's output does."""

import fcntl
import glob
import os
import re
import select
import socket
import subprocess
import tempfile
import termios
import threading
import time

from doorlib import BIN, MENU_PROMPT, PRESS_ANY_KEY, write_lines
from dropfile_samples import door_sys

KINDS = ["device", "stdio", "socket", "telnet", "tcp"]
IAC, DONT, DO, WONT, WILL, SB, SE = 255, 254, 253, 252, 251, 250, 240
# The receiver's Zmodem closing header, which the sender answers with "OO".
ZFIN = b"**\x18B08"
SGR = re.compile(rb"\x1b\[[0-9;]*[A-Za-z]")


def door_env(speed):
    env = dict(os.environ)
    libraries = glob.glob("/usr/lib/*/faketime/libfaketime.so.1")
    if speed != 1 and libraries:
        env.update(LD_PRELOAD=libraries[0], FAKETIME="+0 x%d" % speed)
    return env


def _take_terminal():
    """The door's standard input becomes its controlling terminal, in a session of its own, as
    a board that starts it on a pseudo-terminal (forkpty) gives it."""
    os.setsid()
    fcntl.ioctl(0, termios.TIOCSCTTY, 0)


class LineCaller:
    """The caller's end of the line: wire is a pseudo-terminal master or a socket."""

    def __init__(self, wire, telnet=False, rewrite=None):
        self.wire = wire
        self.telnet = telnet
        self.rewrite = rewrite
        self.received = bytearray()  # what came while no receiver held the line
        self.lock = threading.Lock()
        self.sink = None  # a receiver's standard input while it runs
        self.during = bytearray()  # what came while a receiver held the line
        self.after_zfin = None  # what came once the receiver had sent its ZFIN
        self.telnet_state = "data"
        self.open = True
        self.thread = threading.Thread(target=self._drain, daemon=True)
        self.thread.start()

    def _untelnet(self, data):
        out = bytearray()
        for b in data:
            if self.telnet_state == "data":
                if b == IAC:
                    self.telnet_state = "iac"
                else:
                    out.append(b)
            elif self.telnet_state == "iac":
                if b == IAC:
                    out.append(b)
                    self.telnet_state = "data"
                elif b in (DO, DONT, WILL, WONT):
                    self.telnet_state = b
                elif b == SB:
                    self.telnet_state = "sb"
                else:
                    self.telnet_state = "data"
            elif self.telnet_state == "sb":
                if b == SE:
                    self.telnet_state = "data"
            else:
                command, self.telnet_state = self.telnet_state, "data"
                if command == WILL:
                    self._write(bytes([IAC, DO if b in (0, 1, 3) else DONT, b]))
                elif command == DO:
                    self._write(bytes([IAC, WILL if b in (0, 3) else WONT, b]))
        return bytes(out)

    def _write(self, data):
        view = memoryview(data)
        while view:
            try:
                n = os.write(self.wire, view)
            except BlockingIOError:
                select.select([], [self.wire], [], 1)
                continue
            view = view[n:]

    def _drain(self):
        while self.open:
            ready, _, _ = select.select([self.wire], [], [], 0.05)
            if not ready:
                continue
            try:
                data = os.read(self.wire, 65536)
            except OSError:
                data = b""
            if not data:
                if self.open:
                    time.sleep(0.05)  # a pseudo-terminal nobody holds open for a moment
                continue
            if self.rewrite:
                data = self.rewrite(data)
            if self.telnet:
                data = self._untelnet(data)
            with self.lock:
                if self.after_zfin is not None:
                    self.after_zfin += data
                if self.sink is not None:
                    self.during += data
                    try:
                        os.write(self.sink, data)
                    except OSError:
                        pass
                else:
                    self.received += data

    def send(self, data):
        if isinstance(data, str):
            data = data.encode("cp437")
        self._write(data.replace(b"\xff", b"\xff\xff") if self.telnet else data)

    def mark(self):
        with self.lock:
            return len(self.received)

    def since(self, mark):
        with self.lock:
            return bytes(self.received[mark:])

    def wait_for(self, text, mark=0, timeout=30):
        """Waits for text (colour sequences aside) after mark; gives the position just after
        it in what was received."""
        deadline = time.monotonic() + timeout
        needle = text.encode("cp437") if isinstance(text, str) else text
        while True:
            with self.lock:
                raw = bytes(self.received[mark:])
            plain, where, last = bytearray(), [], 0
            for m in SGR.finditer(raw):
                plain += raw[last:m.start()]
                where += range(last, m.start())
                last = m.end()
            plain += raw[last:]
            where += range(last, len(raw))
            at = plain.find(needle)
            if at >= 0:
                return mark + where[at + len(needle) - 1] + 1
            assert time.monotonic() < deadline, "no %r after: %r" % (text, self.since(mark)[-400:])
            time.sleep(0.02)

    def receive(self, argv, cwd, timeout=120, killed=False):
        """Runs the receiver on the line until its own end (killed: once its first bytes are
        on the line); gives (exit code, stderr, whether "OO" came after its ZFIN, when it
        ended)."""
        proc = subprocess.Popen(argv, cwd=cwd, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE)
        with self.lock:
            self.sink = proc.stdin.fileno()
        sent = b""
        started = time.monotonic()
        try:
            while True:
                assert time.monotonic() - started < timeout, "the receiver did not end"
                ready, _, _ = select.select([proc.stdout], [], [], 0.1)
                if not ready:
                    continue
                data = os.read(proc.stdout.fileno(), 65536)
                if not data:
                    break
                sent = (sent + data)[-64:]
                with self.lock:
                    if self.after_zfin is None and ZFIN in sent:
                        self.after_zfin = bytearray()
                self.send(data)
                if killed:
                    proc.kill()
                    break
            proc.wait(timeout=timeout)
        finally:
            with self.lock:
                self.sink = None
                oo = self.after_zfin is not None and b"OO" in self.after_zfin
                self.after_zfin = None
            if proc.poll() is None:
                proc.kill()
                proc.wait()
        return proc.returncode, proc.stderr.read(), oo, time.monotonic()

    def close(self):
        self.open = False
        self.thread.join(timeout=2)


class LineDoor:
    """The door headless in a directory of its own with DOOR.SYS, its log on, and its caller
    on a line of the kind given; errors_on_line: its standard error is the caller's
    pseudo-terminal too, as a board's standard I/O may give it."""

    def __init__(self, kind, speed=10, items="LOG", config_tail=("1", "0"), rewrite=None,
                 files=None, errors_on_line=False):
        self.kind = kind
        self.dir = tempfile.mkdtemp(prefix="tv_line_")
        write_lines(self.path("DOOR.SYS"), door_sys())
        write_lines(self.path("DOOR.CFG"), [self.path("DOOR.SYS"), "The Test Board", "Sam",
                                            "Sysop"] + list(config_tail))
        write_lines(self.path("WELCOME"), ["Welcome!"])
        for name, data in (files or {}).items():
            with open(self.path(name), "wb") as f:
                f.write(data)
        self.errors = open(self.path("stderr"), "wb")
        env = door_env(speed)
        stdin = stdout = subprocess.DEVNULL
        fds = ()
        self.keep = []  # the door's ends the test holds open
        listener = None
        if kind in ("device", "stdio"):
            master, slave = os.openpty()
            self.keep.append(slave)
            wire = master
            if kind == "device":
                env["TOLVANES_COM1"] = os.ttyname(slave)
            else:
                env["TOLVANES_COM1"] = "stdio"
                stdin = stdout = slave
        elif kind in ("socket", "telnet"):
            mine, theirs = socket.socketpair()
            self.sockets = (mine, theirs)
            env["TOLVANES_COM1"] = "fd:%d" % theirs.fileno()
            fds = (theirs.fileno(),)
            wire = mine.fileno()
            if kind == "telnet":
                items += " TELNET"
        else:
            listener = socket.socket()
            listener.bind(("127.0.0.1", 0))
            listener.listen(1)
            env["TOLVANES_COM1"] = "tcp:127.0.0.1:%d" % listener.getsockname()[1]
        self.proc = subprocess.Popen([os.path.abspath(BIN), "DOOR.CFG"] + items.split(),
                                     cwd=self.dir, env=env, stdin=stdin, stdout=stdout,
                                     stderr=stdout if errors_on_line else self.errors,
                                     pass_fds=fds,
                                     preexec_fn=_take_terminal if kind == "stdio" else None)
        if kind in ("socket", "telnet"):
            self.sockets[1].close()
        if listener:
            listener.settimeout(20)
            conn, _ = listener.accept()
            listener.close()
            self.sockets = (conn,)
            wire = conn.fileno()
        self.caller = LineCaller(wire, telnet=kind == "telnet", rewrite=rewrite)

    def path(self, name):
        return os.path.join(self.dir, name)

    def to_menu(self):
        self.caller.wait_for(PRESS_ANY_KEY)
        self.caller.send(" ")
        return self.caller.wait_for(MENU_PROMPT)

    def log(self):
        try:
            return open(self.path("TOLVANES.LOG"), "rb").read().decode("latin-1")
        except FileNotFoundError:
            return ""

    def stderr(self):
        self.errors.flush()
        return open(self.path("stderr"), "rb").read().decode("latin-1")

    def hang_up(self):
        """Drops the caller's end of the line."""
        self.caller.close()
        if self.kind in ("device", "stdio"):
            os.close(self.caller.wire)
        else:
            for s in self.sockets:
                s.close()
        self.hung_up = True

    def close(self):
        if self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait()
        if not getattr(self, "hung_up", False):
            self.hang_up()
        for fd in self.keep:
            os.close(fd)
        self.errors.close()
        subprocess.run(["rm", "-rf", self.dir])
