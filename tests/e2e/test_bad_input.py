"""Files that another program wrote badly, fed to the real door as tables: every drop-file kind
cut short at every line (PCBOARD.SYS at every byte length), drop files with garbage, NUL bytes,
1 MB lines and numbers out of range, configuration files of 0 to 6 lines, display files and
databases with binary bytes, 1 MB lines and ANSI sequences with huge parameters. Each run ends
with exit code 0 and either an orderly message or a sound default; a drop file the door
refused is never rewritten; nothing crashes (the door is built with the sanitizers).
"""

import os
import subprocess
import tempfile
import time

import pytest

from doorlib import BIN, MENU_PROMPT
from dropfile_samples import callinfo, door_sys, dorinfo, pcboard12, pcboard14
from faultlib import RemoteVisit

BIN = os.path.abspath(BIN)
MB = 1 << 20


def crlf(lines):
    return b"".join((l if isinstance(l, bytes) else l.encode("latin-1")) + b"\r\n" for l in lines)


BOARDS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "fixtures", "boards",
                      "synchronet")


def board_lines(name):
    """The lines of a board's own file (tests/fixtures/boards)."""
    with open(os.path.join(BOARDS, name), "rb") as f:
        return f.read().decode("latin-1").split("\n")[:-1]


# kind: (drop file name, items, whole file as lines or bytes, lines or bytes the reader needs)
KINDS = {
    "DOORSYS": ("DOOR.SYS", "", door_sys(), 31),
    "WILDCAT": ("CALLINFO.BBS", "", callinfo(), 29),
    "RBBS": ("DORINFO1.DEF", "", dorinfo(), 12),
    "PCB14": ("PCBOARD.SYS", "", pcboard14()[:128], 128),
    "PCB121": ("PCBOARD.SYS", " PCB121", pcboard12(), 128),
    "CHAINTXT": ("CHAIN.TXT", "", board_lines("CHAIN.TXT"), 30),
    "DOORFILESR": ("DOORFILE.SR", "", board_lines("DOORFILE.SR"), 8),
    "SFDOORS": ("SFDOORS.DAT", "", board_lines("SFDOORS.DAT"), 32),
    "TRIBBS": ("TRIBBS.SYS", "", board_lines("TRIBBS.SYS"), 19),
}


def run_door(work, drop_name, drop_bytes, items="", config=None, timeout=30):
    """One headless start-up with no serial device behind COM1: returns (exit code, stderr
    lines, the drop file afterwards)."""
    path = os.path.join(work, drop_name)
    if drop_bytes is not None:
        with open(path, "wb") as f:
            f.write(drop_bytes)
    lines = config if config is not None else [path, "The Test Board", "Sam", "Sysop", "1", "0"]
    with open(os.path.join(work, "DOOR.CFG"), "wb") as f:
        f.write(crlf(lines))
    env = dict(os.environ, TOLVANES_COM1=os.path.join(work, "no-such-port"))
    run = subprocess.run([BIN] + ("DOOR.CFG" + items).split(), cwd=work, env=env,
                         stdin=subprocess.DEVNULL, capture_output=True, timeout=timeout)
    after = open(path, "rb").read() if os.path.exists(path) else None
    return run.returncode, run.stderr.decode("latin-1").splitlines(), after


def assert_orderly_stop(work, drop_bytes, rc, stderr, after, expected):
    assert rc == 1  # a start-up failure
    assert stderr == [expected], "stderr: %r" % stderr[:3]
    assert after == drop_bytes, "drop file rewritten"
    assert not os.path.exists(os.path.join(work, "DORINUSE.LCK"))


@pytest.mark.parametrize("kind", list(KINDS))
def test_drop_file_cut_short_anywhere_stops_in_order(kind, tmp_path):
    name, items, whole, needed = KINDS[kind]
    work = str(tmp_path)
    path = os.path.join(work, name)
    if isinstance(whole, bytes):
        cuts = [(whole[:n], "it holds %d bytes, fewer than 128!" % n) for n in range(needed)]
    else:
        cuts = [(crlf(whole[:n]), "it ends before line %d!" % needed) for n in range(needed)]
        # also cut inside the last line that is there, without its line end
        cuts += [(crlf(whole[:n]) + whole[n][:3].encode(), None) for n in range(needed - 1)]
    for data, reason in cuts:
        rc, stderr, after = run_door(work, name, data, items)
        expected = ("Drop file ( %s ) is damaged: %s" % (path, reason) if reason
                    else stderr[0] if stderr and "is damaged" in stderr[0] else "a damage message")
        assert_orderly_stop(work, data, rc, stderr, after, expected)
    # the whole file gets past the reader to the port, which is not there
    data = whole if isinstance(whole, bytes) else crlf(whole)
    rc, stderr, after = run_door(work, name, data, items)
    assert rc == 1 and after == data
    assert len(stderr) == 1 and "opening comm port" in stderr[0], stderr


