"""Kestrun's start script, as a sysop on Linux uses it: the answers piped in, then the script
run by the board with sh and as a program, with the board's arguments, starting a stand-in door
that records what it was given. Answers with blanks, quotes and $(...) stay text; the DOS batch
file beside the script is the one specified, byte for byte. The script is replaced by the door,
so that the board's SIGHUP to its process group reaches the door and nothing after it. A folder
Kestrun cannot write to is a failure: its message and exit code 1. The piped example of
docs/KESTRUN.md works as printed."""

import os
import re
import shlex
import stat
import signal
import subprocess
import tempfile
import time

import pytest

KESTRUN = os.path.abspath(os.environ.get("KESTRUN_BIN", "build/kestrun"))
SOURCE = os.environ.get("TOLVANES_SOURCE_DIR",
                        os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", ".."))

# The stand-in door: where it ran, what it was given, and an exit code to pass on.
STAND_IN = """#!/bin/sh
pwd > "$RECORD/door.pwd"
printf '%s\\n' "$#" "$@" > "$RECORD/door.args"
exit 3
"""
# A stand-in door that waits for SIGHUP, then, as the door does, writes its drop file back.
HANGUP_DOOR = """#!/bin/sh
trap 'echo written back > "$RECORD/drop.back"; exit 0' HUP
echo $$ > "$RECORD/door.pid.tmp" && mv "$RECORD/door.pid.tmp" "$RECORD/door.pid"
while :; do sleep 0.05; done
"""
BOARD = """#!/bin/sh
pwd > "$RECORD/board.pwd"
"""


def kestrun(answers, cwd, code=0):
    """Runs Kestrun with the answers piped in, one per line."""
    run = subprocess.run([KESTRUN], cwd=cwd, input="".join(a + "\n" for a in answers).encode(),
                         capture_output=True, timeout=30)
    assert run.returncode == code, run.stderr
    return run


def answers_for(config, batch, door_dir, bbs_dir, board):
    return ["", "", "Y", config, "/bbs/node1/door.sys", "The $(Demo) Board", "Sam", "Sysop",
            "1", "0", "", "C", batch, door_dir, bbs_dir, board, "C", "N"]


def crlf(lines):
    return b"".join(l.encode() + b"\r\n" for l in lines)


# batch answer: (batch file written, start script written)
NAMES = {
    "NODE 1.BAT": ("NODE 1.BAT", "NODE 1.sh"),
    "node1.sh": ("node1.BAT", "node1.sh"),
}


@pytest.mark.parametrize("batch", list(NAMES))
@pytest.mark.parametrize("how", ["sh", "program"])
def test_start_script_runs_the_door_with_its_answers_intact(batch, how):
    work = tempfile.mkdtemp(prefix="tv_kestrun_")
    try:
        door_dir = os.path.join(work, "door $(touch PWNED) 'dir'")
        bbs_dir = os.path.join(work, "bbs `touch PWNED` dir")
        bin_dir = os.path.join(work, "bin")
        for d in (door_dir, bbs_dir, bin_dir):
            os.mkdir(d)
        for path, text in ((os.path.join(bin_dir, "tolvanes"), STAND_IN),
                           (os.path.join(bbs_dir, "BOARD"), BOARD)):
            with open(path, "w") as f:
                f.write(text)
            os.chmod(path, 0o755)
        config = os.path.join(door_dir, "NODE 1 $(touch PWNED); '$HOME'.CFG")
        kestrun(answers_for(config, batch, door_dir, bbs_dir, "BOARD"), work)

        batch_file, script = (os.path.join(work, n) for n in NAMES[batch])
        assert open(batch_file, "rb").read() == crlf([
            "@ECHO OFF", "CD " + door_dir, "TOLVANES " + config,
            "IF EXIST TOLVANES.TXT DEL TOLVANES.TXT", "IF EXIST TOLVANES.ZIP DEL TOLVANES.ZIP",
            "IF EXIST TOLVANES.TMP DEL TOLVANES.TMP", "CD " + bbs_dir, "BOARD"])
        text = open(script, "rb").read()
        assert text.startswith(b"#!/bin/sh\n") and b"\r" not in text
        assert os.stat(script).st_mode & stat.S_IXUSR

        command = ["sh", script] if how == "sh" else [script]
        board_args = ["-D", "/sbbs/node 1/DOOR32.SYS", "-N", "1", "UTF8", "$(touch PWNED)"]
        env = dict(os.environ, RECORD=work, PATH=bin_dir + ":" + os.environ["PATH"])
        run = subprocess.run(command + board_args, cwd=work, env=env, capture_output=True,
                             timeout=30)
        assert run.returncode == 3, run.stderr  # the door's exit code, passed on
        assert open(os.path.join(work, "door.args")).read() == "".join(
            a + "\n" for a in ["7", config] + board_args)
        assert open(os.path.join(work, "door.pwd")).read() == door_dir + "\n"
        # The board goes on by itself once the door is done: its own batch is the DOS file's.
        assert not os.path.exists(os.path.join(work, "board.pwd"))
        for d in (work, door_dir, bbs_dir):
            assert not os.path.exists(os.path.join(d, "PWNED"))
    finally:
        subprocess.run(["rm", "-rf", work])


def test_a_door_directory_that_is_not_there_stops_the_script_with_exit_code_1():
    work = tempfile.mkdtemp(prefix="tv_kestrun_")
    try:
        kestrun(answers_for("NODE1.CFG", "NODE1.BAT", os.path.join(work, "gone"), work, ""), work)
        run = subprocess.run(["sh", os.path.join(work, "NODE1.sh")], cwd=work,
                             capture_output=True, timeout=30,
                             env=dict(os.environ, PATH="/nonexistent:/usr/bin:/bin"))
        assert run.returncode == 1
        assert b"tolvanes" not in run.stderr  # the door was never tried
    finally:
        subprocess.run(["rm", "-rf", work])


def test_sighup_to_the_scripts_process_group_reaches_the_door_itself():
    # As Synchronet hangs up: SIGHUP to the process group of what it started. The door is the
    # script's process (exec), so it gets the signal, writes back, and the board's wait ends
    # with it; no shell is left to go on or to die first.
    work = tempfile.mkdtemp(prefix="tv_kestrun_")
    try:
        bin_dir = os.path.join(work, "bin")
        os.mkdir(bin_dir)
        with open(os.path.join(bin_dir, "tolvanes"), "w") as f:
            f.write(HANGUP_DOOR)
        os.chmod(os.path.join(bin_dir, "tolvanes"), 0o755)
        kestrun(answers_for("NODE1.CFG", "NODE1.BAT", work, work, "BOARD"), work)
        env = dict(os.environ, RECORD=work, PATH=bin_dir + ":" + os.environ["PATH"])
        script = subprocess.Popen([os.path.join(work, "NODE1.sh"), "-D", "x", "-N", "2"],
                                  cwd=work, env=env, start_new_session=True)
        pid_file = os.path.join(work, "door.pid")
        deadline = time.monotonic() + 10
        while not os.path.exists(pid_file):
            assert time.monotonic() < deadline, "the door did not start"
            time.sleep(0.02)
        assert int(open(pid_file).read()) == script.pid  # the door is the script's process
        os.killpg(script.pid, signal.SIGHUP)
        assert script.wait(timeout=10) == 0
        assert open(os.path.join(work, "drop.back")).read() == "written back\n"
    finally:
        subprocess.run(["rm", "-rf", work])


# Places Kestrun cannot write to, even as root: a folder below a regular file.
@pytest.mark.parametrize("which", ["configuration file", "batch file"])
def test_a_file_that_cannot_be_written_is_named_and_ends_kestrun_with_exit_code_1(which):
    work = tempfile.mkdtemp(prefix="tv_kestrun_")
    try:
        blocker = os.path.join(work, "plain-file")
        open(blocker, "w").close()
        config = os.path.join(blocker, "NODE1.CFG") if which == "configuration file" \
            else os.path.join(work, "NODE1.CFG")
        batch = os.path.join(blocker, "NODE1.BAT") if which == "batch file" \
            else os.path.join(work, "NODE1.BAT")
        run = kestrun(answers_for(config, batch, work, work, ""), work, code=1)
        out = run.stdout.decode("latin-1")
        if which == "configuration file":
            assert "Could not write the configuration file %s: Not a directory" % config in out
            assert os.path.exists(os.path.join(work, "NODE1.BAT"))
        else:
            assert "Could not write the start up batch file %s: Not a directory" % batch in out
            assert "Could not write the start script %s: Not a directory" % (
                os.path.join(blocker, "NODE1.sh")) in out
            assert os.path.exists(config)
    finally:
        subprocess.run(["rm", "-rf", work])


def test_the_piped_example_of_the_guide_works_as_printed():
    guide = open(os.path.join(SOURCE, "docs", "KESTRUN.md")).read()
    example = re.search(r"^    (printf .*\| kestrun)$", guide, re.M)
    assert example, "no piped example in docs/KESTRUN.md"
    work = tempfile.mkdtemp(prefix="tv_kestrun_")
    try:
        env = dict(os.environ, PATH=os.path.dirname(KESTRUN) + ":" + os.environ["PATH"])
        run = subprocess.run(["sh", "-c", example.group(1)], cwd=work, env=env,
                             capture_output=True, timeout=30)
        assert run.returncode == 0, run.stderr
        assert "Input ended" not in run.stdout.decode("latin-1")
        files = sorted(os.listdir(work))
        assert files == ["NODE1.BAT", "NODE1.CFG", "NODE1.sh"], files
        assert open(os.path.join(work, "NODE1.CFG"), "rb").read() == crlf(
            ["/bbs/node1/DOOR.SYS", "The Demo Board", "Sam", "Sysop", "1", "0"])
    finally:
        subprocess.run(["rm", "-rf", work])
