"""The door in local mode from start to Quit: start-up failures, the log-in questions, the main
menu, help, newsletter, the in-use marker and the closing text."""

import os
import time

import pytest

from doorlib import (SOURCE, Door, MENU_LINES, MENU_PROMPT, MORE_PROMPT, PRESS_ANY_KEY,
                     TITLE_BOTTOM, TITLE_MID, TITLE_TOP)

EXAMPLES = ["Example: DOOR DOORCONF.CFG        (for local or remote use)",
            "         DOOR DOORCONF.CFG LOCAL  (for local mode use)"]
LIGHT_RED, YELLOW = 12, 14


@pytest.mark.parametrize("args,config,lines", [
    ("", None, [("No configuration file given!", LIGHT_RED)] + [(e, YELLOW) for e in EXAMPLES]),
    ("LOCAL", None, [("Must still include a configuration file for local mode use!", LIGHT_RED)]
     + [(e, YELLOW) for e in EXAMPLES]),
    ("local DOOR.CFG", None,
     [("Must still include a configuration file for local mode use!", LIGHT_RED)]),
    ("Node1.cfg LOCAL", None, [("Configuration file ( Node1.cfg ) not found!", LIGHT_RED)]),
    ("DOOR.CFG LOCAL", ["C:\\PCB\\PCBOARD.SYS", "Board", "Sam"],
     [("Configuration file ( DOOR.CFG ) has fewer than 6 lines!", LIGHT_RED)]),
    ("DOOR.CFG LOCAL", ["C:\\PCB\\PCBOARD.SYS", "Board", "Sam", "Sysop"],
     [("Configuration file ( DOOR.CFG ) has fewer than 6 lines!", LIGHT_RED)]),
])
def test_startup_failures_end_with_their_message_and_exit_code_1(args, config, lines):
    with Door(config=config) as door:
        door.start(args)
        assert door.wait_exit() == 1, open(door.path("stderr")).read()
        screen = door.wait_for(lines[0][0])
        rows = door.rows_from(lines[0][0], len(lines))
        assert rows == [text for text, _ in lines], screen
        for text, colour in lines:
            assert door.colours_of(text.strip()) == {colour}
        # Nothing was asked and nothing was created.
        assert "Please enter" not in screen
        assert not os.path.exists(door.path("DORINUSE.LCK"))


def test_configuration_name_keeps_its_letters():
    with Door(config=None) as door:
        door.put("node1.cfg", ["C:\\PCB\\PCBOARD.SYS", "Lower Case Board", "Sam", "Sysop", "1", "0"])
        door.start("node1.cfg LOCAL")
        door.wait_prompt("Please enter your full complete name? ")
        assert door.colours_of("Please enter your full complete name?") == {YELLOW}
        door.line("jane")
        door.wait_prompt("Do you want ANSI graphics (Y/N)? ")
        assert door.colours_of("Do you want ANSI graphics (Y/N)?") == {10}
        door.line("n")
        door.wait_for(PRESS_ANY_KEY)
        # No WELCOME file: the kit's message; the main menu follows.
        assert "File not found - Please report to sysop!" in door.text()
        door.type("x")
        door.wait_for(MENU_PROMPT)


def test_main_menu_screen_and_keys():
    with Door(speed=30) as door:
        door.put("WELCOME", ["Hello @FIRST@ from @BOARDNAME@"])
        door.start()
        door.login(name="john smith", welcome=False)
        door.wait_for("Hello John from The Test Board")
        door.type(" ")
        screen = door.wait_for(MENU_PROMPT).split("\n")
        assert screen[0:3] == [TITLE_TOP, TITLE_MID, TITLE_BOTTOM]
        assert len(TITLE_TOP) == len(TITLE_MID) == 63 and len(MENU_LINES[1]) == 29
        assert screen[3:5] == ["", ""]
        assert screen[5:14] == MENU_LINES
        assert screen[14] == ""
        assert screen[15].startswith("Minutes Remaining: ")
        assert screen[16] == ""
        assert screen[17] == MENU_PROMPT
        assert door.colours_of(TITLE_MID) == {10}
        assert door.colours_of(MENU_LINES[2]) == {14}
        assert door.colours_of(MENU_PROMPT) == {15}

        # Keys outside the menu are not taken; Enter redraws (the minutes left move on).
        minutes = int(screen[15].split(":")[1])
        door.type("xz1")
        time.sleep(3)  # two minutes at thirty times the speed
        assert door.screen()[15] == screen[15] and door.screen()[17] == MENU_PROMPT
        door.key("Enter")
        door.wait_for("Minutes Remaining: %d\n" % minutes, timeout=5, gone=True)
        again = door.screen()
        assert again[0:3] == [TITLE_TOP, TITLE_MID, TITLE_BOTTOM] and again[17] == MENU_PROMPT
        assert int(again[15].split(":")[1]) < minutes

        # D in local mode: straight back to the menu, nothing shown.
        door.type("d")
        time.sleep(0.5)
        screen = door.wait_until(lambda rows: rows[0:3] == [TITLE_TOP, TITLE_MID, TITLE_BOTTOM]
                                 and rows[17] == MENU_PROMPT, "the main menu")
        assert screen[18:23] == [""] * 5
        assert door.running()


