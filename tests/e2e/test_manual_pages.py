"""The manual pages: mandoc's linter finds nothing in them, and tolvanes(1) names every
command-line item and variable the sysop's guide lists."""

import os
import re
import subprocess

import pytest

from doorlib import SOURCE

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
