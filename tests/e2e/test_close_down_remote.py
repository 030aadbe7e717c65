"""Close-down of a remote caller: Q closes the port and returns the caller; a hang-up in the
middle of the closing text runs the rest of the close-down once, without starting it again."""

import os

from doorlib import Door, MENU_PROMPT, PRESS_ANY_KEY
from dropfile_samples import door_sys
from remote_caller import Caller


def remote_visit():
    caller = Caller()
    door = Door(config=None, speed=1)
    door.put("DOOR.SYS", door_sys())
    door.put("DOOR.CFG", [door.path("DOOR.SYS"), "The Test Board", "Sam", "Sysop", "1", "0"])
    os.environ["TOLVANES_COM1"] = caller.device
    door.start("DOOR.CFG")
    caller.wait_for(PRESS_ANY_KEY)
    caller.send(" ")
    caller.wait_for(MENU_PROMPT)
    return door, caller


def test_quit_says_good_bye_to_the_caller_and_ends():
    door, caller = remote_visit()
    try:
        assert os.path.exists(door.path("DORINUSE.LCK"))
        caller.send("Q")
        assert door.wait_exit() == 0
        screen = caller.wait_for("Please wait . . .")
        assert screen.split("\n")[0:2] == ["Closing Door . . . Click!",
                                           "Returning you to The Test Board . . . Please wait . . ."]
        assert not os.path.exists(door.path("DORINUSE.LCK"))
    finally:
        door.close()
        caller.close()


def test_hang_up_during_the_closing_text_ends_the_close_down_once():
    door, caller = remote_visit()
    try:
        caller.send("q")
        door.wait_for("Closing Door .")
        caller.hang_up()
        assert door.wait_exit() == 0
        screen = door.text()
        assert "Carrier Dropped..." in screen
        assert screen.count("Closing Door") == 1, screen
        assert "Returning you to" not in screen
        assert not os.path.exists(door.path("DORINUSE.LCK"))
        # The drop file was written back (DOOR.SYS comes back with 31 lines).
        assert open(door.path("DOOR.SYS"), "rb").read().count(b"\r\n") == 31
    finally:
        door.close()
        caller.close()
