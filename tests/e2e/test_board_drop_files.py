"""The drop files of today's boards as they wrote them (tests/fixtures/boards): Synchronet's
CHAIN.TXT, DOORFILE.SR, SFDOORS.DAT, TRIBBS.SYS, EXITINFO.BBS with its DORINFO1.DEF, CALLINFO.BBS
with speed code 6, the 52-line DOOR.SYS of Synchronet and ENiGMA, and WWIV's files with their
lower-case names and mixed line ends. A caller on the line
reaches the main menu with the name, location, time left and ANSI choice the board gave, quits,
and the drop file comes back as the board reads it: byte for byte its own apart from what the
door changes, or untouched where the board reads nothing back."""

import os
import termios

import pytest

from doorlib import Door, MENU_PROMPT, PRESS_ANY_KEY
from remote_caller import Caller
from test_linux_boards import HeadlessDoor, run_env

BOARDS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "fixtures", "boards")
# The welcome shows the caller's name and location as the door took them.
WELCOME_WITH_CITY = "Welcome, @USER@ of @CITY@!"
WELCOME = "Welcome, @USER@!"


def board(name):
    """A board's file; "NAME line N VALUE" is the file with line N replaced."""
    name, _, change = name.partition(" line ")
    with open(os.path.join(BOARDS, name), "rb") as f:
        data = f.read()
    if change:
        number, value = change.split(" ", 1)
        lines = data.split(b"\n")
        lines[int(number) - 1] = value.encode()
        data = b"\n".join(lines)
    return data


def fixed_clock():
    """The door's clock starts at the full minute, so that the time left is the board's."""
    env = run_env(speed=1)
    env["FAKETIME"] = "@2026-12-21 11:20:00"
    env.setdefault("LD_PRELOAD", run_env(speed=10).get("LD_PRELOAD", ""))
    return env


def raw_lines(data):
    """The lines of a file with their line ends."""
    return data.splitlines(keepends=True)


def value(line):
    """A line's value as the door compares it: without its line end and surrounding blanks."""
    return line.rstrip(b"\r\n").strip()


def same_value(new, old):
    if value(new) == value(old):
        return True
    try:
        return float(value(new)) == float(value(old))
    except ValueError:
        return False


def kept_in_own_form(rewritten, changed):
    """A check of a text write-back: every line and line end of the board's file is back, the
    lines the door rewrites with the same values in the door's form (numbers with their blanks,
    fields at their full width) except those it changes (line number: expected value), and
    every line after the last one it rewrites byte for byte."""

    def check(original, data):
        old, new = raw_lines(original), raw_lines(data)
        assert len(new) == len(old)
        for n, (was, now) in enumerate(zip(old, new), start=1):
            assert now[-2:] == was[-2:] or now[-1:] == was[-1:] == b"\n" and \
                (now[-2:-1] == b"\r") == (was[-2:-1] == b"\r"), (n, was, now)
            if n > rewritten:
                assert now == was, (n, was, now)
            elif n in changed:
                assert value(now) == changed[n], (n, now)
            else:
                assert same_value(now, was), (n, was, now)
    return check


def untouched(original, data):
    assert data == original


# The time lines of DOOR.SYS and CALLINFO.BBS: written back as the minutes left at the end.
def door_sys(minutes):
    return kept_in_own_form(31, {18: str(minutes * 60).encode(), 19: str(minutes).encode()})


# id: (file on disk, fixture, companion files, name, location or None, minutes, ANSI, check)
CASES = {
    "CHAIN.TXT": ("CHAIN.TXT", "synchronet/CHAIN.TXT", {}, "MARY JONES", None, 239, True,
                  untouched),
    "CHAIN.TXT without ANSI": ("CHAIN.TXT", "synchronet/CHAIN.TXT line 14 0", {}, "MARY JONES",
                               None, 239, False, untouched),
    "DOORFILE.SR": ("DOORFILE.SR", "synchronet/DOORFILE.SR", {}, "Mary Jones", None, 237, True,
                    untouched),
    "SFDOORS.DAT": ("SFDOORS.DAT", "synchronet/SFDOORS.DAT", {}, "Mary Jones", "Portland, OR",
                    237, True, untouched),
    "TRIBBS.SYS": ("TRIBBS.SYS", "synchronet/TRIBBS.SYS", {}, "Mary Jones", "Portland, OR", 236,
                   True, untouched),
    # The record's time limit (240) and security level over DORINFO1.DEF's caller; a visit that
    # changes nothing writes the record back as it was.
    "EXITINFO.BBS": ("EXITINFO.BBS", "synchronet/EXITINFO.BBS",
                     {"DORINFO1.DEF": "synchronet/DORINFO1.DEF"}, "MARY JONES", "PORTLAND, OR",
                     240, True, untouched),
    "CALLINFO.BBS speed code 6": ("CALLINFO.BBS", "synchronet/CALLINFO.BBS", {}, "Mary Jones",
                                  "Portland, OR", 238, True,
                                  kept_in_own_form(28, {5: b"238", 19: b"NOVICE"})),
}
def flags_rewritten(original, data):
    """PCBOARD.SYS 14 back with only its flags (the first nine bytes) in the door's form."""
    assert len(data) == len(original) and data[9:] == original[9:]
    assert data[:9] == b"-10 0 0  ", data[:9]  # the sysop flag off: a blank


