"""Start-ups that cannot serve the caller, as a sysop sees them from a headless door: a drop file
that is missing, too short or damaged, and a serial port that cannot be set up. Each ends the
door with one line on stderr and exit code 1, leaves the drop file as it was and sends the
caller nothing.
"""

import os
import subprocess
import tempfile

import pytest

from dropfile_samples import callinfo, door_sys, pcboard14
from remote_caller import Caller

BIN = os.path.abspath(os.environ.get("TOLVANES_BIN", "tolvanes"))


def crlf(lines):
    return b"".join(line.encode("latin-1") + b"\r\n" for line in lines)


def with_line(lines, number, value):
    lines = list(lines)
    lines[number - 1] = value
    return lines


# (drop file name, contents or None for missing, command-line items, message on stderr)
CASES = {
    "missing": ("DOOR.SYS", None, "", "Could not find ( {path} )!"),
    "short DOOR.SYS": ("DOOR.SYS", crlf(door_sys()[:20]), "",
                       "Drop file ( {path} ) is damaged: it ends before line 31!"),
    "number that is none": ("DOOR.SYS", crlf(with_line(door_sys(), 16, "MANY")), "",
                            "Drop file ( {path} ) is damaged: line 16 is not a number!"),
    "short PCBOARD.SYS": ("PCBOARD.SYS", pcboard14()[:100], "",
                          "Drop file ( {path} ) is damaged: it holds 100 bytes, fewer than 128!"),
    "unknown speed code": ("CALLINFO.BBS", crlf(with_line(callinfo(), 2, "8")), "",
                           "Error -2 opening comm port"),
    "speed the driver refuses": ("DOOR.SYS", crlf(with_line(door_sys(), 2, "31337")), "",
                                 "Error -2 opening comm port"),
    "refused port override": ("DOOR.SYS", crlf(door_sys()), " IRQ=99 ADDR=&H2E8",
                              "Not able to set new IRQ and Address"),
}


BOARDS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "fixtures", "boards",
                      "synchronet")


def board(name):
    with open(os.path.join(BOARDS, name), "rb") as f:
        return f.read()


def board_lines(name, count=None, line=None, value=None):
    """A board's file cut to its first `count` lines, or with line `line` replaced."""
    lines = board(name).split(b"\n")[:-1]
    if count is not None:
        lines = lines[:count]
    if line is not None:
        lines[line - 1] = value
    return b"".join(l + b"\n" for l in lines)


# The new kinds from the boards' own files, damaged: (name, contents, message, files beside it)
DAMAGED = {
    "short CHAIN.TXT": ("CHAIN.TXT", board_lines("CHAIN.TXT", 29), "it ends before line 30"),
    "CHAIN.TXT security no number": ("CHAIN.TXT", board_lines("CHAIN.TXT", line=11, value=b"HI"),
                                     "line 11 is not a number"),
    "short DOORFILE.SR": ("DOORFILE.SR", board_lines("DOORFILE.SR", 7), "it ends before line 8"),
    "DOORFILE.SR minutes no number": ("DOORFILE.SR",
                                      board_lines("DOORFILE.SR", line=7, value=b"lots"),
                                      "line 7 is not a number"),
    "short SFDOORS.DAT": ("SFDOORS.DAT", board_lines("SFDOORS.DAT", 31), "it ends before line 32"),
    "SFDOORS.DAT rate no number": ("SFDOORS.DAT",
                                   board_lines("SFDOORS.DAT", line=5, value=b"FAST"),
                                   "line 5 is not a number"),
    "short TRIBBS.SYS": ("TRIBBS.SYS", board_lines("TRIBBS.SYS", 18), "it ends before line 19"),
    "TRIBBS.SYS node no number": ("TRIBBS.SYS", board_lines("TRIBBS.SYS", line=11, value=b"one"),
                                  "line 11 is not a number"),
    "short EXITINFO.BBS": ("EXITINFO.BBS", board("EXITINFO.BBS")[:902],
                           "it holds 902 bytes, not 903", {"DORINFO1.DEF": board("DORINFO1.DEF")}),
    "long EXITINFO.BBS": ("EXITINFO.BBS", board("EXITINFO.BBS") + b"\0" * 97,
                          "it holds 1000 bytes, not 903", {"DORINFO1.DEF": board("DORINFO1.DEF")}),
}
for _case, (_name, _contents, _reason, *_beside) in DAMAGED.items():
    CASES[_case] = (_name, _contents, "", "Drop file ( {path} ) is damaged: %s!" % _reason,
                    *_beside)
