"""Termination signals during a remote visit, as the system or the sysop sends them: SIGTERM,
SIGHUP and SIGINT at a prompt end the visit in order through the close-down (the caller sees
the good-bye, the marker goes, the drop file is written back once, the serial device and the
local terminal get their settings back); more signals during the close-down change nothing;
the sysop's terminal going away ends the visit the same way.
"""

import os
import signal
import termios
import time

import pytest

from faultlib import MeasuredDoor, RemoteVisit

GOOD_BYE = b"Closing Door . . . \x1b[1;31;40mClick!"


# The door's clock at twice its speed: faketime speeds the hard stop's alarm too, and on a busy
# machine the close-down must not run into it.
@pytest.fixture
def visit():
    v = RemoteVisit("DOORSYS", speed=2)
    yield v
    v.close()


def check_orderly_end(v, device_before):
    result = v.door.result()
    assert result.rc == 0
    assert result.tty == "same", "local terminal not put back"
    assert not os.path.exists(v.door.path("DORINUSE.LCK"))
    assert v.writes.count("DOOR.SYS") == 1
    assert v.drop_file() != v.original
    assert termios.tcgetattr(v.caller.slave) == device_before, "serial device not put back"
    received = bytes(v.caller.received)
    assert received.count(b"Closing Door") == 1
    assert received.count(b"Returning you to The Test Board") == 1
    return result


@pytest.mark.parametrize("sig", ["SIGTERM", "SIGHUP", "SIGINT"])
def test_signal_at_a_prompt_ends_the_visit_in_order(visit, sig):
    v = visit
    device_before = termios.tcgetattr(v.caller.slave)
    v.start()
    v.to_main_menu()
    sent = time.monotonic()
    os.kill(v.door.pid(), getattr(signal, sig))
    v.door.wait_for("Door stopped by %s..." % sig, timeout=5)
    noticed = time.monotonic() - sent
    v.caller.wait_for("Please wait")
    result = check_orderly_end(v, device_before)
    print("%s: noticed %.3f s, ended %.3f s after the signal, CPU %.3f s"
          % (sig, noticed, result.ended - sent, result.cpu))
    assert noticed < 1.0
    assert result.cpu < 0.5


def test_more_signals_during_the_close_down_do_not_run_it_again(visit):
    v = visit  # at twice the speed the closing dots last long enough to be interrupted
    device_before = termios.tcgetattr(v.caller.slave)
    v.start()
    v.to_main_menu()
    pid = v.door.pid()
    os.kill(pid, signal.SIGTERM)
    v.caller.wait_for("Closing Door")
    for sig in (signal.SIGINT, signal.SIGHUP, signal.SIGTERM):
        os.kill(pid, sig)
        time.sleep(0.05)
    check_orderly_end(v, device_before)
    assert v.door.text().count("Door stopped by") == 1
    assert "Door stopped by SIGTERM..." in v.door.text()
    assert bytes(v.caller.received).count(b"Click!") == 1


def test_sysop_terminal_going_away_ends_the_visit_in_order(visit):
    v = visit
    device_before = termios.tcgetattr(v.caller.slave)
    v.start()
    v.to_main_menu()
    v.door.tmux("kill-server", check=False)  # the terminal hangs up: SIGHUP, then no terminal
    v.caller.wait_for("Please wait")
    result = v.door.result()
    assert result.rc == 0
    assert not os.path.exists(v.door.path("DORINUSE.LCK"))
    assert v.writes.count("DOOR.SYS") == 1
    assert termios.tcgetattr(v.caller.slave) == device_before
    assert result.cpu < 0.5


@pytest.mark.parametrize("shell_runs", [2, 600], ids=["shell ends", "shell never ends"])
def test_signal_while_the_sysop_shell_runs(visit, shell_runs):
    """SIGTERM while the sysop's shell (F5) runs: the door waits for it and then ends in order;
    a shell that does not end within ten seconds is left, and the door stops hard: marker gone,
    serial device and terminal put back, drop file not written."""
    v = visit
    v.door.speed = 1  # the hard stop's ten seconds are real ones
    shell = v.door.path("SHELL.SH")
    with open(shell, "w") as f:
        f.write("#!/bin/sh\necho SYSOP SHELL\nsleep %d\n" % shell_runs)
    os.chmod(shell, 0o755)
    device_before = termios.tcgetattr(v.caller.slave)
    v.door.start("DOOR.CFG", env={"TOLVANES_COM1": v.caller.device, "SHELL": shell})
    v.to_main_menu()
    v.door.key("F5")
    v.door.wait_for("SYSOP SHELL")
    sent = time.monotonic()
    os.kill(v.door.pid(), signal.SIGTERM)
    result = v.door.result(timeout=30)
    assert result.rc == 0
    assert result.tty == "same"
    assert not os.path.exists(v.door.path("DORINUSE.LCK"))
    assert termios.tcgetattr(v.caller.slave) == device_before
    if shell_runs < 10:
        assert b"Thank you for waiting!" in bytes(v.caller.received)
        assert bytes(v.caller.received).count(b"Closing Door") == 1
        assert v.writes.count("DOOR.SYS") == 1
    else:
        assert 9.5 < result.ended - sent < 12
        assert v.writes.count("DOOR.SYS") == 0
        assert v.drop_file() == v.original


def test_signal_in_local_mode_ends_in_order():
    door = MeasuredDoor(speed=2)
    try:
        door.start()
        door.login()
        os.kill(door.pid(), signal.SIGTERM)
        door.wait_for("Door stopped by SIGTERM...")
        door.wait_for("Please wait")
        result = door.result()
        assert result.rc == 0 and result.tty == "same"
        assert not os.path.exists(door.path("DORINUSE.LCK"))
    finally:
        door.close()
