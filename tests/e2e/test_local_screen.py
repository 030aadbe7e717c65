"""The local screen in a real terminal (tmux): both windows drawn where they belong with the
CP437 box characters, keys decoded, and the terminal put back as found on the way out."""

import os
import shlex
import signal

import pytest

from tmux_session import TmuxSession

DEMO = os.environ.get("SCREEN_DEMO_BIN", "build/tests/screen_demo")


@pytest.fixture
def run(tmp_path):
    """Starts the demo in a shell that records `stty -a` before and after it."""
    sessions = []

    def start(width=80, height=26):
        script = (
            f"ulimit -c 0; stty -a > before.txt; {shlex.quote(DEMO)}; stty -a > after.txt; "
            "echo DEMO-ENDED; exec sleep 60"
        )
        s = TmuxSession(f"sh -c {shlex.quote(script)}", width, height, cwd=tmp_path)
        sessions.append(s)
        return s

    yield start
    for s in sessions:
        s.kill()


def stty_restored(tmp_path):
    """The terminal modes after the demo equal those before (the size line may differ)."""
    before = (tmp_path / "before.txt").read_text().split("\n")[1:]
    after = (tmp_path / "after.txt").read_text().split("\n")[1:]
    assert before == after


def test_box_and_both_windows_then_terminal_put_back(run, tmp_path):
    s = run()
    rows = s.wait_for_text("Second status row")
    assert rows[0] == "╔" + "═" * 30 + "╗"
    assert rows[1] == "║ Work window box              ║"
    assert rows[2] == "╚" + "═" * 30 + "╝"
    assert rows[3] == "Press keys; Q ends."
    assert rows[23] == " Status window: row 24"
    assert rows[24] == " Second status row"
    assert all(r.strip() == "" for r in rows[4:23]), "work rows 5-23 are blank"

    s.send_keys("F1")
    s.send_keys("Up")
    s.send_keys("Escape")
    rows = s.wait_for_text("Key 27")
    assert rows[4:7] == ["Key 0;59", "Key 0;72", "Key 27"]
    s.send_keys("q")
    rows = s.wait_for_text("DEMO-ENDED")
    assert "║ Work window box              ║" in rows, "the last screen stays visible"
    stty_restored(tmp_path)


def test_work_window_scrolls_above_the_status_rows(run, tmp_path):
    s = run()
    s.wait_for_text("Second status row")
    for _ in range(25):
        s.send_keys("x")
    # 25 lines of "Key 120" and the empty line under the cursor: the box scrolled away.
    rows = s.wait_for(lambda r: r[0] == r[21] == "Key 120" and r[22] == "")
    assert rows[23] == " Status window: row 24"
    assert rows[24] == " Second status row"
    s.send_keys("q")
    s.wait_for_text("DEMO-ENDED")
    stty_restored(tmp_path)


def test_small_terminal_shows_what_fits_and_a_signal_restores(run, tmp_path):
    s = run(width=40, height=12)
    rows = s.wait_for_text("Press keys")
    assert rows[0] == "╔" + "═" * 30 + "╗"
    # Grow the terminal: the full screen is redrawn, status rows included.
    s._tmux("resize-window", "-t", "main", "-x", "80", "-y", "26")
    rows = s.wait_for_text("Second status row")
    assert rows[24] == " Second status row"
    demo_pids = s.pane_children()
    assert demo_pids
    for pid in demo_pids:
        os.kill(pid, signal.SIGTERM)
    s.wait_for_text("DEMO-ENDED")
    stty_restored(tmp_path)


def test_crash_puts_the_terminal_back(run, tmp_path):
    s = run()
    s.wait_for_text("Second status row")
    s.send_keys("!")
    s.wait_for_text("DEMO-ENDED")
    stty_restored(tmp_path)
