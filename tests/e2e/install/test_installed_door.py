"""The door as a sysop installs it: cmake --install into a staging folder (DESTDIR), then a
remote caller's download from a door directory elsewhere, with the source and build trees out
of the door's reach (a mount namespace lays an empty file system over them): the installed
COPY, PKZIP and protocol script make and send the archive, and the caller's rz receives it."""

import gzip
import os
import re
import shlex
import shutil
import subprocess
import tempfile
import time
import zipfile

import pytest

from doorlib import BIN, MENU_PROMPT, SOURCE
from receiver import receive
from visit import Visit

BUILD = os.environ.get("TOLVANES_BUILD_DIR") or os.path.dirname(os.path.abspath(BIN))
SOURCE_DIR = os.path.realpath(SOURCE)
COMMANDS = ["COPY", "PKZIP", "SDSZM.BAT", "SX1K.BAT", "SXCRC.BAT", "SYDSZ.BAT", "SYG.BAT",
            "SZDSZ.BAT"]
DATABASE = [""] + ["=" * 70, "DATE: 12-20-2026 TIME: 10:00:00 FROM: JOHN SMITH", "=" * 70,
                   "FOR SALE: RED BICYCLE, HARDLY USED", "=" * 70] * 40


@pytest.fixture(scope="module")
def stage():
    """The installation under DESTDIR with prefix /usr; yields DESTDIR/usr."""
    root = tempfile.mkdtemp(prefix="tv_stage_")
    r = subprocess.run(["cmake", "--install", BUILD, "--prefix", "/usr"],
                       env=dict(os.environ, DESTDIR=root), capture_output=True, text=True)
    assert r.returncode == 0, r.stdout + r.stderr
    yield os.path.join(root, "usr")
    shutil.rmtree(root, ignore_errors=True)


def hiding_wrapper():
    """A command prefix that runs the door in a mount namespace where the source and build
    trees are empty; it refuses to run the door when they can still be seen."""
    hidden = [SOURCE_DIR]
    if not os.path.realpath(BUILD).startswith(SOURCE_DIR + os.sep):
        hidden.append(os.path.realpath(BUILD))
    unshare = ["unshare", "-m"] if os.getuid() == 0 else ["unshare", "-r", "-m"]
    if subprocess.run(unshare + ["true"], capture_output=True).returncode != 0:
        pytest.skip("no mount namespace here (unshare -m) to hide the source tree in")
    mounts = " && ".join("mount -t tmpfs tmpfs %s" % shlex.quote(d) for d in hidden)
    check = "test ! -e %s || exit 99" % shlex.quote(os.path.join(SOURCE_DIR, "dos", "PKZIP"))
    script = '%s && %s && exec "$@"' % (mounts, check)
    return " ".join(shlex.quote(a) for a in unshare + ["sh", "-c", script, "hide"])


def test_install_layout(stage):
    for program in ("tolvanes", "kestrun", "tolvanes-ads"):
        assert os.access(os.path.join(stage, "bin", program), os.X_OK), program
    assert not os.path.exists(os.path.join(stage, "bin", "dos"))
    for name in COMMANDS:
        path = os.path.join(stage, "libexec", "tolvanes", name)
        assert os.access(path, os.X_OK), name
        assert open(path, "rb").read() == open(os.path.join(SOURCE, "dos", name), "rb").read()
    for name in ("WELCOME", "WELCOMEG", "NEWSLTR"):
        assert os.path.isfile(os.path.join(stage, "share", "tolvanes", name)), name
    docs = os.path.join(stage, "share", "doc", "tolvanes")
    for name in ("README.md", "SYSOP.md", "KESTRUN.md", "KESTRUN.DOC", "copyright",
                 "changelog.gz"):
        assert os.path.isfile(os.path.join(docs, name)), name
    # KESTRUN.DOC, which Kestrun's screens name, is the guide as plain text.
    guide = open(os.path.join(docs, "KESTRUN.DOC")).read()
    assert guide.startswith("Kestrun, the installer of Tolvane's\n" + "=" * 35 + "\n"), guide[:200]
    assert "\nRunning it\n----------\n" in guide
    assert "`" not in guide and "\n#" not in guide
    # A sample drop file of every kind, byte for byte as the board wrote it.
    samples = os.path.join(SOURCE, "tests", "fixtures", "boards", "synchronet")
    for name in ("DOOR.SYS", "DOOR32.SYS", "DORINFO1.DEF", "CALLINFO.BBS", "PCBOARD.SYS",
                 "CHAIN.TXT", "DOORFILE.SR", "SFDOORS.DAT", "TRIBBS.SYS", "EXITINFO.BBS"):
        with open(os.path.join(docs, "examples", name), "rb") as f:
            assert f.read() == open(os.path.join(samples, name), "rb").read(), name
    # --help and --version name the installed folder of the commands, and no folder beside
    # the binary that an installation does not have.
    for request in ("--version", "--help"):
        r = subprocess.run([os.path.join(stage, "bin", "tolvanes"), request],
                           capture_output=True, text=True, cwd="/")
        folders = [line.strip() for line in r.stdout.splitlines() if line.startswith("  /")]
        assert folders == [os.path.join(stage, "libexec", "tolvanes") + "  (in use)"], r.stdout
    for page in sorted(os.listdir(os.path.join(SOURCE, "man"))):
        with gzip.open(os.path.join(stage, "share", "man", "man1", page + ".gz")) as f:
            assert f.read() == open(os.path.join(SOURCE, "man", page), "rb").read(), page


