"""Drives the built door in local mode inside tmux, as a sysop at the local terminal would.

Each Door has its own temporary directory (the door directory) and its own tmux server
(-L socket), an 80 x 26 pane (a row below the door's 25 for the shell after the door; the
80 x 25 case has tests of its own), and reads the screen with capture-pane. The door can run
under faketime so that its pauses pass quickly.
"""

import atexit
import glob
import os
import re
import shlex
import shutil
import subprocess
import tempfile
import time
import uuid

BIN = os.environ.get("TOLVANES_BIN", "tolvanes")
SOURCE = os.environ.get("TOLVANES_SOURCE_DIR", os.path.join(os.path.dirname(__file__), "..", "..", ".."))

DEFAULT_CONFIG = ["C:\\PCB\\PCBOARD.SYS", "The Test Board", "Sam", "Sysop", "1", "0"]

TITLE_TOP = "\u2554" + "\u2550" * 61 + "\u2557"
TITLE_MID = "\u2551      Tolvane's Version 1.0 - The BEST Way To Advertise!     \u2551"
TITLE_BOTTOM = "\u255a" + "\u2550" * 61 + "\u255d"
MENU_LINES = [
    ">>>> TOLVANE'S MAIN MENU <<<<",
    "\u2554" + "\u2550" * 27 + "\u2557",
    "\u2551<E>--->Enter A New Ad      \u2551",
    "\u2551<R>--->Read Current Ad's   \u2551",
    "\u2551<D>--->Download Ad Database\u2551",
    "\u2551<H>--->Help Using Tolvane's\u2551",
    "\u2551<N>--->Read Newsletter     \u2551",
    "\u2551<Q>--->Quit Back To BBS    \u2551",
    "\u255a" + "\u2550" * 27 + "\u255d",
]
MENU_PROMPT = "Which Option [E,R,D,H,N,Q]==>"
EDIT_MENU_LINES = [
    ">>>> TOLVANE'S EDIT MENU <<<<",
    "\u2554" + "\u2550" * 27 + "\u2557",
    "\u2551<L>--->List Your Ad        \u2551",
    "\u2551<R>--->Re-edit Your Ad     \u2551",
    "\u2551<S>--->Save Your Ad        \u2551",
    "\u2551<A>--->Abort Your Ad       \u2551",
    "\u255a" + "\u2550" * 27 + "\u255d",
]
EDIT_PROMPT = "Which Option [L,R,S,A]==>"
ABORT_QUESTION = "Really Abort Your Ad - ALL Data Will Be Lost (Y/N)?"
PRESS_ANY_KEY = "Press [ANY KEY] to continue:"
MORE_PROMPT = "More [Y]es, [N]o, [C]ontinous?"

# PC colour numbers of the SGR colours 30-37 (ANSI order to PC order).
_ANSI_TO_PC = [0, 4, 2, 6, 1, 5, 3, 7]


def write_lines(path, lines):
    """Writes text lines with CR LF ends (bytes are taken as CP437/latin-1)."""
    with open(path, "wb") as f:
        for line in lines:
            f.write((line.encode("latin-1") if isinstance(line, str) else line) + b"\r\n")


_copies = {}


def binary_for(user, binary=BIN):
    """The door binary to run as the given user id (None: the test's own user). Another user
    gets a copy, with dos/ beside it, in a folder everyone may enter: the checkout may lie
    under a folder only its owner can enter (a clone under /root or in mktemp -d)."""
    binary = os.path.abspath(binary)
    if user is None or user == os.getuid():
        return binary
    if binary not in _copies:
        folder = tempfile.mkdtemp(prefix="tv_bin_")
        os.chmod(folder, 0o755)
        copy = os.path.join(folder, os.path.basename(binary))
        shutil.copy2(binary, copy)
        os.chmod(copy, 0o755)
        shutil.copytree(os.path.join(SOURCE, "dos"), os.path.join(folder, "dos"))
        subprocess.run(["chmod", "-R", "a+rX", folder], check=True)
        atexit.register(shutil.rmtree, folder, ignore_errors=True)
        _copies[binary] = copy
    return _copies[binary]


def _faketime(speed):
    """The command prefix that runs a program with its clock sped up."""
    # The library itself rather than the faketime wrapper, whose semaphore names collide when
    # many doors start at once.
    libraries = glob.glob("/usr/lib/*/faketime/libfaketime.so.1")
    if libraries:
        return "env LD_PRELOAD=%s FAKETIME=%s" % (libraries[0], shlex.quote("+0 x%d" % speed))
    return "faketime -f " + shlex.quote("+0 x%d" % speed)


class Cell:
    def __init__(self, char, fg, bg):
        self.char, self.fg, self.bg = char, fg, bg


