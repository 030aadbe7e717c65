"""The sysop's keys at the local terminal (tmux sends them as the terminal's escape sequences):
the flag keys and the status line, the shell, sending the caller back, and the chat with a
remote caller. Bytes from the caller never act as sysop keys."""

import os
import re
import struct
import time

from doorlib import Door, MENU_PROMPT
from visit import Visit


def status_rows(door):
    rows = door.screen()
    return rows[23].ljust(80), rows[24].ljust(80)


def wait_status(door, check, what):
    return door.wait_until(lambda rows: check(rows[23].ljust(80), rows[24].ljust(80)), what)


def test_flag_keys_show_on_the_status_line_and_f8_ends_the_visit():
    with Door() as door:
        door.start()
        door.login()
        row24, row25 = status_rows(door)
        assert row24[39:43] == "(BA)" and row25[72] == " "  # as the local log-in sets them
        steps = [
            ("F3", "(PBA)", " "), ("F4", "(PA)", " "), ("F7", "(P)", " "), ("F4", "(PB)", " "),
            ("F7", "(PBA)", " "),
            ("M-n", "(PBA)", "N"), ("M-x", "(PBA)", "X"), ("M-x", "(PBA)", " "),
            ("M-n", "(PBA)", "N"), ("F3", "(BA)", "N"), ("F4", "(A)", "N"), ("F7", "()", "N"),
            ("F9", "()", "N"),  # not a sysop key
        ]
        for key, flags, letter in steps:
            door.key(key)
            wait_status(door, lambda r24, r25: r24[39:39 + len(flags) + 1] == flags + " "
                        and r25[72] == letter and re.match(r"\d\d:\d\d", r25[73:78]),
                        "%s to show %s and %r" % (key, flags, letter))
        # The letter blinks, grey on black.
        raw = door.tmux("capture-pane", "-p", "-e", "-t", "door").stdout.split("\n")[24]
        assert re.search(r"\x1b\[5m(\x1b\[[0-9;]*m)*N", raw), repr(raw)

        # D from the local console: straight back to the main menu, no files made.
        door.type("d")
        door.wait_prompt(MENU_PROMPT)
        assert "Compressing" not in door.text()
        assert not os.path.exists(door.path("TOLVANES.TXT"))

        door.key("F8")
        door.wait_for("Sysop requested you return to The Test Board...")
        assert door.colours_of("Sysop requested you return") == {12}
        door.wait_for("Returning you to The Test Board")
        assert door.wait_exit() == 0


def test_shell_for_the_sysop_only_then_the_caller_is_sent_back():
    marker = "SHELL_RAN"
    v = Visit(drop="PCBOARD.SYS", env={"SHELL": "/bin/sh", "PS1": "sysop-shell> "})
    try:
        v.start()
        # A caller who sends code 0 and the scan code of F5 (or of F8) gets no shell.
        v.caller.send("\x00?\x00B")
        time.sleep(1.0)
        assert "exited to DOS" not in v.caller.text()
        assert v.door.running()

        v.door.key("F5")
        v.caller.wait_for("Sysop has exited to DOS, please wait...")
        assert v.caller.colours_of("Sysop has exited to DOS") == {11}
        v.door.wait_for("sysop-shell>", timeout=10)  # on the sysop's terminal
        v.door.line("ls WP40.BSV > SEEN.TXT; touch %s; exit" % marker)
        v.caller.wait_for("Thank you for waiting!")
        v.door.wait_for("Thank you for waiting!")  # the door's screen is back
        assert os.path.exists(v.door.path(marker))
        assert open(v.door.path("SEEN.TXT")).read() == "WP40.BSV\n"
        assert not os.path.exists(v.door.path("WP40.BSV"))

        v.door.key("F8")
        v.caller.wait_for("Sysop requested you return to The Test Board...")
        assert v.caller.colours_of("Sysop requested you return") == {12}
        v.caller.wait_for("Closing Door")
        # The beep follows the text; by the close-down's text it has surely come.
        assert "\x07" in v.since(0).split("Sysop requested you return")[1][:80]
        assert v.door.wait_exit() == 0
        assert open(v.door.path("PCBOARD.SYS"), "rb").read() != v.original
    finally:
        v.close()


def wait_since(v, mark, text, timeout=10):
    """Waits until text arrives at the caller after the mark."""
    deadline = time.monotonic() + timeout
    while text not in v.since(mark):
        assert time.monotonic() < deadline, "no %r in %r" % (text, v.since(mark))
        time.sleep(0.05)