@pytest.mark.parametrize("key", ["h", "H"])
def test_help_text_with_its_more_prompts(key):
    with Door() as door:
        door.start()
        door.login(name="mary o'neil")
        door.type(key)
        door.wait_for(MORE_PROMPT)
        # Line 1 has scrolled out of the 23-row work window by now (the caller's screen is
        # checked in the remote test); lines 2 to 23 stand above the prompt.
        screen = door.screen()
        assert screen[0].startswith("advertisement out to the public.")
        assert screen[6] == "<E> ----> Enter A New Ad"
        assert door.colours_of("<E> ----> Enter A New Ad") == {15}
        assert door.colours_of("advertisement out to the public.") == {10}
        assert screen[21].startswith("line. When you are finished entering your text")
        assert screen[22].startswith(MORE_PROMPT)
        door.type("n")  # N at a More prompt does not cut the help short
        door.wait_for("operator has posted", gone=True)
        screen = door.wait_for(MORE_PROMPT)
        rows = door.rows_from("which is useful to find typing errors", 3)
        # Line 26 fills the whole row, so the next text starts one row further down.
        assert rows[1] == "" and rows[2].startswith("to correct any errors")
        door.type("n")
        door.wait_for(PRESS_ANY_KEY)
        rows = door.rows_from("operator has posted", 7)
        # Line 51 fills its row too: two empty rows before the next text.
        assert rows[3] == "newsletter." and rows[4] == "" and rows[5] == ""
        assert rows[6].startswith("Quit Back To BBS - This final option")
        assert "Tolvane's features ZoradUzur which does not require" in door.text()
        door.type("q")
        door.wait_for(MENU_PROMPT)


def test_newsletter_missing_present_and_only_graphics_variant():
    with Door() as door:
        door.put("NEWSLTRG", ["Only the graphics newsletter"])
        door.start()
        door.login(ansi="Y")
        door.type("n")
        text = "Sorry John, no newsletter is currently available to read!"
        snap = door.wait_snapshot(text)
        screen = snap.text()
        assert snap.rows[0] == text
        assert snap.colours_of(text) == {LIGHT_RED}
        assert "graphics newsletter" not in screen
        door.wait_for(MENU_PROMPT)  # after five seconds

        door.put("NEWSLTR", ["Plain news line", "@X0BSecond line"])
        door.type("N")
        door.wait_for(PRESS_ANY_KEY)
        rows = door.screen()
        # An ANSI caller is shown the graphics variant when NEWSLTR is there.
        assert rows[0] == "Reading Tolvane's Newsletter..."
        assert door.colours_of("Reading Tolvane's Newsletter...") == {YELLOW}
        assert rows[1] == "Only the graphics newsletter"
        door.type(" ")
        door.wait_for(MENU_PROMPT)

    with Door() as door:
        door.put("NEWSLTR", ["Plain news line", "@X0BSecond line"])
        door.put("NEWSLTRG", ["Only the graphics newsletter"])
        door.start()
        door.login(ansi="n")
        door.type("n")
        door.wait_for(PRESS_ANY_KEY)
        rows = door.screen()
        assert rows[0:3] == ["Reading Tolvane's Newsletter...", "Plain news line", "Second line"]
        assert door.colours_of("Second line") == {11}


def test_sample_newsletter_and_a_newsletter_that_is_a_directory():
    # The sample of dos/ shows the colour codes it describes, in their colours.
    sample = open(os.path.join(SOURCE, "dos", "NEWSLTR"), "rb").read()
    with Door(files={"NEWSLTR": sample}) as door:
        door.start()
        door.login()
        door.type("N")
        snap = door.wait_snapshot(PRESS_ANY_KEY)
        assert "  0C for light red or 0A for light green." in snap.rows, snap.text()
        assert snap.colours_of("light red") == {LIGHT_RED}
        assert snap.colours_of("light green") == {10}
        assert "X0" not in snap.text()
        door.type(" ")
        door.wait_for(MENU_PROMPT)
        # A NEWSLTR that is a directory cannot be shown: the not-found message.
        os.remove(door.path("NEWSLTR"))
        os.mkdir(door.path("NEWSLTR"))
        door.type("N")
        snap = door.wait_snapshot(PRESS_ANY_KEY)
        assert snap.rows[1] == "File not found - Please report to sysop!", snap.text()
        door.type(" ")
        door.wait_for(MENU_PROMPT)