def sanitizer_build():
    cache = os.path.join(BUILD, "CMakeCache.txt")
    return os.path.exists(cache) and "TOLVANES_SANITIZE:BOOL=ON" in open(cache).read()


def named_trees(data, trees, sanitized):
    """The trees the data names. In a sanitizer build the sanitizers keep each source file's
    name for their reports, whatever the compiler's prefix map: those names alone are let
    through there."""
    named = set()
    for tree in trees:
        at = data.find(tree)
        while at >= 0:
            end = data.find(b"\0", at)
            name = data[at + len(tree):end if end >= 0 else len(data)].decode("latin-1")
            source_name = (re.fullmatch(r"(/[\w.-]+)+\.(cpp|h)", name) and
                           os.path.isfile(os.path.join(SOURCE_DIR, name[1:])))
            if not (sanitized and tree == SOURCE_DIR.encode() and source_name):
                named.add(tree.decode())
            at = data.find(tree, at + 1)
    return named


def test_installed_files_name_no_path_of_the_source_or_build_tree(stage):
    """No installed file (the programs, the commands, documents, compressed manual pages) names
    the source or the build tree, as it was given or with its links resolved."""
    trees = {p.encode() for p in (SOURCE_DIR, os.path.abspath(SOURCE), os.path.realpath(BUILD),
                                  os.path.abspath(BUILD))}
    sanitized = sanitizer_build()
    found = []
    for folder, _, names in os.walk(os.path.dirname(stage)):
        for name in names:
            path = os.path.join(folder, name)
            if os.path.islink(path):
                data = os.readlink(path).encode()
            else:
                data = open(path, "rb").read()
                if name.endswith(".gz"):
                    data = gzip.decompress(data)
            found += [(path, tree) for tree in sorted(named_trees(data, trees, sanitized))]
    assert found == []


def test_build_tree_door_finds_the_source_commands_through_a_link_beside_it():
    r = subprocess.run([BIN, "--version"], capture_output=True, text=True, cwd="/")
    folders = [line.strip() for line in r.stdout.splitlines() if line.startswith("  /")]
    beside = os.path.join(os.path.dirname(os.path.abspath(BIN)), "dos")
    assert folders[-1] == beside + "  (in use)", r.stdout
    assert os.path.realpath(beside) == os.path.join(SOURCE_DIR, "dos")
    # Kestrun's KESTRUN.DOC is in the build tree too.
    assert os.path.isfile(os.path.join(BUILD, "KESTRUN.DOC"))


def test_installed_door_downloads_with_the_installed_commands(stage):
    v = Visit(speed=1)
    try:
        v.door.bin = os.path.join(stage, "bin", "tolvanes")
        v.door.put("TOLVANES.DAT", DATABASE)
        v.start(wrap=hiding_wrapper())
        v.caller.send("D")
        v.caller.wait_for("Select Protocol==>", timeout=20)
        v.caller.send("Z")
        v.caller.wait_for("Start Your Zmodem Download Now (Ctrl-X) Aborts...")
        v.pause_caller()
        caller_dir = tempfile.mkdtemp(prefix="tv_caller_")
        rc, errors = receive(v.caller.master, ["rz"], caller_dir)
        mark = v.mark()
        v.resume_caller()

        # PKZIP's report of what it added, and the archive made by it and sent by SZDSZ.BAT.
        assert b"TOLVANES.TXT" in open(v.door.path("TOLVANES.TMP"), "rb").read()
        got = [n for n in os.listdir(caller_dir) if n.upper() == "TOLVANES.ZIP"]
        assert got, errors.decode("latin-1")
        with zipfile.ZipFile(os.path.join(caller_dir, got[0])) as z:
            assert z.read("TOLVANES.TXT") == open(v.door.path("TOLVANES.DAT"), "rb").read()
        shutil.rmtree(caller_dir, ignore_errors=True)

        deadline = time.monotonic() + 20
        while MENU_PROMPT not in v.since(mark):
            assert time.monotonic() < deadline, "no main menu after the transfer"
            time.sleep(0.05)
        v.caller.send("Q")
        v.caller.wait_for("Closing Door")
        assert v.door.wait_exit() == 0
    finally:
        v.close()
