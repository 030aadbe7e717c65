"""The door log as a sysop reads it after the visits: a remote visit with LOG (clock sped up)
leaves one line for each of its events with the node and the caller's name, a hang-up during
the good-bye comes before the one line of the visit's end, twenty nodes logging into one file
at once leave every line whole, a log that cannot be written is reported once while the visit
goes on as usual, and a line a full disk cuts short is taken back."""

import os
import pathlib
import re
import resource
import shutil
import socket
import subprocess
import tempfile
import time

import pytest

from doorlib import BIN, MENU_PROMPT, PRESS_ANY_KEY, binary_for, write_lines
from dropfile_samples import door_sys
from faultlib import FAKETIME_LIB
from remote_caller import Caller
from test_concurrency import start_together
from test_linux_boards import HeadlessDoor, RawSocketCaller, fixture
from visit import Visit

LINE = re.compile(r"^(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d) node (\d+) \[([^\]\x00-\x1f]*)\] (.+)$")


def drop_file(node=1, name="JOHN SMITH", minutes=60):
    lines = door_sys(name=name)
    lines[3] = str(node)  # line 4: the node
    lines[17], lines[18] = str(minutes * 60), str(minutes)  # lines 18 and 19: the time left
    return lines


def parsed(path):
    """(node, name, event) of every line of the log; each line must have the whole form."""
    data = open(path, "rb").read()
    assert data.endswith(b"\n") and b"\r" not in data
    out = []
    for line in data.decode("latin-1").split("\n")[:-1]:
        m = LINE.match(line)
        assert m, "not a whole log line: %r" % line
        out.append((int(m.group(2)), m.group(3), m.group(4)))
    return out


def wait_since(v, mark, text, timeout=20):
    deadline = time.monotonic() + timeout
    while text not in v.since(mark):
        assert time.monotonic() < deadline, "no %r in %r" % (text, v.since(mark)[-400:])
        time.sleep(0.05)


def test_remote_visit_logs_each_event_with_node_and_name():
    v = Visit(speed=10, items=" LOG")
    try:
        v.door.put("DOOR.SYS", drop_file(node=3, minutes=6))
        v.door.put("TOLVANES.DAT", ["", "=" * 70, "DATE: 12-20-2026 TIME: 10:00:00 FROM: X",
                                    "=" * 70, "AN OLD AD", "=" * 70])
        v.door.put("SZDSZ.BAT", b"#!/bin/sh\nexit 3\n")
        os.chmod(v.door.path("SZDSZ.BAT"), 0o755)
        v.start()
        mark = v.mark()
        v.caller.post_ad("FOR SALE: TENT FOR FOUR")
        wait_since(v, mark, MENU_PROMPT)

        mark = v.mark()
        v.caller.send("D")
        wait_since(v, mark, "Select Protocol==>")
        v.caller.send("Z")
        wait_since(v, mark, MENU_PROMPT)

        mark = v.mark()
        v.door.key("F10")
        wait_since(v, mark, "This is Sam Sysop.")
        v.caller.send("hello")
        v.door.wait_for("hello")
        v.door.key("Escape")
        wait_since(v, mark, "Sysop ended chat at")
        v.door.key("F4")
        wait_since(v, 0, "You have 5 minutes remaining.", timeout=40)
        v.caller.hang_up()
        assert v.door.wait_exit() == 0

        lines = parsed(v.door.path("TOLVANES.LOG"))
        assert {(node, name) for node, name, _ in lines} == {(3, "JOHN SMITH")}
        events = [event for _, _, event in lines]
        assert events[0] == "visit started: DOORSYS, 2400 bit/s, ANSI"
        assert events[-2:] == ["carrier lost", events[-1]]
        assert re.fullmatch(r"visit ended: \d minutes used", events[-1]), events[-1]
        in_order = ["ad saved: 1 line", "download: Zmodem (DSZ), SZDSZ.BAT exit status 3",
                    "chat started", "chat ended: 0 minutes given back",
                    "sysop key F4: page bell off"]  # DOOR.SYS had it on
        assert [e for e in events if e in in_order] == in_order, events
        assert "time warning: 5 minutes left" in events
        assert not any("SECRET" in e for e in events)  # the drop file's password
    finally:
        v.close()


