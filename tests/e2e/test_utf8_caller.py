"""A caller in a UTF-8 terminal: with the UTF8 item the door's CP437 screens reach a UTF-8
terminal emulator as the right characters in the right columns, screens clear, and what the
caller types is stored as CP437 bytes. Without the item the same visit sends exactly the bytes
it always sent (fixtures/visit_cp437.bin, recorded before the item existed), and so does it
when the board names the drop file and the node with -D and -N, with a configuration file
whose line 1 names another file, and without any configuration file."""

import os
import re
import shlex

import pytest

from doorlib import (EDIT_MENU_LINES, EDIT_PROMPT, MENU_LINES, MENU_PROMPT, MORE_PROMPT,
                     PRESS_ANY_KEY, TITLE_BOTTOM, TITLE_MID, TITLE_TOP)
from visit import Visit

GOLDEN = os.path.join(os.path.dirname(__file__), "..", "fixtures", "visit_cp437.bin")

# A graphics welcome with box drawing, accents, shades and a symbol below 32.
WELCOMEG = [b"@X0E\xc9" + b"\xcd" * 18 + b"\xbb",
            b"@X0E\xba Caf\x82 \x9c5 \xb0\xb1\xb2\xdb \x03 \xe1 \xba",
            b"@X0E\xc8" + b"\xcd" * 18 + b"\xbc"]
WELCOME_ROWS = ["\u2554" + "\u2550" * 18 + "\u2557",
                "\u2551 Caf\u00e9 \u00a35 \u2591\u2592\u2593\u2588 \u2665 \u00df \u2551",
                "\u255a" + "\u2550" * 18 + "\u255d"]
# Ends of the two prompts as they come down the line (their letters are in colours of their own).
MORE_END = "]ontinous? "
ANY_KEY_END = "] to continue:"
HELP_FIRST = "Welcome to Tolvane's John Smith! Tolvane's is the BEST way to get your"

# The minutes left are the one thing of the stream that depends on how long the visit takes.
MINUTES = re.compile(rb"Minutes Remaining:[ 0-9]*")


def rows(v):
    return v.caller.text().split("\n")


def run_visit(utf8, options=None, config=True, extra=None):
    """The scripted visit: welcome, main menu, help, an ad of two lines saved, quit. Gives the
    caller's screens along the way, what the caller received, and the database. options: the
    -D and -N options, given a function of the visit; config False: no configuration file."""
    v = Visit(items=" UTF8" if utf8 else "", encoding="utf-8" if utf8 else "cp437")
    v.door.put("WELCOMEG", WELCOMEG)
    if options:
        v.items += " " + options(v)
        v.door.put("DOOR.CFG", ["/nowhere/PCBOARD.SYS", "The Test Board", "Sam", "Sysop", "1",
                                "0"])
        if not config:
            os.remove(v.door.path("DOOR.CFG"))
            v.config_name = ""
    screens = {}
    try:
        v.start(to_menu=False)
        v.caller.wait_for(PRESS_ANY_KEY)
        screens["welcome"] = rows(v)
        at = v.mark()
        v.caller.send(" ")
        at = v.wait_index(MENU_PROMPT, at)
        v.caller.wait_for(MENU_PROMPT)
        screens["menu"] = rows(v)
        screens["menu colours"] = v.caller.colours_of(TITLE_TOP)

        v.caller.send("h")
        at = v.wait_index(MORE_END, at)
        v.caller.wait_for(MORE_PROMPT)
        screens["help"] = rows(v)
        v.caller.send("n")
        at = v.wait_index(MORE_END, at + len(MORE_END))
        v.caller.send("n")
        at = v.wait_index(ANY_KEY_END, at)
        v.caller.send(" ")
        at = v.wait_index(MENU_PROMPT, at)

        v.caller.send("E")
        at = v.wait_index(" 1.>:", at)
        v.caller.send_bytes("Caf\u00e9 20 \u20ac\r".encode("utf-8") if utf8 else b"Caf\x82 20 \r")
        at = v.wait_index(" 2.>:", at)
        v.caller.send_bytes(("\u00e9" * 75 if utf8 else "e" * 75).encode(v.caller.encoding) + b"\r")
        at = v.wait_index(" 3.>:", at)
        v.caller.send("\r")
        at = v.wait_index(EDIT_PROMPT, at)
        v.caller.wait_for(EDIT_PROMPT)
        screens["edit"] = rows(v)
        v.caller.send("S")
        v.wait_index(MENU_PROMPT, at, timeout=30)
        v.caller.send("Q")
        assert v.door.wait_exit() == 0
        received = bytes(v.caller.received)
        database = open(v.door.path("TOLVANES.DAT"), "rb").read()
        if extra is not None:
            extra["drop"] = open(v.door.path("DOOR.SYS"), "rb").read()
            extra["log"] = open(v.door.path("TOLVANES.LOG"), "rb").read().decode()
            extra["files"] = sorted(os.listdir(v.door.dir))
        return screens, received, database
    finally:
        v.close()


