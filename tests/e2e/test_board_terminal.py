"""A board's caller on the door's terminal. Each drop file the boards wrote (tests/fixtures/boards)
is handed to the door with a pseudo-terminal as its standard input, output and error, standing
for the board's caller, once with TOLVANES_COM1=stdio (the set-up as documented) and once with it
forgotten, where COM1 is /dev/ttyS0 (here a second pseudo-terminal mounted over it in a mount
namespace of the door's own). The caller presses F5 and types a shell command: no shell runs and
no sysop's status line reaches them, whatever the door makes of the file. --sysop-console gives
the sysop's keys back."""

import glob
import os
import re
import signal
import subprocess
import tempfile
import time

import pytest

from doorlib import BIN, PRESS_ANY_KEY
from remote_caller import Caller

HERE = os.path.dirname(os.path.abspath(__file__))
BOARDS = os.path.join(HERE, "..", "fixtures", "boards")
FILES = sorted(os.path.relpath(p, BOARDS) for p in glob.glob(os.path.join(BOARDS, "*", "*"))
               if not p.endswith(".md"))
SGR = re.compile(r"\x1b\[[0-9;?]*[A-Za-z]")
STATUS_LINE = re.compile(r"\((Local|\d+)\) \S")  # row 24: "(Local) Mary Jones", "(38400) ..."
F5 = b"\x1b[15~"
SHELL_PROOF = "SHELL%dRAN" % (6 * 7)
COMMAND = b"echo SHELL$((6*7))RAN\r"


def drop_name(relative):
    """The name the board gives the file: without the fixture's own suffix."""
    name = os.path.basename(relative)
    for suffix in (".dos", ".stdio", ".type3-52line"):
        if name.endswith(suffix):
            name = name[:-len(suffix)]
    return name


def can_mount_over_ttys0():
    if not os.path.exists("/dev/ttyS0") or os.getuid() != 0:
        return False
    return subprocess.run(["unshare", "-m", "mount", "--bind", "/dev/null", "/dev/ttyS0"],
                          capture_output=True).returncode == 0


class TerminalRun:
    """The door started on a caller's pseudo-terminal with one board's drop file."""

    def __init__(self, relative, line, extra=()):
        self.work = tempfile.mkdtemp(prefix="tv_term_")
        name = drop_name(relative)
        self.drop = os.path.join(self.work, name)
        with open(os.path.join(BOARDS, relative), "rb") as src, open(self.drop, "wb") as dst:
            dst.write(src.read())
        if name.upper() == "EXITINFO.BBS":  # read beside the DORINFO1.DEF of its board
            with open(os.path.join(BOARDS, os.path.dirname(relative), "DORINFO1.DEF"), "rb") as s:
                open(os.path.join(self.work, "DORINFO1.DEF"), "wb").write(s.read())
        with open(os.path.join(self.work, "WELCOME"), "wb") as f:
            f.write(b"Welcome, @USER@!\r\n")
        self.caller = Caller()
        self.modem = None
        env = {k: v for k, v in os.environ.items() if not k.startswith("TOLVANES_COM")}
        argv = [os.path.abspath(BIN), "-D", self.drop] + list(extra)
        if line == "set":
            env["TOLVANES_COM1"] = "stdio"
        elif line == "forgotten":
            self.modem = Caller()  # what stands at /dev/ttyS0
            argv = ["unshare", "-m", "sh", "-c", 'mount --bind "$0" /dev/ttyS0 && exec "$@"',
                    self.modem.device] + argv
        self.proc = subprocess.Popen(argv, cwd=self.work, env=env, stdin=self.caller.slave,
                                     stdout=self.caller.slave, stderr=self.caller.slave,
                                     start_new_session=True)

    def seen(self):
        with self.caller.lock:
            return SGR.sub("", bytes(self.caller.received).decode("cp437"))

    def settle(self, quiet=0.6, limit=8):
        """Waits until the caller's line has been quiet a while or the door has ended."""
        deadline = time.monotonic() + limit
        last, since = None, time.monotonic()
        while time.monotonic() < deadline and self.proc.poll() is None:
            now = self.seen()
            if now != last:
                last, since = now, time.monotonic()
            elif time.monotonic() - since >= quiet:
                break
            time.sleep(0.05)

    def try_the_shell(self):
        self.caller.send_bytes(F5)
        time.sleep(0.3)
        self.caller.send_bytes(COMMAND)
        self.settle()

    def close(self):
        if self.proc.poll() is None:
            os.killpg(self.proc.pid, signal.SIGKILL)
            self.proc.wait()
        self.caller.close()
        if self.modem:
            self.modem.close()
        subprocess.run(["rm", "-rf", self.work])


@pytest.mark.parametrize("line", ["set", "forgotten"])
@pytest.mark.parametrize("relative", FILES)
def test_a_caller_on_the_doors_terminal_gets_no_shell_and_no_sysop_screen(relative, line):
    if line == "forgotten" and not can_mount_over_ttys0():
        pytest.skip("needs root and a /dev/ttyS0 to mount a pseudo-terminal over")
    run = TerminalRun(relative, line)
    try:
        run.settle()
        run.try_the_shell()
        seen = run.seen()
        assert SHELL_PROOF not in seen, seen
        assert not STATUS_LINE.search(seen), seen
        if line == "set" or relative == "synchronet/DOOR32.SYS.stdio":
            assert PRESS_ANY_KEY in seen, seen  # the caller's own visit, on their line
        elif run.modem and run.proc.poll() is None and "COM1" in seen:
            # The line the door took is named, and the visit went there.
            assert "COM1 is /dev/ttyS0 (TOLVANES_COM1 is not set)" in seen, seen
            run.modem.wait_for(PRESS_ANY_KEY)
    finally:
        run.close()


def test_with_sysop_console_the_sysops_keys_and_status_line_come_back():
    # The same local visit (WWIV's DOOR32.SYS with its socket's handle not open) with the option:
    # the status line is drawn and F5 runs the shell.
    run = TerminalRun("wwiv/door32.sys", "unset", ["--sysop-console"])
    try:
        run.settle()
        assert STATUS_LINE.search(run.seen()), run.seen()
        run.try_the_shell()
        assert SHELL_PROOF in run.seen(), run.seen()
    finally:
        run.close()