def test_quit_closes_with_three_dots_a_second_apart():
    with Door(speed=1) as door:
        door.start()
        door.login()
        assert os.path.exists(door.path("DORINUSE.LCK"))
        door.type("Q")
        seen = []
        deadline = time.time() + 10
        while door.running() and time.time() < deadline:
            first = door.screen()[0]
            if first.startswith("Closing Door") and (not seen or seen[-1][1] != first):
                seen.append((time.time(), first))
            time.sleep(0.02)
        assert door.wait_exit() == 0
        if seen[-1][1] != door.screen()[0]:
            seen.append((time.time(), door.screen()[0]))
        stages = [text for _, text in seen]
        # The third dot and Click! come together, right after the third pause.
        assert stages == ["Closing Door", "Closing Door .", "Closing Door . .",
                          "Closing Door . . . Click!"], stages
        for (t0, _), (t1, _) in zip(seen[:3], seen[1:4]):
            assert t1 - t0 > 0.4  # a second apart, whatever the sampling delay
        screen = door.screen()
        assert screen[0:2] == ["Closing Door . . . Click!",
                               "Returning you to The Test Board . . . Please wait . . ."]
        assert door.colours_of("Closing Door") == {10}
        assert door.colours_of(". . .") == {13}
        assert door.colours_of("Click!") == {LIGHT_RED}
        assert door.colours_of("Returning you to The Test Board") == {YELLOW}
        assert door.colours_of("Please wait") == {15}
        assert not os.path.exists(door.path("DORINUSE.LCK"))


def test_marker_present_turns_the_caller_away_and_stays():
    with Door() as door:
        door.put("DORINUSE.LCK", ["Tolvane's - Now Busy - another node"])
        door.start()
        door.login(welcome=False)
        assert door.wait_exit() == 0
        screen = door.screen()
        text = "Sorry, but Tolvane's is in use by the other node."
        assert screen[0] == text
        assert door.colours_of(text) == {LIGHT_RED}
        assert screen[1:3] == ["Closing Door . . . Click!",
                               "Returning you to The Test Board . . . Please wait . . ."]
        assert open(door.path("DORINUSE.LCK"), "rb").read() == (
            b"Tolvane's - Now Busy - another node\r\n")


@pytest.mark.parametrize("answer,shown", [("", "plain"), ("n", "plain"), ("No", "plain"),
                                          ("y", "colour"), ("Yes please", "colour")])
def test_ansi_answer_chooses_the_graphics_welcome(answer, shown):
    with Door() as door:
        door.put("WELCOME", ["plain welcome @USER@/@FIRST@/@BYTELIMIT@/@NODE@"])
        door.put("WELCOMEG", ["colour welcome @USER@/@FIRST@/@BYTELIMIT@/@NODE@"])
        door.start()
        door.login(name="ada", ansi=answer, welcome=False)
        # A one-word name is the first name; local mode has a byte limit of 999 and node 1.
        door.wait_for("%s welcome ADA/Ada/ 999/ 1" % shown)
        door.type(" ")
        door.wait_prompt(MENU_PROMPT)


def test_headless_start_up_failures_go_to_standard_error():
    import subprocess
    import tempfile
    from doorlib import BIN
    with tempfile.TemporaryDirectory() as work:
        with open(os.path.join(work, "DOOR.CFG"), "wb") as f:
            f.write(b"C:\\PCB\\PCBOARD.SYS\r\nBoard\r\nSam\r\nSysop\r\n1\r\n0\r\n")
        cases = [
            ([], ["No configuration file given!"] + EXAMPLES),
            (["NONE.CFG"], ["Configuration file ( NONE.CFG ) not found!"]),
            # Local mode with nobody at a terminal stops instead of waiting for ever.
            (["DOOR.CFG", "LOCAL"], ["Local mode needs the local keyboard of a terminal!"]),
        ]
        for args, lines in cases:
            run = subprocess.run([os.path.abspath(BIN)] + args, cwd=work, stdin=subprocess.DEVNULL,
                                 capture_output=True, timeout=20)
            assert run.returncode == 1
            assert run.stderr.decode().splitlines() == lines, args
        assert not os.path.exists(os.path.join(work, "DORINUSE.LCK"))


def test_terminated_door_leaves_no_marker_and_puts_the_terminal_back():
    import signal
    with Door(speed=1) as door:
        door.start()
        door.login()
        assert os.path.exists(door.path("DORINUSE.LCK"))
        os.kill(door.door_pid(), signal.SIGTERM)
        assert door.wait_exit() == 0
        assert not os.path.exists(door.path("DORINUSE.LCK"))
        # The terminal is back in its normal mode: the shell's line discipline echoes again.
        door.tmux("send-keys", "-t", "door", "-l", "echoed")
        deadline = time.time() + 5
        while "echoed" not in door.tmux("capture-pane", "-p", "-t", "door").stdout:
            assert time.time() < deadline, "typed text not echoed"
            time.sleep(0.05)


def test_marker_that_cannot_be_made_ends_the_visit_with_a_message():
    with Door() as door:
        door.start(user=65534 if os.getuid() == 0 else None)
        os.chmod(door.dir, 0o555)  # read-only door directory, once the door is started
        try:
            door.login(welcome=False)
            assert door.wait_exit() == 0
        finally:
            os.chmod(door.dir, 0o777)
        text = "Sorry, but Tolvane's cannot create its in-use file DORINUSE.LCK."
        assert door.screen()[0:3] == [text, "Closing Door . . . Click!",
                                      "Returning you to The Test Board . . . Please wait . . ."]
        assert door.colours_of(text) == {LIGHT_RED}
        assert not os.path.exists(door.path("DORINUSE.LCK"))
