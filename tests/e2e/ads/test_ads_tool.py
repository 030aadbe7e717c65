"""tolvanes-ads as the sysop runs it from the shell, against a database of four ads and one
damaged record: what each command prints and the file after it, byte for byte; a change waits
while a node holds the database lock; a full filesystem leaves the file as it was."""

import fcntl
import os
import select
import shutil
import subprocess
import time

import pytest

from faultlib import FAKETIME_LIB

BIN = os.environ.get("ADS_BIN", "tolvanes-ads")
RULE = b"=" * 70


def record(date, time_, name, lines):
    head = b"\r\n" + RULE + b"\r\nDATE: " + date + b" TIME: " + time_ + b" FROM: " + name
    return head + b"\r\n" + RULE + b"\r\n" + b"".join(l + b"\r\n" for l in lines) + RULE + b"\r\n"


AD1 = record(b"11-01-2026", b"09:00:00", b"JOHN SMITH",
             [b"FOR SALE: RED BICYCLE, HARDLY USED", b"CALL 555-0101"])
AD2 = record(b"12-10-2026", b"11:30:00", b"MARY JONES", [b"@CLS@@BEEP@@BEEP@ BUY NOW @USER@"])
# Lines 14-18: a heading with an impossible date and no closing rule.
DAMAGED = b"\r\n" + RULE + b"\r\nDATE: 13-45-2026 TIME: 99:00:00 FROM: NOBODY\r\n" + RULE + \
    b"\r\nHALF A RECORD\r\n"
AD3 = record(b"12-20-2026", b"14:05:09", b"JANE DOE",
             [b"@X1FBLUE TENT @X0Efor four \xb0", b"PRICE 20 @@ ASK"])
AD4 = record(b"12-24-2026", b"18:00:00", b"SAM SYSOP", [b"MERRY CHRISTMAS"])
DATABASE = AD1 + AD2 + DAMAGED + AD3 + AD4
NOTE = "tolvanes-ads: %s lines 14-18: not an ad record; kept as it stands\n"
STRIPPED2 = AD2.replace(b"@CLS@@BEEP@@BEEP@ BUY NOW @USER@", b" BUY NOW ")
STRIPPED3 = AD3.replace(b"@X1FBLUE TENT @X0Efor four", b"BLUE TENT for four") \
    .replace(b"PRICE 20 @@ ASK", b"PRICE 20  ASK")

LIST = (
    "   1  11-01-2026 09:00:00  JOHN SMITH                 FOR SALE: RED BICYCLE, HARDLY USED\n"
    "   2  12-10-2026 11:30:00  MARY JONES                 @CLS@@BEEP@@BEEP@ BUY NOW @USER@\n"
    "   3  12-20-2026 14:05:09  JANE DOE                   @X1FBLUE TENT @X0Efor four \u2591\n"
    "   4  12-24-2026 18:00:00  SAM SYSOP                  MERRY CHRISTMAS\n")
SHOW3 = "\n".join(["=" * 70, "DATE: 12-20-2026 TIME: 14:05:09 FROM: JANE DOE", "=" * 70,
                   "@X1FBLUE TENT @X0Efor four \u2591", "PRICE 20 @@ ASK", "=" * 70]) + "\n"

# arguments, exit code, standard output, the file afterwards (None: unchanged)
CASES = {
    "list": (["list"], 0, LIST, None),
    "show": (["show", "3"], 0, SHOW3, None),
    "delete": (["delete", "4", "2"], 0,
               "deleted ad 2 (12-10-2026 11:30:00 MARY JONES)\n"
               "deleted ad 4 (12-24-2026 18:00:00 SAM SYSOP)\n", AD1 + DAMAGED + AD3),
    "delete dry run": (["-n", "delete", "2"], 0,
                       "would delete ad 2 (12-10-2026 11:30:00 MARY JONES)\n", None),
    "expire": (["expire", "30"], 0, "expired ad 1 (11-01-2026 09:00:00 JOHN SMITH)\n",
               AD2 + DAMAGED + AD3 + AD4),
    "expire none": (["expire", "60"], 0, "no ad is older than 60 days\n", None),
    "strip": (["strip", "2", "3"], 0,
              'stripped ad 2 line 1: "@CLS@@BEEP@@BEEP@ BUY NOW @USER@" -> " BUY NOW "\n'
              'stripped ad 3 line 1: "@X1FBLUE TENT @X0Efor four \u2591" -> '
              '"BLUE TENT for four \u2591"\n'
              'stripped ad 3 line 2: "PRICE 20 @@ ASK" -> "PRICE 20  ASK"\n',
              AD1 + STRIPPED2 + DAMAGED + STRIPPED3 + AD4),
    "strip all dry run": (["strip", "--all", "-n"], 0,
                          'would strip ad 2 line 1: "@CLS@@BEEP@@BEEP@ BUY NOW @USER@" -> '
                          '" BUY NOW "\n'
                          'would strip ad 3 line 1: "@X1FBLUE TENT @X0Efor four \u2591" -> '
                          '"BLUE TENT for four \u2591"\n'
                          'would strip ad 3 line 2: "PRICE 20 @@ ASK" -> "PRICE 20  ASK"\n', None),
    "no such ad": (["delete", "2", "5"], 1, "", None),
    "not a number": (["show", "two"], 2, "", None),
    "unknown command": (["purge"], 2, "", None),
    "strip without ads": (["strip"], 2, "", None),
}


