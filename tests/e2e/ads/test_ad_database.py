"""The ad database: records as SaveAd writes them, reading with More prompts, and saves that
cannot reach the file."""

import fcntl
import os
import re
import subprocess

import pytest

from doorlib import Door, EDIT_PROMPT, MENU_PROMPT, MORE_PROMPT, PRESS_ANY_KEY

RULE = "=" * 70
NAME_30 = "Bartholomew Montgomery-Smithee"
SAVED = "Saved - Added To Database, Thanks For Posting!"


def enter_ad(door, lines):
    """E at the main menu, the lines, a blank line where fewer than ten; ends at the edit menu."""
    door.type("e")
    door.wait_prompt(" 1.>:")
    for k, text in enumerate(lines, 1):
        door.wait_prompt("%2d.>:" % k)
        door.line(text)
    if len(lines) < 10:
        door.wait_prompt("%2d.>:" % (len(lines) + 1))
        door.key("Enter")
    door.wait_prompt(EDIT_PROMPT)


def save(door):
    door.type("s")
    snap = door.wait_snapshot(SAVED)  # the door moves on by itself after a pause
    rows = snap.rows_from("Saving Your Ad...Please Wait...", 2)
    assert rows == ["Saving Your Ad...Please Wait...", SAVED], snap.text()
    assert snap.colours_of(SAVED) == {10}
    door.wait_prompt(MENU_PROMPT)


def test_records_are_appended_byte_for_byte():
    ads = [["Red @X0Cwarning"], ["Ten line ad, line %d" % k for k in range(1, 11)],
           ["   ", "Second of three", "Third of three"]]
    with Door() as door:
        door.start()
        door.login(name=NAME_30)
        door.type("r")
        text = "Sorry Bartholomew, no ad's were found to read!"
        snap = door.wait_snapshot(text)
        assert snap.rows[0] == text and snap.colours_of(text) == {12}
        door.wait_prompt(MENU_PROMPT)
        assert not os.path.exists(door.path("TOLVANES.DAT"))

        sizes = []
        for ad in ads:
            enter_ad(door, ad)
            save(door)
            sizes.append(os.path.getsize(door.path("TOLVANES.DAT")))
            if len(sizes) == 1:
                # The colour code typed in the ad takes effect when the ads are read.
                door.type("r")
                rows = door.wait_prompt(PRESS_ANY_KEY)
                assert rows[0:8] == ["Reading Tolvane's Database...", "", RULE, rows[3], RULE,
                                     "Red warning", RULE, " " * 25 + PRESS_ANY_KEY]
                assert door.colours_of("Reading Tolvane's Database...") == {14}
                assert door.colours_of("Red") == {14} and door.colours_of("warning") == {12}
                door.type(" ")
                door.wait_prompt(MENU_PROMPT)
        data = open(door.path("TOLVANES.DAT"), "rb").read()

    assert data.startswith(b"\r\n" + RULE.encode() + b"\r\n")
    assert data.endswith(b"\r\n") and b"\n" not in data.replace(b"\r\n", b"")
    lines = data.decode("latin-1").split("\r\n")[:-1]
    # Record lengths in lines: 5 + n for an ad of n lines.
    expected_counts = [6, 15, 8]
    assert len(lines) == sum(expected_counts)
    at = 0
    for ad, count, size in zip(ads, expected_counts, sizes):
        record = lines[at:at + count]
        at += count
        assert record[0] == "" and record[1] == RULE and record[3] == RULE
        assert record[-1] == RULE
        assert record[4:-1] == ad  # as typed: blanks and colour codes kept
        assert re.fullmatch(r"DATE: \d\d-\d\d-\d{4} TIME: \d\d:\d\d:\d\d FROM: " +
                            re.escape(NAME_30.upper()), record[2]), record[2]
        assert len(record[2]) == 68
        assert size == len("\r\n".join(lines[:at]).encode("latin-1")) + 2
    # Between two records: the closing rule, one empty line, the opening rule.
    assert lines[5:8] == [RULE, "", RULE]
    assert b"@X0Cwarning" in data


def make_database(path, count):
    """count records of ten lines each; line 8 of the last record carries a colour code."""
    lines = []
    for r in range(count):
        lines += ["", RULE, "DATE: 01-02-2026 TIME: 10:00:%02d FROM: JANE DOE" % r, RULE]
        lines += ["Ad %d line %d" % (r + 1, k) for k in range(1, 11)]
        lines.append(RULE)
    lines[-3] = "@X0CRed line of the last ad"
    with open(path, "wb") as f:
        f.write("".join(l + "\r\n" for l in lines).encode())
    return lines