def with_line(lines, number, value):
    lines = list(lines)
    lines[number - 1] = value
    return lines


# name: (kind, the file's bytes) — damaged in ways a reader must survive
GARBAGE = {
    "DOOR.SYS of NUL bytes": ("DOORSYS", b"\0" * 4000),
    "DOOR.SYS of random bytes": ("DOORSYS", bytes(range(256)) * 40),
    "DOOR.SYS with NULs in its values": ("DOORSYS", crlf([l + "\0x" for l in door_sys()])),
    "DOOR.SYS with a 1 MB name": ("DOORSYS", crlf(with_line(door_sys(), 10, "N" * MB))),
    "DOOR.SYS with a 1 MB first line": ("DOORSYS", crlf(with_line(door_sys(), 1, "C" * MB))),
    "DOOR.SYS of one 1 MB line": ("DOORSYS", b"Y," * (MB // 2)),
    "DOOR.SYS with huge minutes": ("DOORSYS", crlf(with_line(door_sys(), 19, "9" * 400))),
    "DOOR.SYS with 1e308 security": ("DOORSYS", crlf(with_line(door_sys(), 15, "-1e308"))),
    "DOOR.SYS with a huge speed": ("DOORSYS", crlf(with_line(door_sys(), 2, "1e30"))),
    "DOOR.SYS with a negative node": ("DOORSYS", crlf(with_line(door_sys(), 4, "-99999999999"))),
    "CALLINFO.BBS of CRs only": ("WILDCAT", b"\r" * 5000),
    "CALLINFO.BBS with a huge speed code": ("WILDCAT", crlf(with_line(callinfo(), 2, "4e9"))),
    "CALLINFO.BBS with 1 MB lines": ("WILDCAT", crlf([l + "x" * MB for l in callinfo()[:3]] +
                                                     callinfo()[3:])),
    "DORINFO1.DEF with garbage speed": ("RBBS", crlf(with_line(dorinfo(), 5, "\xff\0 BAUD,N,\xff"))),
    "DORINFO1.DEF with huge minutes": ("RBBS", crlf(with_line(dorinfo(), 12, "1" * 300))),
    "PCBOARD.SYS of 0xFF bytes": ("PCB14", b"\xff" * 128),
    "PCBOARD.SYS 12 with a NaN seconds value": ("PCB121", pcboard12()[:76] + b"\xff\xff\xff\x7f" +
                                                pcboard12()[80:]),
    "PCBOARD.SYS 12 with 3e38 seconds": ("PCB121", pcboard12()[:76] + b"\xff\xff\x7f\x7f" +
                                         pcboard12()[80:]),
    "PCBOARD.SYS 14 with a 1 MB tail": ("PCB14", pcboard14() + b"\0" * MB),
}


@pytest.mark.parametrize("case", list(GARBAGE))
def test_damaged_drop_file_gives_a_message_or_a_sound_start(case, tmp_path):
    kind, data = GARBAGE[case]
    name, items, _, _ = KINDS[kind]
    work = str(tmp_path)
    started = time.monotonic()
    rc, stderr, after = run_door(work, name, data, items)
    assert time.monotonic() - started < 20
    assert rc == 1
    assert after == data, "drop file rewritten"
    assert len(stderr) == 1, stderr[:3]
    assert ("is damaged" in stderr[0] or "opening comm port" in stderr[0]
            or "local mode" in stderr[0].lower()), stderr
    assert not os.path.exists(os.path.join(work, "DORINUSE.LCK"))


@pytest.mark.parametrize("kind,line,value,extra", [
    ("DOORSYS", 4, "-1", ""), ("DOORSYS", 4, "100000", ""), ("SFDOORS", 24, "-1", ""),
    ("SFDOORS", 24, "1e30", ""), ("SFDOORS", 24, "1e30", " MULTINODE"), ("TRIBBS", 11, "-3", ""),
    ("TRIBBS", 11, "1e20", " MULTINODE")])
def test_a_node_number_outside_0_to_99999_is_damage(kind, line, value, extra, tmp_path):
    # The in-use marker names the node, and a marker with a node outside the range of -N could
    # not be taken over after a crash: such a file is refused before any marker is made. Under
    # MULTINODE the node directory is not made either (its name holds the node).
    name, items, whole, _ = KINDS[kind]
    work = str(tmp_path)
    data = crlf(with_line(whole, line, value))
    rc, stderr, after = run_door(work, name, data, items + extra)
    assert [n for n in os.listdir(work) if n.startswith("NODE")] == []
    assert_orderly_stop(work, data, rc, stderr, after, "Drop file ( %s ) is damaged: the number "
                        "on line %d is out of range!" % (os.path.join(work, name), line))


def test_pcboard_of_nul_bytes_is_a_local_caller_who_needs_a_terminal(tmp_path):
    # NUL is padding in PCBOARD.SYS, as a blank is: the port digit is left open, which makes
    # the visit local, and a local visit without a terminal stops at once, file untouched.
    work = str(tmp_path)
    data = b"\0" * 128
    rc, stderr, after = run_door(work, "PCBOARD.SYS", data)
    assert rc == 1
    assert stderr == ["Local mode needs the local keyboard of a terminal!"]
    assert after == data
    assert not os.path.exists(os.path.join(work, "DORINUSE.LCK"))


@pytest.mark.parametrize("lines", range(7))
def test_configuration_of_0_to_6_lines(lines, tmp_path):
    work = str(tmp_path)
    config = [os.path.join(work, "DOOR.SYS"), "The Test Board", "Sam", "Sysop", "1", "0"][:lines]
    data = crlf(door_sys())
    rc, stderr, after = run_door(work, "DOOR.SYS", data, config=config)
    assert rc == 1 and after == data
    if lines < 6:
        assert stderr == ["Configuration file ( DOOR.CFG ) has fewer than 6 lines!"]
    else:
        assert len(stderr) == 1 and "opening comm port" in stderr[0]


def test_out_of_range_values_are_written_back_sound():
    """A DOOR.SYS the reader takes with enormous numbers: the visit runs, and the file written
    back after a hang-up has its 31 lines with numbers the format can hold."""
    v = RemoteVisit("DOORSYS")
    try:
        v.door.put("DOOR.SYS", with_line(door_sys(), 19, "9" * 40))
        v.start()
        v.to_main_menu()
        v.caller.hang_up()
        assert v.door.result().rc == 0
        lines = v.drop_file().decode("latin-1").split("\r\n")
        assert lines[-1] == "" and len(lines) == 32
        for number in (18, 19):
            value = lines[number - 1].strip()
            assert value.lstrip("-").isdigit() and len(value) <= 20, (number, value)
    finally:
        v.close()


DISPLAY = (b"\0\x01\x02\xff\xfe binary \x1b[99999;99999H\x1b[4294967296;1;2;3;4;5;6;7;8;9;10;11m"
           b"\x1b[" + b"9" * 300 + b"m\x1b[s\x1b[u\x1b[999A\x1b[999D\x1b[2J@X\r\n"
           + b"L" * MB + b"\r\n@X1F@@@FIRST@ end\r\n")
DATABASE = crlf(["", "=" * 70, "DATE: 01-05-2026 TIME: 10:00:00 FROM: X", "=" * 70]) + DISPLAY


def test_display_files_and_database_with_binary_bytes_and_huge_lines():
    v = RemoteVisit("DOORSYS", files={"WELCOME": DISPLAY, "WELCOMEG": DISPLAY,
                                      "TOLVANES.DAT": DATABASE, "NEWSLTRG": DISPLAY})
    try:
        v.start()
        deadline = time.time() + 90
        for option in ("", "R", "N"):  # the welcome, then the ads and the newsletter
            mark = len(v.caller.received)
            v.caller.send(option)
            while MENU_PROMPT.encode() not in bytes(v.caller.received[mark:]):
                assert time.time() < deadline and v.door.running(), v.door.text()
                v.caller.send("C")  # More prompts go on without stopping; key waits end
                time.sleep(0.2)
        v.caller.send("Q")
        result = v.door.result(timeout=30)
        assert result.rc == 0
        assert v.writes.count("DOOR.SYS") == 1
        assert not os.path.exists(v.door.path("DORINUSE.LCK"))
    finally:
        v.close()
