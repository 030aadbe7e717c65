"""TOLVANES.DAT, WELCOME and NEWSLTR that are no regular files (FIFOs, as a careless sysop or an
attacker may leave them): the door never waits on them. A display file that is none is not
found; the database that is none "could not be opened" for reading, downloading and saving,
with and without MULTINODE; the visit goes on, ends in order and leaves no marker. tolvanes-ads
says what is wrong instead of hanging.
"""

import os
import subprocess
import time

import pytest

from doorlib import MENU_PROMPT
from faultlib import RemoteVisit

ADS = os.path.abspath(os.environ.get("ADS_BIN", "tolvanes-ads"))
NOT_OPENED = "Sorry John, the ad database could not be opened."
NOT_FOUND = "File not found - Please report to sysop!"
PRESS_ANY_KEY = "] to continue:"  # the prompt as it comes, colours inside


def wait_received(caller, text, since, timeout=15):
    """Waits until text has come after byte position since; the position just past it."""
    deadline = time.time() + timeout
    while True:
        with caller.lock:
            seen = bytes(caller.received).decode("cp437")
        at = seen.find(text, since)
        if at >= 0:
            return at + len(text)
        if time.time() > deadline:
            raise AssertionError("caller did not get %r; it got:\n%r" % (text, seen[since:]))
        time.sleep(0.05)


@pytest.mark.parametrize("items", ["", " MULTINODE"], ids=["one-at-a-time", "multinode"])
def test_fifos_are_never_waited_for(items):
    v = RemoteVisit("DOORSYS")
    try:
        for name in ("TOLVANES.DAT", "WELCOME", "NEWSLTR"):
            os.mkfifo(v.door.path(name))
        v.items += items
        v.start()
        c = v.caller
        at = wait_received(c, NOT_FOUND, 0)  # the welcome
        at = wait_received(c, PRESS_ANY_KEY, at)
        c.send(" ")
        at = wait_received(c, MENU_PROMPT, at)
        for key in ("R", "D"):
            c.send(key)
            at = wait_received(c, NOT_OPENED, at)
            at = wait_received(c, MENU_PROMPT, at)
        c.send("E")
        at = wait_received(c, " 1.>:", at)
        c.line("FOR SALE: TENT")
        at = wait_received(c, " 2.>:", at)
        c.line("")
        at = wait_received(c, "Which Option [L,R,S,A]==>", at)
        c.send("S")
        at = wait_received(c, NOT_OPENED, at)
        at = wait_received(c, "Your ad was not saved; it is still in the editor.", at)
        at = wait_received(c, "Which Option [L,R,S,A]==>", at)
        c.send("A")
        at = wait_received(c, "(Y/N)?", at)
        c.send("Y")
        at = wait_received(c, MENU_PROMPT, at)
        c.send("N")
        at = wait_received(c, NOT_FOUND, at)
        at = wait_received(c, PRESS_ANY_KEY, at)
        c.send(" ")
        at = wait_received(c, MENU_PROMPT, at)
        c.send("Q")
        assert v.door.result().rc == 0
        assert not os.path.exists(v.door.path("DORINUSE.LCK"))
        for name in ("TOLVANES.DAT", "WELCOME", "NEWSLTR"):
            assert not os.path.isfile(v.door.path(name))
    finally:
        v.close()


@pytest.mark.parametrize("command", [["list"], ["-n", "delete", "1"], ["delete", "1"]])
def test_tolvanes_ads_on_a_fifo_says_so(tmp_path, command):
    os.mkfifo(str(tmp_path / "TOLVANES.DAT"))
    run = subprocess.run([ADS, "-d", str(tmp_path)] + command, capture_output=True, text=True,
                         timeout=20)
    assert run.returncode == 1
    assert run.stdout == ""
    assert run.stderr == "tolvanes-ads: %s/TOLVANES.DAT: not a regular file\n" % tmp_path
