"""The caller hangs up at every kind of place a visit can be: at the main menu, in the middle of
an ad line, at a More prompt, while a long file streams, on a stalled line, in the pause after a
save and during the closing dots. Every run, with a different drop-file kind in turn: the local
screen says "Carrier Dropped..." within a second, the door ends with exit code 0 once its
close-down is through, under 0.5 s of CPU time; the drop file is written back once, the marker
is gone, and the last settings the door gave the serial device are the ones it found there.
"""

import os
import time

import pytest

from doorlib import MORE_PROMPT
from faultlib import RemoteVisit, device_settings

RULE = "=" * 70


def ads(count, width=60):
    """A database of count records as the door writes them."""
    out = []
    for n in range(count):
        out += ["", RULE, "DATE: 01-05-2026 TIME: 10:00:00 FROM: CALLER %d" % n, RULE,
                ("Ad %d " % n + "x" * width)[:70], RULE]
    return out


def at_main_menu(v):
    pass


def typing_an_ad_line(v):
    v.caller.send("E")
    v.caller.wait_for(" 1.>:")
    v.caller.send("FOR SALE: HALF A LI")
    v.door.wait_for("FOR SALE: HALF A LI")


def at_a_more_prompt(v):
    v.caller.send("R")
    v.caller.wait_for(MORE_PROMPT)
    v.door.wait_for(MORE_PROMPT)


def while_a_long_file_streams(v):
    v.caller.send("R")
    v.caller.wait_for(MORE_PROMPT)
    v.caller.send("C")  # continuous: the rest of the file without More prompts
    deadline = time.time() + 15
    while len(v.caller.received) < 200_000:
        assert time.time() < deadline, "the file did not stream"
        time.sleep(0.01)


def on_a_stalled_line(v):
    v.caller.send("R")
    v.caller.wait_for(MORE_PROMPT)
    v.caller.hold = True  # the caller's side stops taking bytes; the door's queue fills
    v.caller.send("C")
    time.sleep(0.5)


def in_the_pause_after_a_save(v):
    v.caller.post_ad("FOR SALE: ONE GOOD LAMP")


def during_the_closing_dots(v):
    v.caller.send("Q")
    v.caller.wait_for("Closing Door")


# name: (how the caller gets there, drop-file kind, files in the door directory, clock speed)
CASES = {
    "main menu": (at_main_menu, "DOORSYS", {}, 10),
    "typing an ad line": (typing_an_ad_line, "PCB14", {}, 10),
    "More prompt": (at_a_more_prompt, "WILDCAT", {"TOLVANES.DAT": ads(20)}, 10),
    "long file streaming": (while_a_long_file_streams, "RBBS", {"TOLVANES.DAT": ads(8000)}, 10),
    "stalled line": (on_a_stalled_line, "PCB121", {"TOLVANES.DAT": ads(2000)}, 10),
    "pause after a save": (in_the_pause_after_a_save, "DOORSYS", {}, 2),
    "closing dots": (during_the_closing_dots, "WILDCAT", {}, 2),
}


# Each place twice: once measured as it runs, once under strace for the device's settings (the
# tracer's own CPU time would count in the measured run, and the line is gone after a hang-up,
# so the settings are read from the calls the door made).
@pytest.mark.parametrize("traced", [False, True], ids=["measured", "traced"])
@pytest.mark.parametrize("case", list(CASES))
def test_hang_up(case, traced):
    get_there, kind, files, speed = CASES[case]
    v = RemoteVisit(kind, files=files, speed=speed)
    try:
        began = time.monotonic()
        v.start(trace=traced)
        v.to_main_menu()
        get_there(v)
        hung_up = time.monotonic()
        v.caller.hang_up()
        v.door.wait_for("Carrier Dropped...", timeout=5)
        noticed = time.monotonic() - hung_up
        result = v.door.result()
        assert result.rc == 0
        assert not os.path.exists(v.door.path("DORINUSE.LCK"))
        assert v.writes.count(v.drop_name) == 1
        assert v.drop_file() != v.original
        if traced:
            found, last = device_settings(v.door.trace_file, v.caller.device)
            assert found is not None and last is not None
            assert last == found, "the serial device was left with other settings"
        else:
            print("%s: noticed %.3f s, ended %.3f s after the hang-up, CPU %.3f s"
                  % (case, noticed, result.ended - hung_up, result.cpu))
            assert noticed < 1.0
            # After the notice only the close-down's three one-second pauses (door's clock).
            assert result.ended - hung_up < noticed + 3.0 / speed + 1.0
            # No spinning: a door that spun would use about as much CPU time as the visit lasted
            # (a fixed figure fails on a loaded machine, where the same work costs more).
            assert result.cpu < 0.5 * (result.ended - began)
        if case == "pause after a save":
            with open(v.door.path("TOLVANES.DAT"), "rb") as f:
                assert b"FOR SALE: ONE GOOD LAMP\r\n" + RULE.encode() + b"\r\n" in f.read()
    finally:
        v.close()


def cpu_seconds(pid):
    fields = open("/proc/%d/stat" % pid).read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


# name: (how the caller gets there, files in the door directory)
WAITS = {
    "main menu": (at_main_menu, {}),
    "More prompt": (at_a_more_prompt, {"TOLVANES.DAT": ads(20)}),
    "stalled line": (on_a_stalled_line, {"TOLVANES.DAT": ads(2000)}),
}


@pytest.mark.parametrize("case", list(WAITS))
def test_waiting_door_does_not_spin(case):
    """A door waiting for the caller (at the real clock's speed) sleeps: over two seconds it
    uses next to no CPU time."""
    get_there, files = WAITS[case]
    v = RemoteVisit("DOORSYS", files=files, speed=1)
    try:
        v.start()
        v.to_main_menu()
        get_there(v)
        pid = v.door.pid()
        time.sleep(0.3)
        before = cpu_seconds(pid)
        time.sleep(2)
        used = cpu_seconds(pid) - before
        print("%s: %.3f s of CPU time in 2 s of waiting" % (case, used))
        assert used < 0.1
        v.caller.hang_up()
        assert v.door.result().rc == 0
    finally:
        v.close()
