"""The database download as a remote caller uses it: D compresses TOLVANES.DAT, the caller
picks a protocol, the protocol script sends TOLVANES.ZIP down the line while the door waits,
and the caller's own lrzsz receiver takes it. Then the door talks to the caller again."""

import os
import re
import subprocess
import tempfile
import time
import zipfile

import pytest

from doorlib import MENU_PROMPT
from receiver import receive
from visit import Visit

DATABASE = [""] + ["=" * 70, "DATE: 12-20-2026 TIME: 10:00:00 FROM: JOHN SMITH", "=" * 70,
                   "FOR SALE: RED BICYCLE, HARDLY USED", "=" * 70] * 40
PROTOCOL_LINES = [
    "Available Protocols:",
    "",
    "<X> ---> Xmodem CRC",
    "<K> ---> Xmodem 1K",
    "<Y> ---> Ymodem (DSZ)",
    "<G> ---> Ymodem-G (Reliable Connections Only)",
    "<Z> ---> Zmodem (DSZ)",
    "<M> ---> DSZ MobyTurbo",
    "<N> ---> None-Cancel",
    "",
    "Select Protocol==>",
]

# command-line items of the door, key, start message, receiver on the caller's side
RUNS = [
    ("", "Z", "Start Your Zmodem Download Now (Ctrl-X) Aborts...", ["rz"]),
    ("", "x", "Start Your Xmodem CRC Download Now (Ctrl-X) Aborts...",
     ["rx", "-c", "TOLVANES.ZIP"]),
    # A UTF-8 line: the door's texts are translated, the transfer is not.
    (" UTF8", "Z", "Start Your Zmodem Download Now (Ctrl-X) Aborts...", ["rz"]),
]


@pytest.fixture
def visit(request):
    items = getattr(request, "param", "")
    v = Visit(speed=1, items=items, encoding="utf-8" if "UTF8" in items else "cp437")
    yield v
    v.close()


@pytest.mark.parametrize("visit,key,start_message,receiver", RUNS, indirect=["visit"],
                         ids=["zmodem", "xmodem", "zmodem-utf8"])
def test_caller_downloads_the_database(visit, key, start_message, receiver):
    v = visit
    v.door.put("TOLVANES.DAT", DATABASE)
    v.start()
    v.caller.send("D")
    screen = v.caller.wait_for("Select Protocol==>", timeout=20)
    rows = screen.split("\n")
    first = rows.index("Available Protocols:")
    assert rows[first - 2:first + len(PROTOCOL_LINES)] == [
        "Compressing TOLVANES.ZIP Please Wait...", ""] + PROTOCOL_LINES
    assert v.caller.colours_of("<Z> ---> Zmodem (DSZ)") == {14}
    assert v.caller.colours_of("Available Protocols:") == {10}

    v.caller.send(key)
    v.caller.wait_for(start_message)
    v.pause_caller()
    # Zmodem's message ends its line before the script starts; Xmodem's leaves the cursor on it.
    after = v.since(0).split(start_message, 1)[1]
    assert after.startswith("\r\n") if key == "Z" else after == "", repr(after[:40])
    caller_dir = tempfile.mkdtemp(prefix="tv_caller_")
    marks = {}
    rc, errors = receive(v.caller.master, receiver, caller_dir, marks=marks)
    ended = marks["last_sent"]  # the transfer cannot have ended before the receiver's last word
    mark = v.mark()
    v.resume_caller()

    got = [n for n in os.listdir(caller_dir) if n.upper() == "TOLVANES.ZIP"]
    assert got, errors.decode("latin-1")
    path = os.path.join(caller_dir, got[0])
    assert subprocess.run(["unzip", "-t", path], capture_output=True).returncode == 0
    with zipfile.ZipFile(path) as z:
        assert z.read("TOLVANES.TXT") == open(v.door.path("TOLVANES.DAT"), "rb").read()

    # Five seconds after the transfer the main menu comes back, and the line works both ways.
    v.caller.wait_for(MENU_PROMPT, timeout=15)
    deadline = time.monotonic() + 15
    while MENU_PROMPT not in v.since(mark):
        assert time.monotonic() < deadline, "no main menu after the transfer"
        time.sleep(0.05)
    assert time.monotonic() - ended > 4
    assert not os.path.exists(v.door.path("WP40.BSV"))
    v.caller.send("Q")
    v.caller.wait_for("Closing Door")
    assert v.door.wait_exit() == 0


def test_download_without_database_then_cancel_and_redraw(visit):
    v = visit
    v.start()
    v.caller.send("D")
    screen = v.caller.wait_for("Sorry John, no database exist to send you!")
    assert screen.split("\n")[0] == "Sorry John, no database exist to send you!"  # cleared first
    assert v.caller.colours_of("Sorry John") == {12}
    v.caller.wait_for(MENU_PROMPT, timeout=15)
    for name in ("TOLVANES.TXT", "TOLVANES.ZIP", "TOLVANES.TMP"):
        assert not os.path.exists(v.door.path(name)), name

    v.door.put("TOLVANES.DAT", DATABASE)
    mark = v.mark()
    v.caller.send("D")
    v.caller.wait_for("Select Protocol==>", timeout=20)
    zipped = os.stat(v.door.path("TOLVANES.ZIP")).st_mtime_ns
    v.caller.send("\r")  # Enter: the list again, under the first one, nothing compressed again
    deadline = time.monotonic() + 10
    while v.since(mark).count("Select Protocol==>") < 2:
        assert time.monotonic() < deadline, v.since(mark)
        time.sleep(0.05)
    v.caller.send("q")  # not a protocol key: ignored
    v.caller.send("n")
    v.caller.wait_for(MENU_PROMPT)
    deadline = time.monotonic() + 10
    while MENU_PROMPT not in v.since(mark):
        assert time.monotonic() < deadline, v.since(mark)
        time.sleep(0.05)
    seen = v.since(mark)
    assert seen.count("Compressing TOLVANES.ZIP Please Wait...") == 1
    assert seen.count("Available Protocols:") == 2
    assert "\x0c" not in seen[seen.index("Compressing"):seen.rindex("Select Protocol==>")]
    assert "Ready To Send" not in seen
    assert os.stat(v.door.path("TOLVANES.ZIP")).st_mtime_ns == zipped
    for name in ("TOLVANES.TXT", "TOLVANES.ZIP", "TOLVANES.TMP"):
        assert os.path.exists(v.door.path(name)), name
    assert open(v.door.path("TOLVANES.TXT"), "rb").read() == \
        open(v.door.path("TOLVANES.DAT"), "rb").read()
    v.caller.send("Q")
    assert v.door.wait_exit() == 0