# WWIV's files: CHAIN.TXT with one CR LF line among LF lines, CALLINFO.BBS with CR LF and LF
# lines (each rewritten line keeps its own), PCBOARD.SYS with the seconds left where the minutes
# belong (read as written), DOOR.SYS without ANSI (line 20 NG).
CASES.update({
    "WWIV chain.txt": ("chain.txt", "wwiv/chain.txt", {}, "Sam Sysop", None, 254, False,
                       untouched),
    "WWIV callinfo.bbs": ("callinfo.bbs", "wwiv/callinfo.bbs", {}, "Sam Sysop", None, 253, False,
                          kept_in_own_form(28, {5: b"253", 27: b"8"})),
    "WWIV dorinfo1.def": ("dorinfo1.def", "wwiv/dorinfo1.def", {}, "SAM SYSOP ", "Portland, OR",
                          253, False, kept_in_own_form(12, {12: b"253"})),
    "WWIV pcboard.sys": ("pcboard.sys", "wwiv/pcboard.sys", {}, "SAM SYSOP", None, 15263, False,
                         flags_rewritten),
    "WWIV door.sys": ("door.sys", "wwiv/door.sys", {}, None, None, None, False, None),
})
# DOOR.SYS: the name, location and minutes left read from the file itself (lines 10, 11, 19).
for _id, _name, _fixture in [("DOOR.SYS", "DOOR.SYS", "synchronet/DOOR.SYS"),
                             ("door.sys", "door.sys", "synchronet/door.sys"),
                             ("DOOR.SYS type 3, 52 lines", "DOOR.SYS",
                              "synchronet/DOOR.SYS.type3-52line"),
                             ("DOOR.SYS for DOS, CR LF", "DOOR.SYS", "synchronet/DOOR.SYS.dos"),
                             ("ENiGMA DOOR.SYS", "DOOR.SYS", "enigma/DOOR.SYS")]:
    CASES[_id] = (_name, _fixture, {}, None, None, None, True, None)


def door_sys_case(fixture):
    lines = [value(line).decode("latin-1") for line in raw_lines(board(fixture))]
    minutes = int(lines[18])
    return lines[9], lines[10], minutes, door_sys(minutes)



@pytest.mark.parametrize("case", list(CASES))
def test_board_files_reach_the_main_menu_and_come_back_as_the_board_reads_them(case):
    name, source, companions, who, city, minutes, ansi, check = CASES[case]
    if who is None:
        who, city, minutes, check = door_sys_case(source)
    caller = Caller()
    beside = {other: board(fixture) for other, fixture in companions.items()}
    door = HeadlessDoor(name, board(source), "device", caller, env=fixed_clock(), speed=1,
                        files=beside, welcome=WELCOME_WITH_CITY if city else WELCOME)
    try:
        # The location is a field of 24 characters.
        caller.wait_for("Welcome, %s%s!" % (who, " of %-24s" % city if city else ""))
        caller.wait_for(PRESS_ANY_KEY)
        caller.send(" ")
        screen = caller.wait_for(MENU_PROMPT)
        assert "Minutes Remaining: %d" % minutes in screen, screen
        caller.send("Q")
        caller.wait_for("Closing Door")
        assert door.wait() == 0, door.stderr()
        with caller.lock:
            received = bytes(caller.received)
        assert (b"\x1b[" in received) == ansi
        assert b"\0" not in received
        check(door.original, door.drop_file())
        for other, data in beside.items():
            assert open(door.path(other), "rb").read() == data  # read, never written
        assert not os.path.exists(door.path("DORINUSE.LCK"))
    finally:
        caller.close()
        door.close()


@pytest.mark.parametrize("line", ["device", "fd"])
def test_callinfo_speed_code_7_leaves_the_line_at_its_own_rate(line):
    """Code 7 is a rate CALLINFO.BBS does not give: the door takes the line's own (here 1200)
    and writes the code back as it was."""
    caller = Caller()
    attributes = termios.tcgetattr(caller.slave)
    attributes[4] = attributes[5] = termios.B1200
    termios.tcsetattr(caller.slave, termios.TCSANOW, attributes)
    door = HeadlessDoor("CALLINFO.BBS", board("synchronet/CALLINFO.BBS line 2 7"), line, caller,
                        items="LOG", env=fixed_clock(), speed=1)
    try:
        caller.wait_for(PRESS_ANY_KEY)
        caller.send(" ")
        caller.wait_for(MENU_PROMPT)
        caller.send("Q")
        assert door.wait() == 0, door.stderr()
        log = open(door.path("TOLVANES.LOG"), "rb").read().decode("latin-1")
        assert "visit started: WILDCAT, 1200 bit/s, ANSI" in log, log
        assert raw_lines(door.drop_file())[1] == b" 7 \n"
        kept_in_own_form(28, {5: b"238", 19: b"NOVICE"})(door.original, door.drop_file())
    finally:
        caller.close()
        door.close()


