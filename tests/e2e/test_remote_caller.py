"""A remote caller handed over by a BBS with each of the five drop files: the door runs in tmux
as the sysop's local screen, the caller sits on a pseudo-terminal standing in for the serial
line and reads the door through a terminal emulator. The caller sees the welcome and the main
menu, saves an ad and quits, or hangs up; the drop file comes back in its own format.
"""

import math
import os
import struct
import time

import pytest

from doorlib import Door, MENU_PROMPT, PRESS_ANY_KEY
from dropfile_samples import callinfo, door_sys, dorinfo, pcboard12, pcboard14
from remote_caller import Caller

AD_LINE = "FOR SALE: RED BICYCLE, HARDLY USED"

# kind: (drop file name, contents, extra command-line items, first name the door greets)
KINDS = {
    "DOORSYS": ("DOOR.SYS", door_sys(), "", "John"),
    "PCB14": ("PCBOARD.SYS", pcboard14(), "", "John"),
    "PCB121": ("PCBOARD.SYS", pcboard12(), " PCB121", "Mary"),
    "WILDCAT": ("CALLINFO.BBS", callinfo(), "", "Mary"),
    "RBBS": ("DORINFO1.DEF", dorinfo(), "", "Jane"),
}


def read_lines(path):
    with open(path, "rb") as f:
        data = f.read()
    assert data.endswith(b"\r\n")
    return data[:-2].decode("latin-1").split("\r\n")


class Visit:
    """One door run for a remote caller with the given drop file."""

    def __init__(self, kind):
        self.kind = kind
        self.drop_name, contents, self.items, self.first_name = KINDS[kind]
        self.full_name = {"John": "JOHN SMITH", "Mary": "MARY JONES", "Jane": "JANE DOE"}[
            self.first_name]
        self.caller = Caller()
        self.door = Door(config=None, files={
            "WELCOME": ["Welcome, plain-text caller!"],
            "WELCOMEG": ["@X0EWelcome to the colour board, @FIRST@!"],
        })
        self.door.put(self.drop_name, contents)
        self.original = open(self.door.path(self.drop_name), "rb").read()
        self.door.put("DOOR.CFG", [self.door.path(self.drop_name), "The Test Board", "Sam",
                                   "Sysop", "1", "0"])

    def start(self):
        os.environ["TOLVANES_COM1"] = self.caller.device
        self.started = time.monotonic()
        self.door.start("DOOR.CFG" + self.items)

    def minutes_left(self):
        """The minutes the caller may have left now: 60 less the door's minutes so far (its
        clock runs faster than ours), rounded either way."""
        used = (time.monotonic() - self.started) * self.door.speed / 60
        return range(max(0, 59 - math.ceil(used)), 61)

    def to_main_menu(self):
        self.caller.wait_for(PRESS_ANY_KEY)
        self.caller.send(" ")
        return self.caller.wait_for(MENU_PROMPT)

    def drop_file(self):
        return open(self.door.path(self.drop_name), "rb").read()

    def close(self):
        self.caller.close()
        self.door.close()


@pytest.fixture
def visit(request):
    v = Visit(request.param)
    yield v
    v.close()


