"""The COPY and PKZIP commands and the six protocol scripts of dos/, run directly: the scripts
send TOLVANES.ZIP over a pseudo-terminal named by TOLVANES_COM<n> to lrzsz's receivers."""

import os
import pty
import shutil
import subprocess
import tty
import zipfile

import pytest

from receiver import receive

DOS = os.path.join(os.environ.get("TOLVANES_SOURCE_DIR",
                                  os.path.join(os.path.dirname(__file__), "..", "..", "..")), "dos")


def run(args, cwd, **kw):
    env = dict(os.environ, PATH=DOS + ":" + os.environ["PATH"])
    return subprocess.run(args, cwd=cwd, env=env, capture_output=True, timeout=60, **kw)


def test_copy_replaces_destination(tmp_path):
    (tmp_path / "A.DAT").write_bytes(b"new\r\n")
    (tmp_path / "B.TXT").write_bytes(b"old old old\r\n")
    assert run(["sh", "-c", "COPY A.DAT B.TXT"], tmp_path).returncode == 0
    assert (tmp_path / "B.TXT").read_bytes() == b"new\r\n"
    assert run(["sh", "-c", "COPY MISSING.DAT C.TXT"], tmp_path).returncode != 0
    assert not (tmp_path / "C.TXT").exists()


def test_pkzip_adds_then_replaces(tmp_path):
    txt = tmp_path / "TOLVANES.TXT"
    txt.write_bytes(b"first\r\n" * 50)
    r = run(["sh", "-c", "PKZIP -A TOLVANES.ZIP TOLVANES.TXT >TOLVANES.TMP"], tmp_path)
    assert r.returncode == 0, r.stderr
    assert (tmp_path / "TOLVANES.TMP").stat().st_size > 0
    (tmp_path / "OTHER.TXT").write_bytes(b"other\r\n")
    assert run(["sh", "-c", "PKZIP -A TOLVANES.ZIP OTHER.TXT"], tmp_path).returncode == 0
    txt.write_bytes(b"second, longer\r\n" * 80)
    assert run(["sh", "-c", "PKZIP -A TOLVANES.ZIP TOLVANES.TXT"], tmp_path).returncode == 0
    assert run(["unzip", "-t", "TOLVANES.ZIP"], tmp_path).returncode == 0
    with zipfile.ZipFile(tmp_path / "TOLVANES.ZIP") as z:
        assert sorted(z.namelist()) == ["OTHER.TXT", "TOLVANES.TXT"]
        assert z.read("TOLVANES.TXT") == txt.read_bytes()
    assert run(["sh", "-c", "PKZIP -Q X.ZIP TOLVANES.TXT"], tmp_path).returncode != 0


# script, receiver command (run on the caller's side of the line)
PROTOCOLS = [
    ("SXCRC.BAT", ["rx", "-c", "TOLVANES.ZIP"]),
    ("SX1K.BAT", ["rx", "-c", "TOLVANES.ZIP"]),
    ("SYDSZ.BAT", ["rb"]),
    ("SYG.BAT", ["rb"]),
    ("SZDSZ.BAT", ["rz"]),
    ("SDSZM.BAT", ["rz"]),
]


@pytest.mark.parametrize("script,receiver", PROTOCOLS)
def test_protocol_script_sends_the_archive(tmp_path, script, receiver):
    door = tmp_path / "door"
    caller = tmp_path / "caller"
    door.mkdir()
    caller.mkdir()
    payload = os.urandom(20000) + b"TOLVANES" * 3000
    (door / "TOLVANES.TXT").write_bytes(payload)
    assert run(["sh", "-c", "PKZIP -A TOLVANES.ZIP TOLVANES.TXT >TOLVANES.TMP"], door).returncode == 0

    master, slave = pty.openpty()
    tty.setraw(slave)
    try:
        env = dict(os.environ, PATH=DOS + ":" + os.environ["PATH"],
                   TOLVANES_COM3=os.ttyname(slave))
        sender = subprocess.Popen(["sh", "-c", f"{script} 3 0"], cwd=door, env=env,
                                  stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        _, errors = receive(master, receiver, caller)
        sender.wait(timeout=60)
    finally:
        os.close(master)
        os.close(slave)
    got = [p for p in caller.iterdir() if p.name.upper() == "TOLVANES.ZIP"]
    assert got, errors
    # Xmodem pads the last block; unzip copes with trailing bytes after the archive.
    assert subprocess.run(["unzip", "-t", str(got[0])], capture_output=True).returncode == 0
    with zipfile.ZipFile(got[0]) as z:
        assert z.read("TOLVANES.TXT") == payload


def test_protocol_script_refuses_a_bad_port(tmp_path):
    r = run(["sh", "-c", "SZDSZ.BAT '1;touch HACKED' 0"], tmp_path)
    assert r.returncode != 0
    assert not (tmp_path / "HACKED").exists()
    assert b"1-16" in r.stderr
