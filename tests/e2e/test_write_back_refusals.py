"""The drop-file write-back where the drop file was changed under the door during the visit: a
symbolic link put in its place (to a text file, to another node's drop file), another file
renamed over it, or the file made read-only. The door writes only the file it read at
start-up, by its name itself: each case is one line on the local screen naming the file and
why, the visit ends as usual, and nothing is written, neither the link nor what it points to.
"""

import os
import stat

import pytest

from faultlib import RemoteVisit

OTHER_NODE = b"another node's DOOR.SYS, its caller's password inside\r\n"


def link_to(target_name):
    def swap(v, drop):
        target = os.path.join(v.door.dir, target_name)
        with open(target, "wb") as f:
            f.write(OTHER_NODE)
        os.remove(drop)
        os.symlink(target, drop)
        return [target]
    return swap


def renamed_over(v, drop):
    swapped = os.path.join(v.door.dir, "SWAPPED")
    with open(swapped, "wb") as f:
        f.write(OTHER_NODE)
    os.rename(swapped, drop)
    return []


def read_only(v, drop):
    os.chmod(drop, 0o444)
    return []


# kind, how the drop file is changed during the visit, the reason the door gives
CASES = {
    "PCBOARD.SYS linked to a text file": ("PCB14", link_to("NOTES.TXT"), "it is a symbolic link"),
    "DOOR.SYS linked to another node's": ("DOORSYS", link_to("NODE2.SYS"),
                                          "it is a symbolic link"),
    "another file renamed over it": ("DOORSYS", renamed_over,
                                     "it is no longer the file that was read"),
    "made read-only": ("DOORSYS", read_only, "Permission denied"),
}


@pytest.mark.parametrize("case", list(CASES))
def test_write_back_writes_only_the_file_read_at_start_up(case):
    kind, swap, reason = CASES[case]
    v = RemoteVisit(kind)
    try:
        v.start()
        v.to_main_menu()
        drop = v.door.path(v.drop_name)
        targets = swap(v, drop)
        was_link = os.path.islink(drop)
        before = open(drop, "rb").read()
        mode = stat.S_IMODE(os.lstat(drop).st_mode)
        v.caller.send("Q")
        result = v.door.result()
        assert result.rc == 0
        line = "Drop file ( %s ) not written back: %s!" % (drop, reason)
        screen = v.door.text()
        assert line.replace(" ", "") in "".join(screen.split()), screen  # wrapped at the edge
        assert os.path.islink(drop) == was_link
        assert open(drop, "rb").read() == before
        assert stat.S_IMODE(os.lstat(drop).st_mode) == mode
        for target in targets:
            assert open(target, "rb").read() == OTHER_NODE
        assert not [n for n in os.listdir(v.door.dir) if n.startswith(".tolvanes-")]
    finally:
        v.close()