@pytest.mark.parametrize("line", ["device", "socket"])
def test_a_hang_up_during_the_good_bye_comes_before_the_one_visit_end(line):
    # Q, then the caller hangs up while "Closing Door . . ." is under way (real time: the good-bye
    # takes three seconds).
    listener = None
    if line == "socket":
        listener = socket.socket()
        listener.bind(("127.0.0.1", 0))
        listener.listen(1)
        door = HeadlessDoor("DOOR.SYS", fixture("door.sys"),
                            "tcp:127.0.0.1:%d" % listener.getsockname()[1], items="RAWSOCKET LOG",
                            speed=1)
        listener.settimeout(20)
        caller = RawSocketCaller(listener.accept()[0])
    else:
        caller = Caller()
        door = HeadlessDoor("DOOR.SYS", fixture("door.sys"), "device", caller, items="LOG",
                            speed=1)
    try:
        caller.wait_for(PRESS_ANY_KEY)
        caller.send(" ")
        caller.wait_for(MENU_PROMPT)
        caller.send("Q")
        caller.wait_for("Closing Door")
        if line == "socket":
            caller.sock.shutdown(socket.SHUT_RDWR)
        else:
            caller.hang_up()
        assert door.wait() == 0, door.stderr()
        events = [event for _, _, event in parsed(door.path("TOLVANES.LOG"))]
        assert events[-2] == "carrier lost", events
        assert re.fullmatch(r"visit ended: 0 minutes used", events[-1]), events
        assert sum(e.startswith("visit ended") for e in events) == 1, events
    finally:
        caller.close()
        door.close()
        if listener:
            listener.close()


def test_twenty_nodes_logging_at_once_leave_every_line_whole(tmp_path):
    shared = tmp_path / "log"
    shared.mkdir()
    log = str(shared / "DOORS.LOG")
    commands, ptys, names = [], [], {}
    for node in range(1, 21):
        door_dir = tmp_path / ("node%d" % node)
        door_dir.mkdir()
        names[node] = "CALLER NUMBER %02d OF TWENTY" % node
        write_lines(str(door_dir / "DOOR.SYS"), drop_file(node=node, name=names[node]))
        write_lines(str(door_dir / "DOOR.CFG"), [str(door_dir / "DOOR.SYS"), "The Test Board",
                                                 "Sam", "Sysop", "1", "0"])
        master, slave = os.openpty()
        ptys.append((master, slave))
        env = dict(os.environ, TOLVANES_COM1=os.ttyname(slave), LD_PRELOAD=FAKETIME_LIB,
                   FAKETIME="+0 x10")
        # Each node runs in its own directory: a door started there (cd is its argument list).
        commands.append((["/bin/sh", "-c", 'cd "$0" && exec "$@"', str(door_dir),
                          os.path.abspath(BIN), "DOOR.CFG", "LOG=" + log], env))
    pids = start_together(commands)
    callers = []
    for master, slave in ptys:
        seen = b""
        deadline = time.monotonic() + 60
        while b"Welcome" not in seen and b"Press" not in seen:
            assert time.monotonic() < deadline, seen
            try:
                seen += os.read(master, 4096)
            except OSError:
                break
        callers.append(seen)
    for master, slave in ptys:  # every caller hangs up
        os.close(master)
        os.close(slave)
    codes = [os.waitstatus_to_exitcode(os.waitpid(pid, 0)[1]) for pid in pids]
    assert codes == [0] * 20

    lines = parsed(log)
    for node in range(1, 21):
        events = [e for n, name, e in lines if n == node and name == names[node]]
        assert events[0] == "visit started: DOORSYS, 2400 bit/s, ANSI", events
        assert events[-2] == "carrier lost" and events[-1].startswith("visit ended: "), events
    assert len(lines) == sum(1 for n, name, _ in lines if name == names[n])


def test_log_that_cannot_be_written_is_told_once_and_the_visit_goes_on():
    # Not under pytest's own folder, which only its owner may enter.
    tmp_path = pathlib.Path(tempfile.mkdtemp(prefix="tv_log_"))
    os.chmod(str(tmp_path), 0o755)
    try:
        run_with_closed_log(tmp_path)
    finally:
        shutil.rmtree(str(tmp_path), ignore_errors=True)


def run_with_closed_log(tmp_path):
    door_dir = tmp_path / "door"
    door_dir.mkdir()
    os.chmod(str(door_dir), 0o777)
    closed = tmp_path / "readonly"
    closed.mkdir()
    os.chmod(str(closed), 0o555)
    write_lines(str(door_dir / "DOOR.SYS"), drop_file())
    write_lines(str(door_dir / "DOOR.CFG"), [str(door_dir / "DOOR.SYS"), "The Test Board", "Sam",
                                             "Sysop", "1", "0"])
    write_lines(str(door_dir / "WELCOME"), ["Welcome!"])
    for name in ("DOOR.SYS", "DOOR.CFG", "WELCOME"):
        os.chmod(str(door_dir / name), 0o666)
    caller = Caller()
    os.chmod(caller.device, 0o666)
    as_nobody = None
    if os.getuid() == 0:  # root writes anywhere: the door then runs as nobody
        def as_nobody():
            os.setgroups([])
            os.setgid(65534)
            os.setuid(65534)
    log = str(closed / "TOLVANES.LOG")
    env = dict(os.environ, TOLVANES_COM1=caller.device, LD_PRELOAD=FAKETIME_LIB,
               FAKETIME="+0 x10")
    # Headless (no terminal): what the local screen shows also goes to standard error.
    binary = binary_for(65534 if as_nobody else None)
    door = subprocess.Popen([binary, "DOOR.CFG", "log=" + log], cwd=str(door_dir),
                            env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                            stderr=subprocess.PIPE, preexec_fn=as_nobody)
    try:
        caller.wait_for("Press [ANY KEY]")
        caller.send(" ")
        caller.wait_for(MENU_PROMPT)
        caller.post_ad("FOR SALE: TENT")
        caller.wait_for(MENU_PROMPT)
        caller.send("Q")
        _, errors = door.communicate(timeout=60)
    finally:
        caller.close()
        if door.poll() is None:
            door.kill()
    assert door.returncode == 0
    assert errors.decode().splitlines() == [
        "Door log ( %s ) cannot be written: Permission denied" % log]
    assert not os.path.exists(log)
    assert b"FOR SALE: TENT" in open(str(door_dir / "TOLVANES.DAT"), "rb").read()


