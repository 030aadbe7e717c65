"""A reader shown an ad that tries to take over the screen: with SAFEADS the ad's macro words
show as the text the caller typed (no form feed, no bell, no name filled in), its colour codes
still work, and the reader's colour is back before the next line, so the prompt after the ads
has its own colours. Without SAFEADS the ads show as they always have."""

from doorlib import MENU_PROMPT, PRESS_ANY_KEY
from visit import Visit

RULE = "=" * 70
HOSTILE = "@CLS@@BEEP@@BEEP@ BUY NOW @USER@"
COLOURED = "@X1FBLUE TENT @XbBLINKING"
DATABASE = ["", RULE, "DATE: 12-20-2026 TIME: 10:00:00 FROM: MARY JONES", RULE, HOSTILE, RULE,
            "", RULE, "DATE: 12-21-2026 TIME: 11:00:00 FROM: JANE DOE", RULE, COLOURED, RULE]
ESC = "\x1b"


def read_ads(items):
    v = Visit(speed=10, items=items)
    try:
        v.door.put("TOLVANES.DAT", DATABASE)
        v.start()
        mark = v.mark()
        v.caller.send("R")
        v.caller.wait_for(PRESS_ANY_KEY)
        shown = v.since(mark)
        stored = open(v.door.path("TOLVANES.DAT"), "rb").read()
        v.caller.send(" ")
        v.caller.wait_for(MENU_PROMPT)
        v.caller.send("Q")
        assert v.door.wait_exit() == 0
        assert stored == open(v.door.path("TOLVANES.DAT"), "rb").read()
        return shown[shown.index("Reading Tolvane's Database..."):]
    finally:
        v.close()


def test_with_safeads_the_hostile_ad_is_shown_as_typed():
    shown = read_ads(" SAFEADS")
    assert "\x0c" not in shown and "\x07" not in shown
    assert HOSTILE + "\r\n" in shown
    assert "JOHN SMITH" not in shown
    # The colour codes still work; after the ad, normal attributes and the reader's yellow on
    # black come back before the closing rule.
    assert ESC + "[1;37;44mBLUE TENT " + ESC + "[5mBLINKING\r\n" in shown
    assert "BLINKING\r\n" + ESC + "[0m" + ESC + "[1;33;40m" + RULE in shown
    prompt = shown[shown.index("BLINKING"):]
    assert ESC + "[1;33;40m" + " " * 25 + "Press [" in prompt


def test_without_safeads_the_ads_show_as_they_always_have():
    shown = read_ads("")
    hostile = shown[shown.index("FROM: MARY JONES"):shown.index("DATE: 12-21-2026")]
    assert "\x0c\x07\x07 BUY NOW JOHN SMITH\r\n" in hostile
    # The blue background of the coloured ad stays for the prompt after it.
    prompt = shown[shown.index("BLINKING"):]
    assert ESC + "[1;33;44m" + " " * 25 + "Press [" in prompt
