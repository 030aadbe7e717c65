"""Saving an ad where the database cannot take it, as a sysop at the local console sees it: a
full disk (a file-size limit that the next record does not fit under) and a database the door
may not write. The caller is told plainly, the ad is still in the editor, TOLVANES.DAT is
unchanged byte for byte, and the visit goes on and ends in order.
"""

import os

import pytest

from doorlib import EDIT_PROMPT, MENU_PROMPT, PRESS_ANY_KEY
from faultlib import MeasuredDoor

RULE = "=" * 70
OLD = ["", RULE, "DATE: 01-05-2026 TIME: 10:00:00 FROM: SOMEONE ELSE", RULE, "AN OLD AD", RULE]
AD = "FOR SALE: TENT FOR FOUR, USED TWICE"

CASES = {
    # the old file's size is the limit: not one byte more fits
    "full disk": ({"TV_FILE_SIZE_LIMIT": str(sum(len(l) + 2 for l in OLD))},
                  "Sorry John, the ad database could not be written."),
    # root may write any file: the door then runs as nobody
    "read-only database": ({"TV_RUN_AS_UID": "65534"} if os.getuid() == 0 else {},
                           "Sorry John, the ad database could not be opened."),
}


@pytest.mark.parametrize("case", list(CASES))
def test_save_that_cannot_be_written(case):
    env, message = CASES[case]
    door = MeasuredDoor(files={"TOLVANES.DAT": OLD})
    try:
        os.chmod(door.path("TOLVANES.DAT"), 0o444 if case == "read-only database" else 0o644)
        before = open(door.path("TOLVANES.DAT"), "rb").read()
        door.start(env=env)
        door.login()
        door.choose("E", " 1.>:")
        door.line(AD)
        door.wait_for(" 2.>:")
        door.line("")
        door.wait_prompt(EDIT_PROMPT)
        door.type("S")
        screen = door.wait_for("Your ad was not saved; it is still in the editor.")
        assert message in screen, screen
        door.wait_prompt(EDIT_PROMPT)
        door.type("L")
        door.wait_for(" 1.>:" + AD)
        assert open(door.path("TOLVANES.DAT"), "rb").read() == before
        door.wait_for(PRESS_ANY_KEY)
        door.type(" ")
        door.wait_prompt(EDIT_PROMPT)
        door.type("A")
        door.wait_for("(Y/N)?")
        door.type("Y")
        door.wait_prompt(MENU_PROMPT)
        door.type("Q")
        result = door.result()
        assert result.rc == 0
        assert not os.path.exists(door.path("DORINUSE.LCK"))
        assert open(door.path("TOLVANES.DAT"), "rb").read() == before
    finally:
        door.close()