def visit_with_log(door_dir, log, limit=None):
    """One remote visit logging to log, the caller in and out again; (exit code, stderr)."""
    caller = Caller()
    env = dict(os.environ, TOLVANES_COM1=caller.device, LD_PRELOAD=FAKETIME_LIB,
               FAKETIME="+0 x10")

    def with_limit():
        if limit is not None:
            resource.setrlimit(resource.RLIMIT_FSIZE, (limit, limit))

    door = subprocess.Popen([os.path.abspath(BIN), "DOOR.CFG", "LOG=" + log], cwd=door_dir,
                            env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                            stderr=subprocess.PIPE, preexec_fn=with_limit)
    try:
        caller.wait_for("Press [ANY KEY]")
        caller.send(" ")
        caller.wait_for(MENU_PROMPT)
        caller.send("Q")
        _, errors = door.communicate(timeout=60)
    finally:
        caller.close()
        if door.poll() is None:
            door.kill()
    return door.returncode, errors.decode()


@pytest.mark.parametrize("full", ["file-size limit", "full filesystem"])
def test_log_line_cut_short_is_taken_back_and_the_next_node_starts_a_line(tmp_path, full):
    """A line the disk has room for only part of is not left in the log: the log stays as it
    was, the failure is told once, and the next node's lines are whole lines of their own."""
    door_dir = str(tmp_path / "door")
    os.mkdir(door_dir)
    write_lines(os.path.join(door_dir, "DOOR.SYS"), drop_file())
    write_lines(os.path.join(door_dir, "DOOR.CFG"), [os.path.join(door_dir, "DOOR.SYS"),
                                                     "The Test Board", "Sam", "Sysop", "1", "0"])
    logs = str(tmp_path / "logs")
    os.mkdir(logs)
    mounted = full == "full filesystem" and os.getuid() == 0 and subprocess.run(
        ["mount", "-t", "tmpfs", "-o", "size=64k", "tmpfs", logs],
        capture_output=True).returncode == 0
    if full == "full filesystem" and not mounted:
        pytest.skip("no tmpfs can be mounted here")
    try:
        log = os.path.join(logs, "DOORS.LOG")
        earlier = b"2026-12-20T10:00:00 node 2 [SOMEONE ELSE] visit started\n"
        # The log ends 20 bytes before the end of a page: room for 20 bytes of the next line.
        with open(log, "wb") as f:
            f.write(earlier * (4096 // len(earlier)))
            f.write(b"-" * (4096 * 2 - 20 - f.tell() - 1) + b"\n")
        before = open(log, "rb").read()
        filler = os.path.join(logs, "FILLER")
        if mounted:
            with open(filler, "wb", buffering=0) as f:
                try:
                    while True:
                        f.write(b"\0" * 512)
                except OSError:
                    pass
        code, errors = visit_with_log(door_dir, log,
                                      None if mounted else len(before) + 20)
        assert code == 0
        assert open(log, "rb").read() == before
        reason = "No space left on device" if mounted else "File too large"
        assert errors.splitlines() == ["Door log ( %s ) cannot be written: %s" % (log, reason)]
        # Room again: the next visit's lines follow as whole lines.
        if mounted:
            os.remove(filler)
        code, errors = visit_with_log(door_dir, log)
        assert code == 0 and errors == ""
        after = open(log, "rb").read()
        assert after.startswith(before)
        events = [e for _, _, e in parsed_bytes(after[len(before):])]
        assert events[0] == "visit started: DOORSYS, 2400 bit/s, ANSI", events
    finally:
        if mounted:
            if subprocess.run(["umount", logs], capture_output=True).returncode != 0:
                subprocess.run(["umount", "-l", logs], capture_output=True)


def parsed_bytes(data):
    path = tempfile.mktemp(prefix="tv_log_")
    with open(path, "wb") as f:
        f.write(data)
    try:
        return parsed(path)
    finally:
        os.remove(path)
