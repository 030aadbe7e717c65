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
    "unknown speed code": ("CALLINFO.BBS", crlf(with_line(callinfo(), 2, "6")), "",
                           "Error -2 opening comm port"),
    "speed the driver refuses": ("DOOR.SYS", crlf(with_line(door_sys(), 2, "31337")), "",
                                 "Error -2 opening comm port"),
    "refused port override": ("DOOR.SYS", crlf(door_sys()), " IRQ=99 ADDR=&H2E8",
                              "Not able to set new IRQ and Address"),
}


@pytest.mark.parametrize("case", list(CASES))
def test_start_up_failure_ends_in_order(case):
    name, contents, items, message = CASES[case]
    caller = Caller()
    with tempfile.TemporaryDirectory(prefix="tv_dropfail_") as work:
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
        assert message.format(path=path) in run.stderr.decode("latin-1").splitlines()
        if contents is not None:
            assert open(path, "rb").read() == contents
        assert not os.path.exists(os.path.join(work, "DORINUSE.LCK"))
    caller.close()
    assert bytes(caller.received) == b""
