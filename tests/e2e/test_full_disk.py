"""Saving an ad where the database cannot take it, as a sysop at the local console sees it: a
full disk (a file-size limit that the next record does not fit under) and a database the door
may not write. The caller is told plainly, the ad is still in the editor, TOLVANES.DAT is
unchanged byte for byte, and the visit goes on and ends in order. A drop file that cannot be
written back on a full filesystem is named with the reason, and stays as it was.
"""

import os
import subprocess

import pytest

from doorlib import EDIT_PROMPT, MENU_PROMPT, PRESS_ANY_KEY
from faultlib import MeasuredDoor, RemoteVisit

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


def mount_small_tmpfs(path):
    """A 64 KiB tmpfs at path, filled up; False when this user may not mount one."""
    os.mkdir(path)
    if os.getuid() != 0 or subprocess.run(["mount", "-t", "tmpfs", "-o", "size=64k", "tmpfs",
                                           path], capture_output=True).returncode != 0:
        return False
    return True


def fill(directory):
    with open(os.path.join(directory, "FILLER"), "wb", buffering=0) as f:
        try:
            while True:
                f.write(b"\0" * 512)
        except OSError:
            pass


def test_drop_file_write_back_on_a_full_filesystem_says_so_and_keeps_the_old_file():
    """The drop file on a full filesystem (a small tmpfs, or a file-size limit below the new
    file's size): one line names the file and the reason, and the old file stays whole."""
    v = RemoteVisit("DOORSYS")
    board = os.path.join(v.door.dir, "board")
    mounted = mount_small_tmpfs(board)
    try:
        drop = os.path.join(board, "DOOR.SYS")
        with open(drop, "wb") as f:
            f.write(v.original + b"LINE AFTER THE LAST\r\n" * 20)  # longer than the new one
        before = open(drop, "rb").read()
        v.door.put("DOOR.CFG", [drop, "The Test Board", "Sam", "Sysop", "1", "0"])
        if mounted:
            fill(board)
        env = {"TOLVANES_COM1": v.caller.device}
        if not mounted:
            env["TV_FILE_SIZE_LIMIT"] = "200"  # the marker fits, the new drop file does not
        v.door.start("DOOR.CFG", env=env)
        v.to_main_menu()
        v.caller.send("Q")
        result = v.door.result()
        assert result.rc == 0
        reason = "No space left on device" if mounted else "File too large"
        line = "Drop file ( %s ) not written back: %s!" % (drop, reason)
        screen = v.door.text()
        assert line.replace(" ", "") in "".join(screen.split()), screen  # wrapped at the edge
        assert open(drop, "rb").read() == before
        assert sorted(os.listdir(board)) == (["DOOR.SYS", "FILLER"] if mounted else ["DOOR.SYS"])
    finally:
        if mounted:
            subprocess.run(["umount", board], check=False)
        v.close()
