"""The sysop's guide's quick try over telnet, as a sysop copies it: the commands of its block
run word for word against an installation (cmake --install into a staging folder), with the
paths of the door directory and of the prefix, and the port, swapped for the test's own. A
telnet caller gets from the welcome to the main menu and quits; the door writes the sample drop
file back and socat serves the next caller."""

import os
import re
import shutil
import signal
import socket
import subprocess
import tempfile

import pytest

from doorlib import BIN, MENU_PROMPT, PRESS_ANY_KEY, SOURCE
from telnet_caller import connect

BUILD = os.path.dirname(os.path.abspath(BIN))


def quick_try_commands():
    """The commands of the guide's quick try, its indented block, as the sysop types them."""
    guide = open(os.path.join(SOURCE, "docs", "SYSOP.md")).read()
    part = guide.split("**A quick try over telnet with `socat`**", 1)[1]
    block = re.search(r"\n\n((?:    .*\n)+)", part).group(1)
    return "\n".join(line[4:] for line in block.splitlines()) + "\n"


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


@pytest.fixture
def installed():
    """The door installed under a staging prefix; yields the prefix."""
    root = tempfile.mkdtemp(prefix="tv_quick_")
    prefix = os.path.join(root, "prefix")
    r = subprocess.run(["cmake", "--install", BUILD, "--prefix", prefix], capture_output=True,
                       text=True)
    assert r.returncode == 0, r.stdout + r.stderr
    yield root, prefix
    shutil.rmtree(root, ignore_errors=True)


def test_quick_try_as_written(installed):
    if shutil.which("socat") is None:
        pytest.skip("socat is not installed")
    root, prefix = installed
    commands = quick_try_commands()
    assert "/usr/local/share/tolvanes/" in commands and "TCP-LISTEN:4323," in commands
    assert "2323" not in commands
    door_dir = os.path.join(root, "bbs", "tolvanes")
    port = free_port()
    commands = (commands.replace("/bbs/tolvanes", door_dir).replace("/usr/local", prefix)
                .replace("4323", str(port)))
    env = dict(os.environ, PATH=os.path.join(prefix, "bin") + ":" + os.environ["PATH"])
    shell = subprocess.Popen(["bash", "-e", "-c", commands], env=env, cwd=root,
                             start_new_session=True)
    try:
        for visit in range(2):
            caller = connect(port)
            caller.wait_for(PRESS_ANY_KEY, timeout=30)
            assert "Welcome, John!" in caller.text()
            caller.send("x", enter=b"")
            caller.wait_for(MENU_PROMPT, timeout=30)
            caller.send("Q", enter=b"")
            caller.closed.wait(30)
            assert caller.closed.is_set(), caller.text()
            caller.close()
        # Written back twice (numbers in the door's form, blanks around them).
        drop = [v.strip() for v in
                open(os.path.join(door_dir, "DORINFO1.DEF"), "rb").read().split(b"\r\n")]
        assert drop[:11] == [b"The Demo Board", b"SAM", b"SYSOP", b"COM1",
                             b"38400 BAUD,N,8,1", b"0", b"JOHN", b"SMITH", b"PORTLAND, OR",
                             b"1", b"50"], drop
        assert 55 <= int(drop[11]) <= 60, drop
        assert not os.path.exists(os.path.join(door_dir, "DORINUSE.LCK"))
        log = open(os.path.join(door_dir, "node1.log")).read()
        assert log == "", log
    finally:
        os.killpg(shell.pid, signal.SIGTERM)
        shell.wait(10)
