"""The lines a door that goes on starting says on standard error, for a sysop who may have got
something wrong: a headless door on a line no TOLVANES_COM<n> names says which device it opened
and that it waits there; a terminal smaller than 80 x 25 is named before the local screen
starts. A door whose line and terminal are as they should be says nothing."""

import os
import signal
import subprocess
import termios
import time

import pytest

from doorlib import BIN, Door, write_lines
from remote_caller import Caller

NAME_PROMPT = "Please enter your full complete name?"
UNNAMED = ("COM1 is /dev/ttyS0 (TOLVANES_COM1 is not set): the door opened it and waits for a "
           "caller there.\n")


def dorinfo(directory):
    """A DORINFO1.DEF on COM1 and a configuration file naming it; returns the file's name."""
    write_lines(os.path.join(directory, "DORINFO1.DEF"),
                ["The Test Board", "SAM", "SYSOP", "COM1", "38400 BAUD,N,8,1", "0", "JOHN",
                 "SMITH", "PORTLAND, OR", "1", "50", "60"])
    write_lines(os.path.join(directory, "NODE1.CFG"),
                [os.path.join(directory, "DORINFO1.DEF"), "The Test Board", "Sam", "Sysop", "1",
                 "0"])
    return "NODE1.CFG"


def ttys0_opens():
    try:
        fd = os.open("/dev/ttyS0", os.O_RDWR | os.O_NOCTTY | os.O_NONBLOCK)
    except OSError:
        return False
    try:
        termios.tcgetattr(fd)
        return True
    except termios.error:
        return False
    finally:
        os.close(fd)


def headless(directory, env):
    """The door started headless (standard input /dev/null) as a board would."""
    return subprocess.Popen([BIN, dorinfo(directory)], cwd=directory, env=env,
                            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                            stderr=subprocess.PIPE)


def stderr_until(door, text, timeout=15):
    """Standard error up to a line holding text, or all of it after the timeout."""
    got = b""
    os.set_blocking(door.stderr.fileno(), False)
    deadline = time.time() + timeout
    while text.encode() not in got and time.time() < deadline:
        chunk = door.stderr.read()
        got += chunk or b""
        time.sleep(0.05)
    return got.decode()


def stop(door):
    door.send_signal(signal.SIGTERM)
    door.wait(15)


def test_headless_door_on_an_unnamed_line_says_where_it_waits(tmp_path):
    if not ttys0_opens():
        pytest.skip("/dev/ttyS0 cannot be opened here")
    directory = str(tmp_path)
    env = {k: v for k, v in os.environ.items() if not k.startswith("TOLVANES_COM")}
    door = headless(directory, env)
    try:
        assert stderr_until(door, "waits for a caller") == UNNAMED
        assert door.poll() is None  # it goes on, waiting for the caller
    finally:
        stop(door)


def test_headless_door_on_a_named_line_says_nothing(tmp_path):
    directory = str(tmp_path)
    caller = Caller()
    door = headless(directory, dict(os.environ, TOLVANES_COM1=caller.device))
    try:
        caller.wait_for("Press [ANY KEY] to continue:")
        time.sleep(0.5)
        assert stderr_until(door, "\n", timeout=0.5) == ""
    finally:
        stop(door)
        caller.close()


@pytest.mark.parametrize("columns,rows,notice", [
    (70, 20, "The terminal is 70 x 20, smaller than the door's 80 x 25: the status rows and "
             "the ends of lines will not show.\n"),
    (80, 24, "The terminal is 80 x 24, smaller than the door's 80 x 25: the status rows and "
             "the ends of lines will not show.\n"),
    (80, 25, ""),
])
def test_a_terminal_smaller_than_the_screen_is_named_and_the_door_goes_on(columns, rows, notice):
    with Door() as door:
        door.start(size=(columns, rows))
        door.wait_for(NAME_PROMPT[:columns - 10])
        assert open(door.path("stderr")).read() == notice
        assert door.running()