def run(args, cwd, env=None):
    # The ads' dates are seen from Christmas Day 2026 at noon.
    env = dict(os.environ, LD_PRELOAD=FAKETIME_LIB, FAKETIME="@2026-12-25 12:00:00", **(env or {}))
    env["ASAN_OPTIONS"] = env.get("ASAN_OPTIONS", "") + ":verify_asan_link_order=0"
    return subprocess.run([os.path.abspath(BIN)] + args, cwd=cwd, env=env, capture_output=True)


def tool_env():
    return dict(os.environ, ASAN_OPTIONS=os.environ.get("ASAN_OPTIONS", "") +
                ":verify_asan_link_order=0")


def delete_waiting_for_lock(cwd, env):
    """`delete 1` started while the file is locked, once it has said that it waits; with what
    it said."""
    tool = subprocess.Popen([os.path.abspath(BIN), "delete", "1"], cwd=cwd, env=env,
                            stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    said = b""
    deadline = time.monotonic() + 30
    while b"waiting for it..." not in said:
        assert time.monotonic() < deadline, said
        ready, _, _ = select.select([tool.stderr], [], [], 1)
        if ready:
            said += os.read(tool.stderr.fileno(), 4096)
    return tool, said


@pytest.mark.parametrize("case", list(CASES))
@pytest.mark.parametrize("where", ["cwd", "-d"])
def test_command_output_and_file_byte_for_byte(tmp_path, case, where):
    args, code, out, after = CASES[case]
    door_dir = tmp_path / "door"
    door_dir.mkdir()
    path = door_dir / "TOLVANES.DAT"
    path.write_bytes(DATABASE)
    os.chmod(str(path), 0o640)
    if where == "-d":
        result = run(["-d", str(door_dir)] + args, str(tmp_path))
        name = str(door_dir) + "/TOLVANES.DAT"
    else:
        result = run(args, str(door_dir))
        name = "TOLVANES.DAT"
    errors = result.stderr.decode()
    assert result.returncode == code, errors
    assert result.stdout.decode() == out
    assert path.read_bytes() == (DATABASE if after is None else after)
    assert os.stat(str(path)).st_mode & 0o7777 == 0o640
    assert sorted(os.listdir(str(door_dir))) == ["TOLVANES.DAT"]  # no new file left beside it
    if code == 2:
        assert "Try 'tolvanes-ads --help'." in errors
    else:
        assert errors.startswith(NOTE % name)
    if case == "no such ad":
        assert errors.endswith("tolvanes-ads: %s: there is no ad 5 (the file holds 4 ads)\n" % name)


def test_help_and_a_missing_database(tmp_path):
    result = run(["--help"], str(tmp_path))
    assert result.returncode == 0
    for word in ("list", "show N", "delete N...", "expire DAYS", "strip N...|--all", "-d DIR",
                 "-n"):
        assert word in result.stdout.decode()
    result = run(["list"], str(tmp_path))
    assert result.returncode == 1
    assert result.stderr.decode() == "tolvanes-ads: TOLVANES.DAT: No such file or directory\n"


def test_delete_waits_while_a_node_holds_the_lock(tmp_path):
    path = tmp_path / "TOLVANES.DAT"
    path.write_bytes(DATABASE)
    with open(str(path), "r+b") as held:
        fcntl.lockf(held, fcntl.LOCK_EX)  # the door's save: a write lock over the whole file
        tool, said = delete_waiting_for_lock(str(tmp_path), tool_env())
        assert tool.poll() is None
        assert path.read_bytes() == DATABASE
        fcntl.lockf(held, fcntl.LOCK_UN)
        out, _ = tool.communicate(timeout=30)
    assert tool.returncode == 0
    assert out == b"deleted ad 1 (11-01-2026 09:00:00 JOHN SMITH)\n"
    assert said.decode().startswith(
        "tolvanes-ads: TOLVANES.DAT is in use by a node; waiting for it...\n")
    assert path.read_bytes() == AD2 + DAMAGED + AD3 + AD4


def test_expire_at_the_boundary_to_the_second(tmp_path):
    """Seen from 2026-12-25 12:00:00, an ad stored one day ago to the second is kept; one a
    second older is removed; one a second younger is kept."""
    older = record(b"12-24-2026", b"11:59:59", b"ONE SECOND OVER", [b"GOES"])
    exact = record(b"12-24-2026", b"12:00:00", b"EXACTLY ONE DAY", [b"STAYS"])
    younger = record(b"12-24-2026", b"12:00:01", b"ONE SECOND UNDER", [b"STAYS TOO"])
    path = tmp_path / "TOLVANES.DAT"
    path.write_bytes(older + exact + younger)
    result = run(["-n", "expire", "1"], str(tmp_path))
    assert result.stdout == b"would expire ad 1 (12-24-2026 11:59:59 ONE SECOND OVER)\n"
    result = run(["expire", "1"], str(tmp_path))
    assert result.returncode == 0, result.stderr
    assert result.stdout == b"expired ad 1 (12-24-2026 11:59:59 ONE SECOND OVER)\n"
    assert path.read_bytes() == exact + younger


def test_a_readers_shared_lock_holds_up_changes_only(tmp_path):
    """A MULTINODE reader's shared lock (its snapshot): list, show and dry runs take a shared
    lock too and finish at once; delete takes the exclusive one and waits for the reader."""
    path = tmp_path / "TOLVANES.DAT"
    path.write_bytes(DATABASE)
    env = tool_env()
    with open(str(path), "rb") as held:
        fcntl.lockf(held, fcntl.LOCK_SH)
        for args in (["list"], ["show", "1"], ["-n", "delete", "1"], ["-n", "expire", "30"],
                     ["-n", "strip", "--all"]):
            result = subprocess.run([os.path.abspath(BIN)] + args, cwd=str(tmp_path), env=env,
                                    capture_output=True, timeout=20)
            assert result.returncode == 0, (args, result.stderr)
            assert b"waiting" not in result.stderr, args
        tool, said = delete_waiting_for_lock(str(tmp_path), env)
        time.sleep(0.3)
        assert tool.poll() is None
        assert path.read_bytes() == DATABASE
        fcntl.lockf(held, fcntl.LOCK_UN)
        out, _ = tool.communicate(timeout=30)
    assert tool.returncode == 0
    assert out == b"deleted ad 1 (11-01-2026 09:00:00 JOHN SMITH)\n"
    assert path.read_bytes() == AD2 + DAMAGED + AD3 + AD4


def test_full_filesystem_leaves_the_file_unchanged(tmp_path):
    """On a small filesystem of its own (a user and mount namespace), filled up so that the
    new file cannot be written."""
    if subprocess.run(["unshare", "-rm", "true"], capture_output=True).returncode != 0:
        pytest.skip("no user namespaces here")
    fixture = tmp_path / "FIXTURE.DAT"
    fixture.write_bytes(DATABASE)
    mount = tmp_path / "mnt"
    mount.mkdir()
    script = """
        set -e
        mount -t tmpfs -o size=64k tmpfs "$1"
        cp "$2" "$1/TOLVANES.DAT"
        dd if=/dev/zero of="$1/FILLER" bs=1k count=1000 2>/dev/null || true
        rc=0; "$3" -d "$1" strip --all >"$1/../out" 2>"$1/../err" || rc=$?
        echo "$rc"
        cmp "$2" "$1/TOLVANES.DAT" && echo same
        ls "$1"
    """
    env = tool_env()
    result = subprocess.run(["unshare", "-rm", "sh", "-c", script, "sh", str(mount),
                             str(fixture), os.path.abspath(BIN)], capture_output=True, env=env)
    lines = result.stdout.decode().split()
    assert lines == ["1", "same", "FILLER", "TOLVANES.DAT"], result.stderr.decode()
    errors = (tmp_path / "err").read_text()
    assert errors.endswith("TOLVANES.DAT: cannot be rewritten (No space left on device); "
                           "it is left as it was\n"), errors
    assert (tmp_path / "out").read_text() == ""
