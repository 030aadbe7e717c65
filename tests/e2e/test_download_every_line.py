"""Downloads that come home on every kind of line: lrzsz's rz, rb and rx on the caller's side,
run to their own end. The archive is whole, the sender's last bytes ("OO" after the receiver's
ZFIN) reach the receiver, the main menu comes back soon after the receiver ends and nothing
follows it, and the door logs one download. Also: Zmodem through a line that rewrites the
door's output as some boards do, what the caller sends after a transfer, a cancel, and a
hang-up or a stop signal in mid-transfer."""

import os
import re
import signal
import subprocess
import tempfile
import time
import zipfile

import pytest

from doorlib import MENU_PROMPT
from line_caller import KINDS, LineDoor

DATABASE = b"\r\n" + b"=" * 70 + b"\r\nDATE: 12-20-2026 TIME: 10:00:00 FROM: ANN\r\n" + \
    bytes(range(256)) * 4 + b"\t\x0c\n" * 50 + os.urandom(3000) + b"\r\n"
RECEIVERS = {"Z": ["rz"], "Y": ["rb"], "X": ["rx", "-c", "TOLVANES.ZIP"]}
SGR = re.compile(rb"\x1b\[[0-9;]*[A-Za-z]")


def board_rewrite():
    """What a board that rewrites the door's output does: LF to CR LF, FF to a clear and home,
    TAB to blanks up to the next tab stop."""
    column = [0]

    def rewrite(data):
        out = bytearray()
        for b in data:
            if b == 10:
                out += b"\r\n"
                column[0] = 0
            elif b == 12:
                out += b"\x1b[2J\x1b[H"
                column[0] = 0
            elif b == 9:
                blanks = 8 - column[0] % 8
                out += b" " * blanks
                column[0] += blanks
            else:
                out.append(b)
                column[0] = 0 if b == 13 else column[0] + 1
        return bytes(out)
    return rewrite


def start_download(door, key):
    with open(door.path("TOLVANES.DAT"), "wb") as f:
        f.write(DATABASE)
    door.to_menu()
    door.caller.send("D")
    door.caller.wait_for("Select Protocol==>")
    door.caller.send(key)
    return door.caller.wait_for("Download Now (Ctrl-X) Aborts...")


def check_archive(folder):
    path = os.path.join(folder, "TOLVANES.ZIP")
    assert os.path.exists(path), os.listdir(folder)
    test = subprocess.run(["unzip", "-t", path], capture_output=True)
    assert test.returncode == 0, test.stdout
    with zipfile.ZipFile(path) as z:
        assert z.read("TOLVANES.TXT") == DATABASE


def download_and_back(door, key, receiver=None):
    """One download to the end: the archive, the "OO", the menu back within 6 s of the
    receiver's end and nothing after it; then Q."""
    start_download(door, key)
    got = tempfile.mkdtemp(prefix="tv_got_")
    try:
        back = door.caller.mark()
        rc, errors, oo, ended = door.caller.receive(receiver or RECEIVERS[key], got)
        check_archive(got)
        assert rc == 0, errors.decode("latin-1")
        if key == "Z":
            assert oo, "the sender's OO never came: " + errors.decode("latin-1")
        prompt_end = door.caller.wait_for(MENU_PROMPT, back, timeout=10)
        assert time.monotonic() - ended < 6
        time.sleep(1)
        after = door.caller.since(prompt_end)
        assert SGR.sub(b"", after) == b"", after
        menu = door.caller.since(back)
        assert b"Compressing" not in menu and b"Select Protocol" not in menu, menu
    finally:
        subprocess.run(["rm", "-rf", got])
    door.caller.send("Q")
    assert door.proc.wait(timeout=30) == 0, door.stderr()
    assert door.log().count("download:") == 1, door.log()
    for name in ("TOLVANES.TXT", "TOLVANES.ZIP", "TOLVANES.TMP", "WP40.BSV"):
        assert not os.path.exists(door.path(name)), name


@pytest.mark.parametrize("key", ["Z", "Y", "X"])
@pytest.mark.parametrize("kind", KINDS)
def test_each_protocol_comes_home_on_each_kind_of_line(kind, key):
    door = LineDoor(kind)
    try:
        download_and_back(door, key)
    finally:
        door.close()


def test_zmodem_comes_home_through_a_board_that_rewrites_the_doors_output():
    door = LineDoor("socket", rewrite=board_rewrite())
    try:
        download_and_back(door, "Z")
    finally:
        door.close()


def test_the_senders_progress_stays_off_a_line_that_is_the_doors_standard_error():
    door = LineDoor("stdio", errors_on_line=True)
    try:
        download_and_back(door, "Z")
        assert b"Bytes Sent" not in door.caller.during
        assert "SZDSZ.BAT: Transfer complete\n" in door.log(), door.log()
    finally:
        door.close()


@pytest.mark.parametrize("kind", ["socket", "device"])
def test_the_senders_progress_goes_to_the_log_where_standard_error_is_no_terminal(kind):
    # A board may pass the door's standard error on to the caller (Synchronet's standard I/O
    # does): with no terminal there, the progress goes to the log.
    door = LineDoor(kind)
    try:
        download_and_back(door, "Z")
        assert "Bytes Sent" not in door.stderr(), door.stderr()
        assert "SZDSZ.BAT: Transfer complete\n" in door.log(), door.log()
    finally:
        door.close()


