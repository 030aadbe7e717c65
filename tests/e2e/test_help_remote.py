"""The help text as a remote caller sees it: the caller's 25-row screen keeps the first line,
which has scrolled out of the sysop's 23-row work window by the first More prompt."""

import os

from doorlib import Door, MENU_PROMPT, MORE_PROMPT, PRESS_ANY_KEY
from dropfile_samples import door_sys
from remote_caller import Caller


def test_help_greets_the_caller_in_proper_case():
    caller = Caller()
    door = Door(config=None)
    try:
        door.put("DOOR.SYS", door_sys(name="MARY O'NEIL"))
        door.put("DOOR.CFG", [door.path("DOOR.SYS"), "The Test Board", "Sam", "Sysop", "1", "0"])
        os.environ["TOLVANES_COM1"] = caller.device
        door.start("DOOR.CFG")
        caller.wait_for(PRESS_ANY_KEY)
        caller.send(" ")
        caller.wait_for(MENU_PROMPT)
        caller.send("h")
        screen = caller.wait_for(MORE_PROMPT).split("\n")
        first = "Welcome to Tolvane's Mary O'Neil! Tolvane's is the BEST way to get your"
        assert screen[0] == first
        assert caller.colours_of(first) == {10}
        assert screen[1].startswith("advertisement out to the public.")
        assert screen[23].startswith(MORE_PROMPT)
        caller.send("n")  # N does not cut the help short
        caller.wait_for("Read Newsletter - This option allows you to read a newsletter")
        caller.wait_for(MORE_PROMPT)
        caller.send("n")
        screen = caller.wait_for(PRESS_ANY_KEY)
        assert "operator has posted, it's a good idea" in screen
        caller.send(" ")
        caller.wait_for(MENU_PROMPT)
        caller.send("q")
        assert door.wait_exit() == 0
        assert not os.path.exists(door.path("DORINUSE.LCK"))
    finally:
        door.close()
        caller.close()
