"""Shared pieces of the fault tests: a door run under measured_run.py (exit code, CPU time, end
time, terminal settings), a remote visit over a pseudo-terminal with a drop file, a count of
the writes that land on a file (inotify), and the device settings the door set and put back
(read from an strace of its ioctl calls).
"""

import ctypes
import os
import select
import re
import shlex
import struct
import sys
import time

from doorlib import Door, PRESS_ANY_KEY, MENU_PROMPT, binary_for
from dropfile_samples import callinfo, door_sys, dorinfo, pcboard12, pcboard14
from remote_caller import Caller

HERE = os.path.dirname(os.path.abspath(__file__))
PYTHON = "/usr/bin/python3"
FAKETIME_LIB = "/usr/$LIB/faketime/libfaketime.so.1"

# kind: (drop file name, contents, extra command-line items)
DROP_FILES = {
    "DOORSYS": ("DOOR.SYS", door_sys(), ""),
    "PCB14": ("PCBOARD.SYS", pcboard14(), ""),
    "PCB121": ("PCBOARD.SYS", pcboard12(), " PCB121"),
    "WILDCAT": ("CALLINFO.BBS", callinfo(), ""),
    "RBBS": ("DORINFO1.DEF", dorinfo(), ""),
}


class Result:
    def __init__(self, line):
        rc, cpu, ended, tty = line.split()
        self.rc, self.cpu, self.ended, self.tty = int(rc), float(cpu), float(ended), tty


class MeasuredDoor(Door):
    """A Door whose run is recorded by measured_run.py; optionally traced by strace."""

    def start(self, args="DOOR.CFG LOCAL", trace=False, env=None):
        self.out = os.path.join(self.dir, ".run")
        os.mkdir(self.out)
        uid = (env or {}).get("TV_RUN_AS_UID")
        door = shlex.quote(binary_for(int(uid) if uid else None)) + " " + args + " --sysop-console"
        if self.speed and self.speed != 1:
            # faketime's library preloaded straight away (the faketime command would fork, and
            # signals are sent to the door itself).
            door = "env LD_PRELOAD=%s FAKETIME=%s %s" % (
                shlex.quote(FAKETIME_LIB), shlex.quote("+0 x%d" % self.speed), door)
        if trace:
            self.trace_file = os.path.join(self.out, "strace")
            door = ("strace -f -qq -v -X raw -e signal=none --seccomp-bpf -e trace=openat,ioctl "
                    "-o %s %s" % (shlex.quote(self.trace_file), door))
        setenv = " ".join("%s=%s" % (k, shlex.quote(v)) for k, v in (env or {}).items())
        script = "cd %s && %s %s %s %s %s; sleep 3600" % (
            shlex.quote(self.dir), "env " + setenv if setenv else "", PYTHON,
            shlex.quote(os.path.join(HERE, "measured_run.py")), shlex.quote(self.out), door)
        self.tmux("new-session", "-d", "-s", "door", "-x", "80", "-y", "26",
                  "env TERM=xterm sh -c " + shlex.quote(script))
        self.started = True

    def pid(self, timeout=10):
        path = os.path.join(self.out, "pid")
        deadline = time.time() + timeout
        while not os.path.exists(path):
            if time.time() > deadline:
                raise AssertionError("door did not start; screen:\n" + self.text())
            time.sleep(0.02)
        return int(open(path).read())

    def result(self, timeout=30):
        path = os.path.join(self.out, "result")
        deadline = time.time() + timeout
        while not os.path.exists(path):
            if time.time() > deadline:
                raise AssertionError("door did not end; screen:\n" + self.text())
            time.sleep(0.02)
        return Result(open(path).read())

    def running(self):
        return not os.path.exists(os.path.join(self.out, "result"))


