"""The manual pages: mandoc's linter finds nothing in them, and tolvanes(1) names every
command-line item and variable that the sysop's guide and the door's --help list."""

import os
import re
import subprocess

import pytest

from doorlib import BIN, SOURCE

MAN = os.path.join(SOURCE, "man")
PAGES = sorted(p for p in os.listdir(MAN) if p.endswith(".1"))


@pytest.mark.parametrize("page", PAGES)
def test_page_passes_the_linter(page):
    r = subprocess.run(["mandoc", "-Tlint", os.path.join(MAN, page)], capture_output=True,
                       text=True)
    assert (r.returncode, r.stdout + r.stderr) == (0, "")


def rendered(page):
    """The page as man shows it, in plain text."""
    r = subprocess.run(["mandoc", "-Tascii", os.path.join(MAN, page)], capture_output=True,
                       check=True)
    return re.sub(r".\x08", "", r.stdout.decode())


def guide_items():
    """The items of the sysop's guide's table of command-line items, as written there."""
    guide = open(os.path.join(SOURCE, "docs", "SYSOP.md")).read()
    table = guide.split("| item | effect |", 1)[1].split("\n\n", 1)[0]
    items = []
    for row in table.splitlines()[2:]:
        items += re.findall(r"`([^`]+)`", row.split("|")[1])
    return items


def test_door_page_names_every_item():
    page = rendered("tolvanes.1")
    options = page.split("OPTIONS", 1)[1].split("ENVIRONMENT", 1)[0]
    items = guide_items()
    assert "LOCAL" in items and "RAWSOCKET" in items
    for item in items:
        assert item in options, item
    assert "TOLVANES_COMn" in page.split("ENVIRONMENT", 1)[1]


def help_items():
    """The items and line forms that the door's --help lists, or None when it has no --help."""
    r = subprocess.run([BIN, "--help"], capture_output=True, text=True, cwd="/")
    if r.returncode != 0 or "Items" not in r.stdout:
        return None
    usage = r.stdout.split("\n\n", 1)[0]
    items = [word for word in usage.split() if word.startswith("-")]
    for section in r.stdout.split("\n\n"):
        if section.startswith(("Items", "The caller's line")):
            for row in section.splitlines()[1:]:
                names = re.split(r"\s{2,}", row.strip())[0]
                items += re.split(r",?\s+", names)
    return items


def test_door_page_names_every_item_of_help():
    items = help_items()
    if items is None:
        pytest.skip("the door has no --help yet")
    page = rendered("tolvanes.1")
    for item in items:
        name, _, form = item.partition("=")
        if name.startswith("TOLVANES_COM"):
            # TOLVANES_COM<n>=fd:N: the variable, and each form that is not a placeholder.
            assert "TOLVANES_COMn" in page
            assert form.isupper() or form in page, item
        else:
            assert item in page.split("OPTIONS", 1)[1].split("ENVIRONMENT", 1)[0], item


def help_files():
    """The file names of the door's --help section on the door directory, one name each
    (TOLVANES.TXT/.ZIP/.TMP counts as three)."""
    r = subprocess.run([BIN, "--help"], capture_output=True, text=True, cwd="/")
    section = r.stdout.split("Files in the door directory:\n", 1)[1].split("\n\n", 1)[0]
    names = []
    for row in section.splitlines():
        for name in re.split(r",\s+", re.split(r"\s{2,}", row.strip())[0]):
            stem, *endings = name.split("/.")
            names.append(stem)
            names += [stem.rsplit(".", 1)[0] + "." + ending for ending in endings]
    return names


def comparable(text):
    """Text with the placeholders' brackets and the letter case left out (NODE<n> = NODEn)."""
    return text.replace("<", "").replace(">", "").lower()


def test_every_file_of_help_is_in_the_page_and_the_guide():
    names = help_files()
    assert "TOLVANES.LOG" in names and "TOLVANES.ZIP" in names
    page = comparable(rendered("tolvanes.1").split("\nFILES", 1)[1])
    guide = comparable(open(os.path.join(SOURCE, "docs", "SYSOP.md")).read())
    for name in names:
        assert comparable(name) in page, name
        assert comparable(name) in guide, name


def test_door_page_has_the_guide_s_sysop_keys_and_status_line():
    """Every key of the guide's table of the sysop's keys, and both status rows as the guide
    pictures them, are in the page's LOCAL SCREEN section."""
    guide = open(os.path.join(SOURCE, "docs", "SYSOP.md")).read()
    table = guide.split("## The sysop's keys", 1)[1].split("| key | action |", 1)[1]
    keys = [row.split("|")[1].strip() for row in table.split("\n\n", 1)[0].splitlines()[2:]]
    assert keys[:2] == ["F3", "F4"] and "F10" in keys
    picture = guide.split("## The status line", 1)[1].split("\n\n    ", 1)[1].splitlines()[:2]
    assert picture[1].startswith("     Wickport 4.0B"), picture
    section = rendered("tolvanes.1").split("\nLOCAL SCREEN", 1)[1].split("\nFILES", 1)[0]
    for key in keys:
        assert re.search(r"^\s+%s\s" % re.escape(key), section, re.M), key
    for row in picture:
        assert row.strip() in section, row