def test_what_the_caller_sends_after_a_transfer_is_no_key_until_the_line_is_quiet():
    # The clock runs at twice its speed: the pause after the transfer is 2.5 s here. A "d"
    # (the menu's download key) comes in its middle, then one every 0.4 s until 4 s: each is
    # dropped, and the menu comes only once the line has been quiet.
    door = LineDoor("device", speed=2)
    try:
        start_download(door, "Z")
        got = tempfile.mkdtemp(prefix="tv_got_")
        back = door.caller.mark()
        rc, errors, oo, ended = door.caller.receive(["rz"], got)
        subprocess.run(["rm", "-rf", got])
        assert rc == 0 and oo, errors
        time.sleep(1.2)
        while time.monotonic() - ended < 4:
            door.caller.send("d")
            last = time.monotonic()
            time.sleep(0.4)
        assert MENU_PROMPT.encode() not in door.caller.since(back)
        door.caller.wait_for(MENU_PROMPT, back, timeout=10)
        assert time.monotonic() - last > 0.4  # a quiet (door) second after the last key
        time.sleep(1)
        assert b"Compressing" not in door.caller.since(back)
        door.caller.send("Q")
        assert door.proc.wait(timeout=30) == 0, door.stderr()
        assert door.log().count("download:") == 1
    finally:
        door.close()


@pytest.mark.parametrize("kind,how", [("device", "cancel"), ("socket", "cancel"),
                                      ("stdio", "killed"), ("telnet", "killed")])
def test_a_cancelled_transfer_gives_the_menu_back_without_stray_keys(kind, how):
    door = LineDoor(kind)
    try:
        start_download(door, "Z")
        back = door.caller.mark()
        if how == "cancel":
            door.caller.wait_for(b"**\x18B00")  # the sender's first header
            # What lrzsz sends to cancel: ten CANs, ten back-spaces.
            door.caller.send(b"\x18" * 10 + b"\x08" * 10)
        else:
            # The receiver is killed once it has answered; the caller types Ctrl-X, as the
            # door told (lrzsz's sender may wait for an answer for ever).
            got = tempfile.mkdtemp(prefix="tv_got_")
            door.caller.receive(["rz"], got, killed=True)
            subprocess.run(["rm", "-rf", got])
            for _ in range(5):
                time.sleep(0.1)
                door.caller.send(b"\x18")
        prompt_end = door.caller.wait_for(MENU_PROMPT, back, timeout=15)
        time.sleep(1)
        assert SGR.sub(b"", door.caller.since(prompt_end)) == b""
        assert b"Compressing" not in door.caller.since(back)
        assert door.log().count("download:") == 1
        door.caller.send("Q")
        assert door.proc.wait(timeout=30) == 0, door.stderr()
    finally:
        door.close()


def sender_pids(door_pid):
    """The door's child programs (the protocol script's sender)."""
    pids = []
    for task in os.listdir("/proc/%d/task" % door_pid):
        with open("/proc/%d/task/%s/children" % (door_pid, task)) as f:
            pids += [int(p) for p in f.read().split()]
    return pids


def running(pid):
    try:
        with open("/proc/%d/stat" % pid) as f:
            return f.read().split(")")[1].split()[0] != "Z"
    except FileNotFoundError:
        return False


@pytest.mark.parametrize("kind,hang_up,sig", [
    ("stdio", True, signal.SIGHUP),   # a board's standard I/O: the caller gone, then SIGHUP
    ("device", True, signal.SIGHUP),
    ("socket", False, signal.SIGTERM),  # the line still up
], ids=["stdio hang-up SIGHUP", "device hang-up SIGHUP", "socket SIGTERM"])
def test_a_stop_in_mid_transfer_ends_the_sender_and_closes_down_in_order(kind, hang_up, sig):
    door = LineDoor(kind)
    try:
        original = open(door.path("DOOR.SYS"), "rb").read()
        start_download(door, "Z")
        door.caller.wait_for(b"**\x18B00")  # the sender waits for a receiver that never comes
        senders = []
        deadline = time.monotonic() + 10
        while not senders and time.monotonic() < deadline:
            senders = [p for p in sender_pids(door.proc.pid) if running(p)]
        assert senders
        assert os.path.exists(door.path("TOLVANES.ZIP"))
        if hang_up:
            door.hang_up()
        stopped = time.monotonic()
        os.kill(door.proc.pid, sig)  # the door's process alone, as Synchronet sends it
        assert door.proc.wait(timeout=10) == 0, door.stderr()
        assert time.monotonic() - stopped < 3
        assert not any(running(p) for p in senders)
        assert open(door.path("DOOR.SYS"), "rb").read() != original  # written back
        for name in ("DORINUSE.LCK", "TOLVANES.TXT", "TOLVANES.ZIP", "TOLVANES.TMP",
                     "WP40.BSV"):
            assert not os.path.exists(door.path(name)), name
    finally:
        door.close()


def test_the_configured_port_and_speed_reach_the_script_as_arguments_only():
    door = LineDoor("socket", config_tail=("2; touch PWNED #", "2; touch PWNED #"))
    try:
        start_download(door, "Z")
        back = door.caller.mark()
        door.caller.wait_for(MENU_PROMPT, back, timeout=15)
        assert not os.path.exists(door.path("PWNED"))
        assert "exit status 1" in door.log(), door.log()
        door.caller.send("Q")
        assert door.proc.wait(timeout=30) == 0
    finally:
        door.close()