# The new kinds with the sysop watching: the status line shows the rate, the caller's name, the
# ANSI choice and the time left as the board gave them. (id: fixture, files beside, name, minutes)
ATTENDED = {
    "CHAIN.TXT": ("CHAIN.TXT", {}, "MARY JONES", 239),
    "DOORFILE.SR": ("DOORFILE.SR", {}, "Mary Jones", 237),
    "SFDOORS.DAT": ("SFDOORS.DAT", {}, "Mary Jones", 237),
    "TRIBBS.SYS": ("TRIBBS.SYS", {}, "Mary Jones", 236),
    "EXITINFO.BBS": ("EXITINFO.BBS", {"DORINFO1.DEF": "DORINFO1.DEF"}, "MARY JONES", 240),
}


@pytest.mark.parametrize("case", list(ATTENDED))
def test_the_sysop_sees_the_caller_of_a_new_kind_on_the_status_line(case):
    name, beside, who, minutes = ATTENDED[case]
    caller = Caller()
    files = {"WELCOME": ["Welcome!"], name: board("synchronet/" + name)}
    files.update({other: board("synchronet/" + fixture) for other, fixture in beside.items()})
    door = Door(config=None, speed=1, files=files)
    door.put("DOOR.CFG", [door.path(name), "The Test Board", "Sam", "Sysop", "1", "0"])
    os.environ["TOLVANES_COM1"] = caller.device
    try:
        door.start("DOOR.CFG", wrap="env FAKETIME=%s LD_PRELOAD=%s" % (
            "'@2026-12-21 11:20:00'", fixed_clock().get("LD_PRELOAD", "")))
        caller.wait_for(PRESS_ANY_KEY)
        row = door.wait_until(lambda rows: "Timeleft" in rows[23], "the status line")[23]
        assert row.startswith("1  (38400) %s" % who), row
        assert "(GR)" in row and row.rstrip().endswith("Timeleft :  %d" % minutes), row
        caller.send(" ")
        caller.wait_for(MENU_PROMPT)
        caller.send("Q")
        assert door.wait_exit() == 0
    finally:
        os.environ.pop("TOLVANES_COM1", None)
        caller.close()
        door.close()


@pytest.mark.parametrize("line", ["fd", "stdio"])
@pytest.mark.parametrize("case", list(ATTENDED))
def test_new_kinds_on_a_line_the_board_hands_over(case, line):
    name, beside, who, _ = ATTENDED[case]
    caller = Caller()
    door = HeadlessDoor(name, board("synchronet/" + name), line, caller,
                        files={o: board("synchronet/" + f) for o, f in beside.items()})
    try:
        caller.wait_for("Welcome, %s!" % who)
        caller.send(" ")
        caller.wait_for(MENU_PROMPT)
        caller.send("Q")
        assert door.wait() == 0, door.stderr()
        assert door.drop_file() == door.original
    finally:
        caller.close()
        door.close()


# Drop files that make the visit local, with the sysop at the terminal: the visit runs on the
# local screen. (id: name on disk, the board's file with a line changed, the caller's name)
LOCAL_FILES = {
    "DOORFILE.SR rate 0": ("DOORFILE.SR", "synchronet/DOORFILE.SR line 5 0", "Mary Jones"),
    "TRIBBS.SYS port 0": ("TRIBBS.SYS", "synchronet/TRIBBS.SYS line 12 0", "Mary Jones"),
    "DOOR.SYS COM0:": ("DOOR.SYS", "synchronet/DOOR.SYS.dos line 1 COM0:\r", "Mary Jones"),
}


@pytest.mark.parametrize("case", list(LOCAL_FILES))
def test_a_local_visit_from_a_drop_file_runs_at_the_terminal(case):
    name, source, who = LOCAL_FILES[case]
    door = Door(config=None, files={"WELCOME": ["Welcome, @USER@!"], name: board(source)})
    door.put("DOOR.CFG", [door.path(name), "The Test Board", "Sam", "Sysop", "1", "0"])
    try:
        door.start("DOOR.CFG")
        door.wait_for("Welcome, %s!" % who)
        assert "(Local) %s" % who in door.screen()[23]
        door.type(" ")
        door.wait_for(MENU_PROMPT)
        door.type("Q")
        assert door.wait_exit() == 0
        after = open(door.path(name), "rb").read()
        if name == "DOOR.SYS":  # written back: its 52 lines, CR LF, lines 32-52 as they were
            assert raw_lines(after)[31:] == raw_lines(board(source))[31:]
            assert len(raw_lines(after)) == 52 and after.count(b"\r\n") == 52
        else:
            assert after == board(source)
    finally:
        door.close()
