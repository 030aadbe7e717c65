"""The caller's keys as today's terminals send them, in the ad editor's line input and at the main
menu, for an ANSI and a plain-text caller: DEL erases like back-space, the escape sequences of
cursor, editing and function keys are no text and no menu key, whether they come in one read
or two, and a lone ESC or an unfinished sequence gives way to the keys typed after the pause.

The door's clock runs at its own speed here, so its pause before a lone ESC counts (a quarter
second) is real time: a split sequence has its second half sent well inside it, and the keys
after a lone ESC or an unfinished sequence follow well after it."""

import os
import re
import time

import pytest

from doorlib import MENU_PROMPT
from visit import Visit

INSIDE = 0.02  # seconds between the halves of a split sequence
AFTER = 1.0  # seconds after a lone ESC or an unfinished sequence

# name, the caller's stream (pieces sent with a gap between), the echo, the stored line
LINE_CASES = [
    ("DEL", [b"abc\x7fd"], "abc\b \bd", "abd"),
    ("BS", [b"abc\x08d"], "abc\b \bd", "abd"),
    ("Left, Left", [b"ab\x1b[D\x1b[Dc"], "abc", "abc"),
    ("Ctrl+Right", [b"ab\x1b[1;5Cc"], "abc", "abc"),
    ("F1 (SS3)", [b"ab\x1bOPc"], "abc", "abc"),
    ("Insert", [b"ab\x1b[2~c"], "abc", "abc"),
    ("lone ESC", [b"ab\x1b", b"c"], "abc", "abc"),
    ("split over two reads", [b"ab\x1b[", b"Dc"], "abc", "abc"),
    ("unfinished, then letters", [b"ab\x1b[1;", b"cd"], "abcd", "abcd"),
]

# Sequences ending in a menu letter (D download, H help, E, R, N, Q) or holding one.
MENU_STREAMS = [b"\x1b[D", b"\x1b[H", b"\x1b[E", b"\x1bOQ", b"\x1bOR", b"\x1b[1;5D", b"\x1bOD",
                b"\x1b[2~", b"\x1bOP", b"\x1bd", b"\x1bq"]

SGR = re.compile(r"\x1b\[[0-9;]*m")


def send_pieces(v, pieces, gap):
    for i, piece in enumerate(pieces):
        if i > 0:
            time.sleep(gap)
        v.caller.send_bytes(piece)


@pytest.mark.parametrize("graphics", ["GR", "NG"], ids=["ansi", "plain"])
def test_caller_keys_in_line_input_and_at_the_main_menu(graphics):
    v = Visit(speed=1, graphics=graphics)
    try:
        v.start()
        at = v.mark()
        v.caller.send("E")
        typing = "\x1b[1;37;40m" * 2 if graphics == "GR" else ""  # the prompt's typing colour
        for k, (name, pieces, echo, _) in enumerate(LINE_CASES, 1):
            prompt = "%2d.>:" % k
            at = v.wait_index(prompt, at) + len(prompt)
            gap = AFTER if name in ("lone ESC", "unfinished, then letters") else INSIDE
            send_pieces(v, pieces, gap)
            v.caller.send("\r")
            end = v.wait_index("\r\n", at)
            assert v.since(0)[at:end] == typing + echo, name
            at = end
        v.wait_index("%2d.>:" % (len(LINE_CASES) + 1), at)
        v.caller.send("\r")
        v.caller.wait_for("Which Option [L,R,S,A]==>")
        v.caller.send("S")
        v.caller.wait_for(MENU_PROMPT, timeout=20)
        lines = open(v.door.path("TOLVANES.DAT"), "rb").read().decode("latin-1").split("\r\n")
        stored = [case[3] for case in LINE_CASES]
        at = lines.index(stored[0])
        assert lines[at:at + len(stored)] == stored

        # At the main menu: no part of a sequence is a menu key; after a lone ESC and after
        # an unfinished sequence, the next letter is.
        mark = v.mark()
        for stream in MENU_STREAMS:
            v.caller.send_bytes(stream)
        send_pieces(v, [b"\x1b", b"\x1b[1", b"h"], AFTER)
        end = v.wait_index("Welcome to Tolvane's", mark)
        assert SGR.sub("", v.since(mark)[:end - mark]) == "h\r\n\x0c"
        assert not os.path.exists(v.door.path("TOLVANES.ZIP"))
    finally:
        v.close()