def parse_cells(text):
    """Turns capture-pane -e output into rows of Cells with PC foreground colours 0-15."""
    rows = []
    fg, bg, bold = 7, 0, False
    for line in text.split("\n"):
        row = []
        i = 0
        while i < len(line):
            if line[i] == "\x1b" and i + 1 < len(line) and line[i + 1] == "[":
                end = i + 2
                while end < len(line) and not line[end].isalpha():
                    end += 1
                if end < len(line) and line[end] == "m":
                    params = [int(p) if p else 0 for p in line[i + 2:end].split(";")]
                    k = 0
                    while k < len(params):
                        p = params[k]
                        if p == 0:
                            fg, bg, bold = 7, 0, False
                        elif p == 1:
                            bold = True
                        elif p == 22:
                            bold = False
                        elif 30 <= p <= 37:
                            fg = _ANSI_TO_PC[p - 30]
                        elif p == 39:
                            fg = 7
                        elif 40 <= p <= 47:
                            bg = _ANSI_TO_PC[p - 40]
                        elif p == 49:
                            bg = 0
                        elif 90 <= p <= 97:
                            fg = _ANSI_TO_PC[p - 90] + 8
                        elif 100 <= p <= 107:
                            bg = _ANSI_TO_PC[p - 100]
                        elif p in (38, 48) and k + 2 < len(params) and params[k + 1] == 5:
                            n = params[k + 2]
                            n = _ANSI_TO_PC[n % 8] + (8 if 8 <= n < 16 else 0) if n < 16 else 7
                            if p == 38:
                                fg = n
                            else:
                                bg = n
                            k += 2
                        k += 1
                i = end + 1
                continue
            colour = fg + 8 if bold and fg < 8 else fg
            row.append(Cell(line[i], colour, bg))
            i += 1
        rows.append(row)
    return rows


class Snapshot:
    """One capture of the pane: the 25 rows and their colours, read together, so that checks
    on a screen the door leaves by itself (after one of its pauses) all see the same screen."""

    def __init__(self, captured):
        self.cells = parse_cells(captured)
        rows = ["".join(cell.char for cell in row).rstrip() for row in self.cells[:25]]
        self.rows = rows + [""] * (25 - len(rows))

    def text(self):
        return "\n".join(self.rows)

    def colours_of(self, text):
        """The set of foreground colours of the non-blank characters of text."""
        for r, row in enumerate(self.rows):
            c = row.find(text)
            if c >= 0:
                return {cell.fg for cell in self.cells[r][c:c + len(text)] if cell.char != " "}
        raise AssertionError("%r not on screen:\n%s" % (text, self.text()))

    def rows_from(self, first, count):
        """count rows starting at the row that begins with first."""
        for i, row in enumerate(self.rows):
            if row.startswith(first):
                return self.rows[i:i + count]
        raise AssertionError("%r not on screen:\n%s" % (first, self.text()))