class RemoteVisit:
    """A remote caller on a pseudo-terminal, handed over with a drop file of the given kind."""

    def __init__(self, kind="DOORSYS", files=None, speed=10):
        self.kind = kind
        self.drop_name, contents, self.items = DROP_FILES[kind]
        self.caller = HoldingCaller()
        self.door = MeasuredDoor(config=None, files=files, speed=speed)
        self.door.put(self.drop_name, contents)
        self.original = open(self.door.path(self.drop_name), "rb").read()
        self.door.put("DOOR.CFG", [self.door.path(self.drop_name), "The Test Board", "Sam",
                                   "Sysop", "1", "0"])
        self.writes = WriteWatch(self.door.dir)

    def start(self, trace=False):
        self.door.start("DOOR.CFG" + self.items, trace=trace,
                        env={"TOLVANES_COM1": self.caller.device})

    def to_main_menu(self):
        self.caller.wait_for(PRESS_ANY_KEY)
        self.caller.send(" ")
        self.caller.wait_for(MENU_PROMPT)
        self.door.wait_for(MENU_PROMPT)

    def drop_file(self):
        return open(self.door.path(self.drop_name), "rb").read()

    def close(self):
        self.caller.close()
        self.writes.close()
        self.door.close()


# --- writes that land on a file, counted with inotify ---
_libc = ctypes.CDLL(None, use_errno=True)
IN_CLOSE_WRITE, IN_MOVED_TO, IN_NONBLOCK = 0x8, 0x80, 0o4000


class WriteWatch:
    """Counts, per file name in a directory, the writes that complete: a file written and
    closed in place, or a new file renamed over it."""

    def __init__(self, directory):
        self.fd = _libc.inotify_init1(IN_NONBLOCK)
        assert self.fd >= 0, "inotify_init1 failed"
        wd = _libc.inotify_add_watch(self.fd, directory.encode(), IN_CLOSE_WRITE | IN_MOVED_TO)
        assert wd >= 0, "inotify_add_watch failed"
        self.counts = {}

    def _read(self):
        while True:
            try:
                data = os.read(self.fd, 65536)
            except BlockingIOError:
                return
            at = 0
            while at < len(data):
                _, _, _, length = struct.unpack_from("iIII", data, at)
                name = data[at + 16:at + 16 + length].rstrip(b"\0").decode("latin-1")
                self.counts[name] = self.counts.get(name, 0) + 1
                at += 16 + length

    def count(self, name):
        self._read()
        return self.counts.get(name, 0)

    def close(self):
        if self.fd >= 0:
            os.close(self.fd)
            self.fd = -1


# --- device settings, from strace -v -X raw ---
_OPEN = re.compile(r'^\d+\s+openat\([^,]+, "([^"]+)", [^)]*\) = (\d+)')
_IOCTL = re.compile(r'^\d+\s+ioctl\((\d+), (0x[0-9a-f]+), (\{.*\})\) = (-?\d+)')
# TCGETS and TCGETS2; TCSETS, TCSETSW, TCSETSF and their termios2 forms.
GETS = {0x5401, 0x802C542A}
SETS = {0x5402, 0x5403, 0x5404, 0x402C542B, 0x402C542C, 0x402C542D}
HUPCL = 0o2000


def _termios_fields(text):
    """The four flag words (ORed, HUPCL left out of c_cflag) and the control characters."""
    fields = {}
    for name in ("c_iflag", "c_oflag", "c_cflag", "c_lflag", "c_ispeed", "c_ospeed"):
        m = re.search(name + r"=([0-9a-fx|]+)", text)
        fields[name] = 0
        for part in (m.group(1).split("|") if m else []):
            fields[name] |= int(part, 0)
    fields["c_cflag"] &= ~HUPCL
    m = re.search(r"c_cc=\[(.*?)\](?=, c_|\})", text)
    fields["c_cc"] = m.group(1) if m else ""
    return fields


def device_settings(trace_file, device):
    """The settings the door found on the device (its first TCGETS) and the last ones it set
    there (TCSETS*), HUPCL left out (closing never hangs up a caller)."""
    fds, found, last = set(), None, None
    with open(trace_file) as f:
        for line in f:
            m = _OPEN.match(line)
            if m and m.group(1) == device:
                fds.add(m.group(2))
                continue
            m = _IOCTL.match(line)
            if not m or m.group(1) not in fds:
                continue
            request = int(m.group(2), 16)
            if request in GETS and found is None and m.group(4) == "0":
                found = _termios_fields(m.group(3))
            elif request in SETS:
                last = _termios_fields(m.group(3))
    return found, last


class HoldingCaller(Caller):
    """A caller whose terminal can stop reading (hold = True), so that the line stalls."""