# EXITINFO.BBS whole, the DORINFO1.DEF beside it missing or damaged: the message names that one.
CASES["EXITINFO.BBS without DORINFO1.DEF"] = (
    "EXITINFO.BBS", board("EXITINFO.BBS"), "", "Could not find ( {dir}/DORINFO1.DEF )!", {})
CASES["EXITINFO.BBS beside a short DORINFO1.DEF"] = (
    "EXITINFO.BBS", board("EXITINFO.BBS"), "",
    "Drop file ( {dir}/DORINFO1.DEF ) is damaged: it ends before line 12!",
    {"DORINFO1.DEF": board_lines("DORINFO1.DEF", 11)})


@pytest.mark.parametrize("case", list(CASES))
def test_start_up_failure_ends_in_order(case):
    name, contents, items, message, *beside = CASES[case]
    beside = beside[0] if beside else {}
    caller = Caller()
    with tempfile.TemporaryDirectory(prefix="tv_dropfail_") as work:
        for other, data in beside.items():
            with open(os.path.join(work, other), "wb") as f:
                f.write(data)
        path = os.path.join(work, name)
        if contents is not None:
            with open(path, "wb") as f:
                f.write(contents)
        with open(os.path.join(work, "DOOR.CFG"), "wb") as f:
            f.write(crlf([path, "The Test Board", "Sam", "Sysop", "1", "0"]))
        env = dict(os.environ, TOLVANES_COM1=caller.device)
        run = subprocess.run([BIN] + ("DOOR.CFG" + items).split(), cwd=work, env=env,
                             stdin=subprocess.DEVNULL, capture_output=True, timeout=30)
        assert run.returncode == 1
        assert message.format(path=path, dir=work) in run.stderr.decode("latin-1").splitlines()
        if contents is not None:
            assert open(path, "rb").read() == contents
        for other, data in beside.items():
            assert open(os.path.join(work, other), "rb").read() == data
        assert not os.path.exists(os.path.join(work, "DORINUSE.LCK"))
    caller.close()
    assert bytes(caller.received) == b""


@pytest.mark.parametrize("fifo", ["drop file", "configuration file"])
def test_a_fifo_at_start_up_is_not_waited_for(fifo):
    caller = Caller()
    with tempfile.TemporaryDirectory(prefix="tv_dropfifo_") as work:
        path = os.path.join(work, "DOOR.SYS")
        config = os.path.join(work, "DOOR.CFG")
        if fifo == "drop file":
            os.mkfifo(path)
            with open(config, "wb") as f:
                f.write(crlf([path, "The Test Board", "Sam", "Sysop", "1", "0"]))
            message = "Could not read ( {} )!".format(path)
        else:
            os.mkfifo(config)
            message = "Configuration file ( DOOR.CFG ) cannot be read!"
        env = dict(os.environ, TOLVANES_COM1=caller.device)
        run = subprocess.run([BIN, "DOOR.CFG"], cwd=work, env=env, stdin=subprocess.DEVNULL,
                             capture_output=True, timeout=30)
        assert run.returncode == 1
        assert message in run.stderr.decode("latin-1").splitlines()
        assert not os.path.exists(os.path.join(work, "DORINUSE.LCK"))
    caller.close()
    assert bytes(caller.received) == b""