class Door:
    """One run of the door in its own directory and tmux server."""

    def __init__(self, config=DEFAULT_CONFIG, files=None, speed=10):
        self.dir = tempfile.mkdtemp(prefix="tv_door_")
        os.chmod(self.dir, 0o777)
        self.socket = "tvdoor-" + uuid.uuid4().hex[:12]
        self.speed = speed
        if config is not None:
            write_lines(os.path.join(self.dir, "DOOR.CFG"), config)
        for name, content in (files or {}).items():
            self.put(name, content)
        self.started = False
        self.bin = BIN

    def put(self, name, content):
        """Puts a file into the door directory: a list of lines (CR LF) or raw bytes."""
        path = os.path.join(self.dir, name)
        if isinstance(content, (bytes, bytearray)):
            with open(path, "wb") as f:
                f.write(content)
        else:
            write_lines(path, content)

    def path(self, name):
        return os.path.join(self.dir, name)

    def tmux(self, *args, check=True):
        return subprocess.run(["tmux", "-L", self.socket, "-f", "/dev/null"] + list(args),
                              check=check, capture_output=True, text=True)

    def start(self, args="DOOR.CFG LOCAL", user=None, wrap=None, size=(80, 26), console=True):
        """Starts the door in the pane; its exit code lands in the file rc. wrap: a command
        prefix that runs the door; size: the pane's columns and rows. console: the pane is the
        sysop's (--sysop-console), as a visit from a drop file needs for the sysop's screen and
        keys."""
        door = shlex.quote(binary_for(user, self.bin)) + " " + args
        if console:
            door += " --sysop-console"
        if self.speed and self.speed != 1:
            door = _faketime(self.speed) + " " + door
        if user is not None:
            door = "setpriv --reuid=%d --regid=%d --clear-groups %s" % (user, user, door)
        if wrap:
            door = wrap + " " + door
        script = "cd %s && %s 2>stderr; echo $? > rc; sleep 3600" % (shlex.quote(self.dir), door)
        env = "env TERM=xterm"
        # faketime's library comes first in the list; a sanitizer build must accept that.
        asan = os.environ.get("ASAN_OPTIONS", "")
        env += " ASAN_OPTIONS=" + shlex.quote((asan + ":" if asan else "") +
                                              "verify_asan_link_order=0")
        for name in ("UBSAN_OPTIONS", "TOLVANES_COM1", "TOLVANES_COM2"):
            if name in os.environ:
                env += " %s=%s" % (name, shlex.quote(os.environ[name]))
        self.tmux("new-session", "-d", "-s", "door", "-x", str(size[0]), "-y", str(size[1]),
                  env + " sh -c " + shlex.quote(script))
        self.started = True

    def close(self):
        if self.started:
            self.tmux("kill-server", check=False)
        shutil.rmtree(self.dir, ignore_errors=True)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

    # --- typing ---
    def type(self, text):
        """Types literal text at the local keyboard."""
        if text:
            self.tmux("send-keys", "-t", "door", "-l", text)

    def key(self, *names):
        """Presses named keys (Enter, BSpace, Escape, ...)."""
        self.tmux("send-keys", "-t", "door", *names)

    def line(self, text):
        self.type(text)
        self.key("Enter")

    # --- reading ---
    def screen(self):
        """The 25 rows of the pane, trailing blanks dropped."""
        out = self.tmux("capture-pane", "-p", "-t", "door").stdout
        rows = out.split("\n")[:25]
        return [r.rstrip() for r in rows] + [""] * (25 - len(rows))

    def text(self):
        return "\n".join(self.screen())

    def cells(self):
        return parse_cells(self.tmux("capture-pane", "-p", "-e", "-t", "door").stdout)

    def snapshot(self):
        return Snapshot(self.tmux("capture-pane", "-p", "-e", "-t", "door").stdout)

    def colours_of(self, text):
        """The set of foreground colours of the non-blank characters of text on the screen."""
        return self.snapshot().colours_of(text)

    def wait_snapshot(self, text, timeout=15):
        """Waits until text is on the screen; returns that very capture as a Snapshot."""
        deadline = time.time() + timeout
        while True:
            snap = self.snapshot()
            if text in snap.text():
                return snap
            if time.time() > deadline:
                raise AssertionError("timed out waiting for %r; screen:\n%s" % (text, snap.text()))
            time.sleep(0.05)

    def wait_for(self, text, timeout=15, gone=False):
        """Waits until text (a string or compiled regex) is on the screen (or gone from it)."""
        deadline = time.time() + timeout
        while True:
            screen = self.text()
            found = (text.search(screen) is not None) if hasattr(text, "search") else text in screen
            if found != gone:
                return screen
            if time.time() > deadline:
                raise AssertionError("timed out waiting for %r%s; screen:\n%s"
                                     % (text, " to go" if gone else "", screen))
            time.sleep(0.05)

    def wait_until(self, check, what, timeout=15):
        """Waits until check(screen rows) holds."""
        deadline = time.time() + timeout
        while True:
            rows = self.screen()
            if check(rows):
                return rows
            if time.time() > deadline:
                raise AssertionError("timed out waiting for %s; screen:\n%s"
                                     % (what, "\n".join(rows)))
            time.sleep(0.05)

    def last_row(self, rows=None):
        """The last non-empty row of the work window (of the rows given, or of the screen)."""
        rows = [r for r in (rows if rows is not None else self.screen())[:23] if r]
        return rows[-1] if rows else ""

    def wait_prompt(self, prompt, timeout=15):
        """Waits until the prompt, with nothing typed behind it, is the last text shown."""
        return self.wait_until(lambda rows: self.last_row(rows).strip() == prompt.strip(),
                               "prompt %r" % prompt, timeout)

    def wait_exit(self, timeout=30):
        """Waits for the door to end; returns its exit code."""
        deadline = time.time() + timeout
        rc = self.path("rc")
        while not os.path.exists(rc) or not open(rc).read().strip():
            if time.time() > deadline:
                raise AssertionError("door did not end; screen:\n" + self.text())
            time.sleep(0.05)
        return int(open(rc).read().strip())

    def door_pid(self):
        """The process id of the door (the child of the pane's shell)."""
        shell = self.tmux("display-message", "-p", "-t", "door", "#{pane_pid}").stdout.strip()
        with open("/proc/%s/task/%s/children" % (shell, shell)) as f:
            return int(f.read().split()[0])

    def running(self):
        return not os.path.exists(self.path("rc"))

    def rows_from(self, first, count):
        """count screen rows starting at the row that begins with first."""
        screen = self.screen()
        for i, row in enumerate(screen):
            if row.startswith(first):
                return screen[i:i + count]
        raise AssertionError("%r not on screen:\n%s" % (first, "\n".join(screen)))

    # --- the usual way in ---
    def login(self, name="John Smith", ansi="N", welcome=True):
        """Answers the two log-in questions and passes the welcome screen to the main menu."""
        self.wait_prompt("Please enter your full complete name? ")
        self.line(name)
        self.wait_prompt("Do you want ANSI graphics (Y/N)? ")
        self.line(ansi)
        if welcome:
            self.wait_for(PRESS_ANY_KEY)
            self.type(" ")
            self.wait_for(MENU_PROMPT)

    def choose(self, key, expect):
        """Presses a menu key and waits for a text of the screen it leads to."""
        self.type(key)
        return self.wait_for(expect)
