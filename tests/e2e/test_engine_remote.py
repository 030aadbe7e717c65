"""The caller I/O engine seen from both ends of a remote visit: the door runs in tmux as the
sysop's local screen, the caller reads it through a terminal emulator on a pseudo-terminal.
A long newsletter pages with More prompts, the sysop chats with the caller inside the menu's
input, and a caller who types nothing is dropped after the keyboard time-out.
"""

import os
import re
import time

from doorlib import Door, MENU_PROMPT, MORE_PROMPT, PRESS_ANY_KEY
from dropfile_samples import door_sys
from remote_caller import Caller


class RemoteVisit:
    """A DOOR.SYS caller in ANSI mode with 60 minutes, and the files the test gives."""

    def __init__(self, files=None, speed=10):
        self.caller = Caller()
        self.door = Door(config=None, files=dict({"WELCOME": ["Welcome!"]}, **(files or {})),
                         speed=speed)
        self.door.put("DOOR.SYS", door_sys())
        self.door.put("DOOR.CFG", [self.door.path("DOOR.SYS"), "The Test Board", "Sam", "Sysop",
                                   "1", "0"])

    def start_at_menu(self):
        os.environ["TOLVANES_COM1"] = self.caller.device
        self.door.start("DOOR.CFG")
        self.caller.wait_for(PRESS_ANY_KEY)
        self.last_key = time.monotonic()  # the keyboard time-out cannot come sooner after this
        self.caller.send(" ")
        self.caller.wait_for(MENU_PROMPT)

    def close(self):
        self.caller.close()
        self.door.close()


def numbered(prefix, count):
    return ["@X0B%s%02d" % (prefix, i) for i in range(1, count + 1)]


def test_long_newsletter_pages_for_an_ansi_caller():
    v = RemoteVisit({"NEWSLTR": numbered("P", 60), "NEWSLTRG": numbered("G", 60)})
    try:
        v.start_at_menu()
        v.caller.send("N")
        screen = v.caller.wait_for(MORE_PROMPT)
        assert "G24" in screen and "G25" not in screen and "P01" not in screen
        assert v.caller.colours_of("G24") == {11}
        v.door.wait_for(MORE_PROMPT)  # the sysop sees the same prompt
        v.caller.send("\r")  # Enter: the next 24 lines
        deadline = time.time() + 15
        while b"G48\r\n" not in bytes(v.caller.received) or MORE_PROMPT not in v.caller.text():
            assert time.time() < deadline, v.caller.text()
            time.sleep(0.05)
        assert "G49" not in v.caller.text()
        v.caller.send("c")  # continuous: the rest without stopping
        screen = v.caller.wait_for(PRESS_ANY_KEY)
        assert "G60" in screen and MORE_PROMPT not in screen
        received = bytes(v.caller.received)
        assert received.count(b"]ontinous? ") == 2
        v.caller.send(" ")
        v.caller.wait_for(MENU_PROMPT)
        v.caller.send("Q")
        assert v.door.wait_exit() == 0
    finally:
        v.close()


def test_sysop_chats_with_the_caller_inside_the_menu_input():
    v = RemoteVisit()
    try:
        v.start_at_menu()
        v.door.wait_for(MENU_PROMPT)
        v.door.key("F10")
        screen = v.caller.wait_for("Hello, JOHN SMITH. This is Sam Sysop.")
        assert re.search(r"Sysop started chat at \d\d:\d\d", screen)
        v.door.type("hi there")
        v.caller.wait_for("Sam Sysop. hi there")
        v.caller.send(" and hello")
        v.door.wait_for("hi there and hello")  # the caller's keys show on the local screen
        v.caller.wait_for("hi there and hello")  # and their echo reaches the caller
        assert v.caller.colours_of("hi there") == {10}  # the sysop types in light green
        assert v.caller.colours_of("and hello") == {15}  # the caller in the input colour
        v.caller.send("\rsecond line")
        v.door.wait_for("second line")
        v.door.key("Escape")
        screen = v.caller.wait_for("Sysop ended chat at")
        deadline = time.time() + 15
        while not v.caller.text().rstrip().endswith(MENU_PROMPT):
            assert time.time() < deadline, v.caller.text()
            time.sleep(0.05)
        v.caller.send("Q")  # the menu's input goes on after the chat
        v.caller.wait_for("Closing Door")
        assert v.door.wait_exit() == 0
    finally:
        v.close()


def test_caller_who_types_nothing_is_dropped_after_the_keyboard_time_out():
    v = RemoteVisit(speed=60)  # the 300 s pass in about 5 s
    try:
        v.start_at_menu()
        screen = v.caller.wait_for("Sorry, but your keyboard time has expired!", timeout=30)
        assert time.monotonic() - v.last_key > 3  # not before its time
        assert v.caller.colours_of("Sorry, but your keyboard time") == {12}
        v.door.wait_for("Sorry, but your keyboard time has expired!")
        assert v.door.wait_exit(timeout=30) == 0
    finally:
        v.close()
