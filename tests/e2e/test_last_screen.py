"""The sysop's terminal after the door, on a terminal of exactly 80 x 25 as most consoles are:
the door's last screen stays whole (nothing scrolls off the top), the status rows are cleared,
and the shell's prompt comes on the line after the last text. A start-up failure is plain lines
at the terminal's cursor, below what the shell showed before."""

import os
import shlex

import pytest

from doorlib import BIN, MENU_PROMPT, Door
from doorlib import _faketime

PROMPT = "PROMPT$"


def start(door, args, speed=10):
    """Runs the door in an 80 x 25 pane after a line of the shell's, then a prompt line."""
    run = "%s %s %s" % (_faketime(speed), shlex.quote(os.path.abspath(BIN)), args)
    script = "cd %s && echo SHELL-BEFORE && %s; echo \"rc=$? %s\"; sleep 3600" % (
        shlex.quote(door.dir), run, PROMPT)
    asan = os.environ.get("ASAN_OPTIONS", "")
    env = "env TERM=xterm ASAN_OPTIONS=" + shlex.quote(
        (asan + ":" if asan else "") + "verify_asan_link_order=0")
    door.tmux("new-session", "-d", "-s", "door", "-x", "80", "-y", "25",
              env + " sh -c " + shlex.quote(script))
    door.started = True


def to_main_menu(door):
    door.login()
    door.wait_prompt(MENU_PROMPT)


def quit_at_menu(door):
    door.type("Q")


def sysop_sends_caller_back(door):
    door.key("F8")


@pytest.mark.parametrize("leave", [quit_at_menu, sysop_sends_caller_back])
def test_the_last_screen_stays_whole_and_the_prompt_comes_below_it(leave):
    door = Door(files={"WELCOME": ["Welcome!"]})
    try:
        start(door, "DOOR.CFG LOCAL")
        to_main_menu(door)
        before = door.screen()
        leave(door)
        rows = door.wait_for(PROMPT).split("\n")
        closing = [i for i, r in enumerate(rows) if r.startswith("Closing Door . . . Click!")]
        assert len(closing) == 1, "\n".join(rows)
        at = closing[0]
        assert rows[at + 1].startswith("Returning you to The Test Board . . . Please wait"), rows
        assert rows[at + 2] == "rc=0 " + PROMPT, "\n".join(rows)
        assert all(r == "" for r in rows[at + 3:]), "\n".join(rows)
        if leave is sysop_sends_caller_back:
            # Below the menu: the menu's rows are still there, moved up only as far as the
            # door's own work window scrolled for the closing text.
            shift = before.index(rows[0])
            menu = rows.index(MENU_PROMPT) + 1
            assert rows[:menu] == before[shift:shift + menu], "\n".join(rows)
            assert rows[at - 1] == "Sysop requested you return to The Test Board..."
        else:
            assert at == 0
    finally:
        door.close()


@pytest.mark.parametrize("args,first", [
    ("", "No configuration file given!"),
    ("LOCAL", "Must still include a configuration file for local mode use!"),
])
def test_a_start_up_failure_is_plain_lines_at_the_cursor(args, first):
    door = Door(config=None)
    try:
        start(door, args)
        door.wait_for(PROMPT)
        snap = door.snapshot()
        assert snap.rows[:5] == [
            "SHELL-BEFORE",
            first,
            "Example: DOOR DOORCONF.CFG        (for local or remote use)",
            "         DOOR DOORCONF.CFG LOCAL  (for local mode use)",
            "rc=1 " + PROMPT,
        ], snap.text()
        assert snap.colours_of(first) == {12}
        assert snap.colours_of("Example: DOOR") == {14}
        assert all(r == "" for r in snap.rows[5:])
    finally:
        door.close()