def test_utf8_caller_sees_the_door_in_unicode_and_types_cp437():
    screens, received, database = run_visit(utf8=True)
    received.decode("utf-8")  # all of it well-formed UTF-8
    assert b"\x0c" not in received
    assert received.count(b"\x1b[H\x1b[2J") >= 4  # welcome, menu, help, editor, menu, ...

    assert screens["welcome"][:3] == WELCOME_ROWS
    menu = screens["menu"]
    assert menu[:3] == [TITLE_TOP, TITLE_MID, TITLE_BOTTOM]  # the welcome is gone, cleared
    assert menu[5:14] == MENU_LINES
    assert screens["menu colours"] == {10}
    assert screens["help"][0] == HELP_FIRST
    assert screens["help"][7] == "<E> ----> Enter A New Ad"
    edit = screens["edit"]
    at = edit.index(EDIT_MENU_LINES[0])
    assert edit[at:at + len(EDIT_MENU_LINES)] == EDIT_MENU_LINES

    lines = database.split(b"\r\n")
    assert b"Caf\x82 20 " in lines  # the euro has no CP437 form
    assert b"\x82" * 70 in lines  # seventy characters, not seventy bytes


def test_the_same_visit_without_utf8_sends_what_it_always_sent():
    screens, received, database = run_visit(utf8=False)
    golden = open(GOLDEN, "rb").read()
    assert MINUTES.sub(b"", received) == MINUTES.sub(b"", golden)
    assert screens["menu"][5:14] == MENU_LINES
    lines = database.split(b"\r\n")
    assert b"Caf 20 " in lines  # high bytes from a CP437 line: filtered, as ever
    assert b"e" * 70 in lines


def drop_options(v):
    return "-D %s -N 7 LOG" % shlex.quote(v.door.path("DOOR.SYS"))


def no_config_options(v):
    return "LOG -N 7 --dropfile %s --board 'The Test Board' --sysop 'Sam Sysop'" % shlex.quote(
        v.door.path("DOOR.SYS"))


@pytest.mark.parametrize("options,config", [(drop_options, True), (no_config_options, False)],
                         ids=["-D -N with a configuration file", "-D -N without one"])
def test_the_boards_options_name_the_drop_file_and_node_and_change_no_byte(options, config):
    extra = {}
    screens, received, database = run_visit(utf8=False, options=options, config=config,
                                            extra=extra)
    golden = open(GOLDEN, "rb").read()
    assert MINUTES.sub(b"", received) == MINUTES.sub(b"", golden)
    assert b"e" * 70 in database.split(b"\r\n")
    assert extra["drop"].split(b"\r\n")[3] == b" 7 "  # the node of -N, written back
    assert " node 7 [JOHN SMITH] visit started: DOORSYS, 2400 bit/s" in extra["log"]
    assert ("DOOR.CFG" in extra["files"]) == config