def time_left(door):
    """The minutes left on the local status line."""
    return int(re.search(r"Timeleft : +(-?\d+)", door.screen()[23]).group(1))


def clock_minutes(text):
    h, m = text.split(":")
    return int(h) * 60 + int(m)


def test_chat_over_a_half_answer():
    v = Visit(drop="PCBOARD.SYS")
    try:
        v.start()
        v.caller.send("E")
        v.caller.wait_for(" 1.>:")
        v.caller.send("HALF ")
        v.door.wait_for(" 1.>:HALF")
        left_before = time_left(v.door)
        v.door.key("F10")
        screen = v.caller.wait_for("This is Sam Sysop.")
        started = re.search(r"Sysop started chat at (\d\d:\d\d)", screen).group(1)
        assert v.caller.colours_of("Sysop started chat at") == {15}
        greeting = "Hello, JOHN SMITH. This is Sam Sysop. "
        assert greeting.strip() in screen

        # Both sides type on the greeting's line; Enter starts a new line.
        v.caller.send("hi sam")
        v.caller.wait_for(greeting + "hi sam")
        v.door.type(" and hello john")
        v.caller.wait_for("hi sam and hello john")
        assert v.caller.colours_of("hi sam") == {15}
        assert v.caller.colours_of("and hello john") == {10}
        v.caller.send("\r")

        # A line that runs past column 78 moves its last, unfinished word to the next line.
        words = "the bicycle is red and hardly used and the price is fair for such a fine " \
                "machinery"
        v.caller.send(words)
        cut = words[:78].rfind(" ")
        v.caller.wait_for(words[cut + 1:])
        rows = v.caller.text().split("\n")
        i = rows.index(words[:cut])
        assert rows[i + 1] == words[cut + 1:]

        # Keep the chat going for over two minutes of the door's (sped-up) clock.
        time.sleep(14)
        v.door.key("Escape")
        screen = v.caller.wait_for("Sysop ended chat at")
        ended = re.search(r"Sysop ended chat at (\d\d:\d\d)", screen).group(1)
        v.door.wait_for(" 1.>:HALF\n")
        left_after = time_left(v.door)
        deadline = time.monotonic() + 10
        while [r for r in v.caller.text().split("\n") if r][-1] != " 1.>:HALF":
            assert time.monotonic() < deadline, v.caller.text()
            time.sleep(0.05)
        v.caller.line("DONE")
        v.caller.wait_for(" 2.>:")
        v.caller.line("")
        v.caller.wait_for("Which Option [L,R,S,A]==>")
        mark = v.mark()
        v.caller.send("L")  # the list shows the whole answer as line 1
        wait_since(v, mark, "to continue:")
        assert " 1.>:HALF DONE" in v.since(mark)
        v.caller.send(" ")
        wait_since(v, mark, "Which Option [L,R,S,A]==>")
        mark = v.mark()
        v.caller.send("S")
        wait_since(v, mark, MENU_PROMPT, timeout=20)
        assert "HALF DONE" in open(v.door.path("TOLVANES.DAT"), encoding="latin-1").read()
        v.caller.send("Q")
        assert v.door.wait_exit() == 0
        # The chat's whole minutes come back as credit in the drop file (offset 78).
        credit = struct.unpack("<h", open(v.door.path("PCBOARD.SYS"), "rb").read()[78:80])[0]
        span = clock_minutes(ended) - clock_minutes(started)
        assert credit - 10 >= 2
        assert credit - 10 in (span - 1, span)
        # ... and to the caller's deadline: the time left did not drop by the chat's length.
        assert left_after >= left_before - 1, (left_before, left_after, credit)
    finally:
        v.close()


def test_the_boards_sysop_and_highest_node_reach_the_chat_and_the_drop_file():
    # --sysop in place of configuration lines 3 and 4, first name first; -N 99999 is the
    # highest node number there is, and DOOR.SYS is written back with it.
    v = Visit(drop="DOOR.SYS", items=" -N 99999 --sysop 'Jane Doe'")
    try:
        v.start()
        v.door.key("F10")
        v.caller.wait_for("This is Jane Doe.")
        v.door.key("Escape")
        v.caller.wait_for("Sysop ended chat at")
        v.caller.wait_for(MENU_PROMPT)
        v.caller.send("Q")
        assert v.door.wait_exit() == 0
        assert open(v.door.path("DOOR.SYS"), "rb").read().split(b"\r\n")[3] == b" 99999 "
    finally:
        v.close()