def check_written_back(v, after_carrier_loss):
    """The drop file is back in its own format, with the values the door changed."""
    data = v.drop_file()
    assert data != v.original, "drop file was not written back"
    minutes = v.minutes_left()
    if v.kind == "DOORSYS":
        lines = read_lines(v.door.path(v.drop_name))
        assert len(lines) == 31
        assert lines[0:5] == ["COM1:", " 2400 ", " 8 ", " 1 ", "N"]
        assert lines[9] == "JOHN SMITH"
        assert lines[18] in [" %d " % m for m in minutes], lines[18]
        assert lines[19] == "GR"
        assert lines[22] == "1,2,3".ljust(50)
    elif v.kind == "WILDCAT":
        lines = read_lines(v.door.path(v.drop_name))
        assert len(lines) == 31
        assert lines[27] == ("LOCAL" if after_carrier_loss else "REMOTE")
        assert lines[10] == "LINE ELEVEN"
        assert lines[28:] == ["COM1", "LINE THIRTY", "LINE THIRTY-ONE"]
    elif v.kind == "RBBS":
        lines = read_lines(v.door.path(v.drop_name))
        assert lines[:5] == dorinfo()[:5]
        assert lines[5] == " 0 "
        assert lines[9] == " 1 "
        assert lines[11] in [" %d " % m for m in minutes], lines[11]
    elif v.kind == "PCB14":
        assert len(data) == len(v.original)
        assert data[0:9] == b"0 -10 -1 "
        assert data[9:] == v.original[9:]  # credit minutes unchanged without chat
    else:
        assert len(data) == 128
        assert data[0:10] == b"0 -10 -1  "
        assert struct.unpack("<f", data[76:80])[0] in [60.0 * m for m in minutes]
        assert data[80:] == v.original[80:]


@pytest.mark.parametrize("visit", list(KINDS), indirect=True)
def test_caller_saves_an_ad_and_quits_back_to_the_board(visit):
    v = visit
    v.start()
    screen = v.caller.wait_for(PRESS_ANY_KEY)
    assert "Welcome to the colour board, %s!" % v.first_name in screen
    assert v.caller.colours_of("Welcome to the colour board") == {14}
    v.door.wait_for("Welcome to the colour board")  # mirrored on the local screen
    v.to_main_menu()
    assert v.caller.colours_of("Tolvane's Version 1.0") == {10}
    assert v.caller.colours_of(">>>> TOLVANE'S MAIN MENU <<<<") == {14}
    assert v.caller.colours_of("<E>--->Enter A New Ad") == {14}
    assert v.caller.colours_of("Which Option") == {15}
    assert os.path.exists(v.door.path("DORINUSE.LCK"))

    v.caller.send("E")
    v.caller.wait_for(" 1.>:")
    v.caller.line(AD_LINE)
    v.caller.wait_for(" 2.>:")
    v.caller.line("")
    v.caller.wait_for("Which Option [L,R,S,A]==>")
    v.caller.send("S")
    v.caller.wait_for(MENU_PROMPT, timeout=20)
    with open(v.door.path("TOLVANES.DAT"), "rb") as f:
        database = f.read().decode("latin-1")
    assert AD_LINE in database
    assert v.full_name in database

    v.caller.send("Q")
    v.caller.wait_for("Closing Door")
    assert v.door.wait_exit() == 0
    assert not os.path.exists(v.door.path("DORINUSE.LCK"))
    check_written_back(v, after_carrier_loss=False)


@pytest.mark.parametrize("visit", list(KINDS), indirect=True)
def test_hanging_up_at_the_main_menu_ends_the_door_in_order(visit):
    v = visit
    v.start()
    v.to_main_menu()
    v.door.wait_for(MENU_PROMPT)
    hung_up = time.monotonic()
    v.caller.hang_up()
    v.door.wait_for("Carrier Dropped...", timeout=10)
    print("carrier loss noticed %.3f s after the hang-up" % (time.monotonic() - hung_up))
    assert v.door.wait_exit() == 0
    assert not os.path.exists(v.door.path("DORINUSE.LCK"))
    check_written_back(v, after_carrier_loss=True)


def test_plain_text_caller_sees_the_plain_welcome_without_colours():
    v = Visit("DOORSYS")
    try:
        v.door.put("DOOR.SYS", door_sys(name="SYSOP", graphics="NG"))
        v.start()
        v.caller.wait_for("Welcome, plain-text caller!")
        v.to_main_menu()
        assert b"\x1b[" not in bytes(v.caller.received)
        v.caller.send("Q")
        assert v.door.wait_exit() == 0
        lines = read_lines(v.door.path("DOOR.SYS"))
        assert lines[1] == " 2400 "
        assert lines[9] == "SYSOP"
        assert lines[19] == "NG"
    finally:
        v.close()
