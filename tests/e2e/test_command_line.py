"""The door's and Kestrun's command lines as a sysop meets them in a shell: --help, -h, -? and
--version (also tolvanes-ads's) print to standard output and end with exit code 0 without
touching a file; the version names the licence."""

import os
import subprocess
import tempfile

import pytest

from doorlib import BIN

KESTRUN = os.environ.get("KESTRUN_BIN", "build/kestrun")

# Every command-line item and every form of the caller's line the door knows.
DOOR_ITEMS = ["CONFIGFILE", "LOCAL", "PCB121", "PCB122", "DOORSYS", "RBBS", "WILDCAT", "DOOR32",
              "RAWSOCKET", "LOCKED:rate", "IRQ=n", "ADDR=&Hhhh", "PS2", "NETWORK", "MULTINODE",
              "UTF8", "UTF8=AUTO",
              "TOLVANES_COM<n>=DEVICE", "TOLVANES_COM<n>=fd:N", "TOLVANES_COM<n>=stdio",
              "TOLVANES_COM<n>=tcp:HOST:PORT", "TOLVANES_COM<n>=unix:PATH", "--sysop-console",
              "--help", "-h", "-?", "--version",
              "Exit code: 0 after a visit, 1 when the door could not start."]


def run_in_empty_dir(program, args):
    """Runs the program in an empty directory; its result and the directory's contents after."""
    work = tempfile.mkdtemp(prefix="tv_cmdline_")
    try:
        result = subprocess.run([os.path.abspath(program)] + args, cwd=work, capture_output=True,
                                stdin=subprocess.DEVNULL, timeout=30)
        return result, os.listdir(work)
    finally:
        subprocess.run(["rm", "-rf", work])


@pytest.mark.parametrize("program,name", [(BIN, "tolvanes"), (KESTRUN, "kestrun")])
@pytest.mark.parametrize("flag", ["--help", "-h", "-?"])
def test_help_goes_to_standard_output_and_touches_nothing(program, name, flag):
    result, left = run_in_empty_dir(program, [flag])
    assert result.returncode == 0
    assert result.stderr == b""
    assert left == []
    text = result.stdout.decode()
    assert text.startswith("Usage: %s" % os.path.basename(program)), text
    assert "--version" in text
    if name == "tolvanes":
        for item in DOOR_ITEMS:
            assert item in text, item
        assert "not found" not in text


ADS = os.environ.get("ADS_BIN", "build/tolvanes-ads")
LICENCE = ["Copyright (c) 2026 The Tolvane's developers.",
           "Released under the MIT licence: free to use, copy, change and pass on, with no warranty."]


@pytest.mark.parametrize("program,version", [(BIN, "Tolvane's v1.0"), (KESTRUN, "Kestrun v1.0"),
                                             (ADS, "tolvanes-ads (Tolvane's v1.0)")])
def test_version_goes_to_standard_output_and_touches_nothing(program, version):
    result, left = run_in_empty_dir(program, ["--version"])
    assert (result.returncode, result.stderr, left) == (0, b"", [])
    lines = result.stdout.decode().splitlines()
    assert lines[0].startswith(version)
    assert lines[1:3] == LICENCE