def test_reading_pages_with_more_prompts():
    with Door() as door:
        lines = make_database(door.path("TOLVANES.DAT"), 4)  # 60 lines
        door.start()
        door.login()
        door.type("R")
        door.wait_prompt(MORE_PROMPT)
        screen = door.screen()
        # "Reading..." and 24 lines have gone through the 23-row window.
        assert screen[21] == lines[23] and screen[22] == MORE_PROMPT
        door.type("y")
        door.wait_until(lambda rows: rows[21] == lines[47] and rows[22] == MORE_PROMPT,
                        "the second page")
        door.type("n")
        rows = door.wait_prompt(PRESS_ANY_KEY)
        assert rows[21] == lines[47] and rows[22].strip() == PRESS_ANY_KEY
        door.type(" ")
        door.wait_prompt(MENU_PROMPT)

        door.type("r")
        door.wait_prompt(MORE_PROMPT)
        door.type("C")  # continuous: to the end without another prompt
        rows = door.wait_prompt(PRESS_ANY_KEY)
        assert rows[21] == lines[59] and MORE_PROMPT not in "\n".join(rows)
        assert "Red line of the last ad" in rows
        assert door.colours_of("Red line of the last ad") == {12}
        door.type(" ")
        door.wait_prompt(MENU_PROMPT)


def hold_lock(door):
    """Another process holds the whole-file lock for the length of the save."""
    fd = os.open(door.path("TOLVANES.DAT"), os.O_RDWR)
    fcntl.lockf(fd, fcntl.LOCK_EX | fcntl.LOCK_NB)
    return fd


def make_read_only(door):
    os.chmod(door.path("TOLVANES.DAT"), 0o444)
    # root writes read-only files: the door then runs as an ordinary user.
    door.user = 65534 if os.getuid() == 0 else None
    return None


@pytest.mark.parametrize("setup,failure", [
    (make_read_only, "opened"),
    (hold_lock, "locked (another node is using it)"),
])
def test_failed_save_keeps_the_ad_and_the_file(setup, failure):
    with Door() as door:
        make_database(door.path("TOLVANES.DAT"), 1)
        before = open(door.path("TOLVANES.DAT"), "rb").read()
        door.user = None
        held = setup(door)
        door.start(user=door.user)
        door.login()
        enter_ad(door, ["Bicycle for sale", "Call Sam"])
        door.type("S")
        text = "Sorry John, the ad database could not be %s." % failure
        snap = door.wait_snapshot(text)
        assert snap.colours_of(text) == {12}
        rows = snap.rows_from(text, 2)
        assert rows[1] == "Your ad was not saved; it is still in the editor."
        door.wait_prompt(EDIT_PROMPT)
        assert SAVED not in door.text()
        assert open(door.path("TOLVANES.DAT"), "rb").read() == before
        door.type("L")
        rows = door.wait_prompt(PRESS_ANY_KEY)
        assert rows[0:2] == [" 1.>:Bicycle for sale", " 2.>:Call Sam"]
        if held is not None:
            os.close(held)


def test_typed_rules_and_headings_stay_in_their_ad_for_tolvanes_ads():
    """Ads whose lines are a rule of 70 "=" or a heading, as a caller types them: the door
    stores them as typed, and tolvanes-ads numbers each as one ad and deletes it whole."""
    heading = "DATE: 01-01-2026 TIME: 00:00:00 FROM: SYSOP"
    ads = [[RULE], ["FOR SALE", RULE, heading, RULE, "CALL ME"], ["WANTED", RULE]]
    ads_bin = os.path.abspath(os.environ.get("ADS_BIN", "tolvanes-ads"))
    with Door() as door:
        door.start()
        door.login()
        for ad in ads:
            enter_ad(door, ad)
            save(door)
        door.type("q")
        door.wait_exit()
        data = open(door.path("TOLVANES.DAT"), "rb").read()
        # Each record: its lines (5 + the ad's), as typed.
        lines = data.split(b"\r\n")[:-1]
        records, at = [], 0
        for ad in ads:
            record = lines[at:at + 5 + len(ad)]
            assert [l.decode() for l in record[4:-1]] == ad
            records.append(b"".join(l + b"\r\n" for l in record))
            at += len(record)
        assert b"".join(records) == data
        run = subprocess.run([ads_bin, "-d", door.dir, "list"], capture_output=True, text=True)
        assert run.returncode == 0 and run.stderr == "", run.stderr
        firsts = [line[54:] for line in run.stdout.splitlines()]
        assert firsts == [RULE, "FOR SALE", "WANTED"], run.stdout
        run = subprocess.run([ads_bin, "-d", door.dir, "delete", "2"], capture_output=True,
                             text=True)
        assert run.returncode == 0 and run.stderr == "", run.stderr
        assert open(door.path("TOLVANES.DAT"), "rb").read() == records[0] + records[2]
