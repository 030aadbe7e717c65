"""UTF8=AUTO: one door entry for callers in UTF-8 and in CP437 terminals. The door asks the
caller's terminal at start-up (a test character and a cursor-position request) and speaks to each
in what it answered: both see the main menu's boxes right, a terminal that does not answer gets
CP437 after half a second, and the answer never shows on the caller's screen nor counts as the
key that "Press [ANY KEY]" waits for. On a pseudo-terminal as the caller's device, on standard
I/O and on a TCP connection the door makes."""

import os
import socket
import time

import pytest

from doorlib import MENU_LINES, MENU_PROMPT, PRESS_ANY_KEY
from remote_caller import Caller
from test_linux_boards import HeadlessDoor, fixture

# The caller's terminal: its character set, and whether it answers the cursor-position request.
TERMINALS = {
    "UTF-8": ("utf-8", True, "UTF-8"),
    "CP437": ("cp437", True, "CP437"),
    "CP437, no answer": ("cp437", False, "CP437"),
}


class SocketTerminal(Caller):
    """A caller's terminal on the door's TCP connection."""

    def __init__(self, sock, encoding):
        self.sock = sock
        self.master, self.slave = sock.fileno(), None
        self.hold = True  # until answering() has set the terminal up: the door speaks first
        self._start_reading(encoding)

    def close(self):
        self.open = False
        self.thread.join(timeout=2)
        self.sock.close()


def answering(caller, answers):
    """Lets the terminal emulator send its answers (the cursor position) back to the door."""
    if answers:
        caller.screen.write_process_input = lambda text: os.write(caller.master, text.encode())
    caller.hold = False
    return caller


@pytest.mark.parametrize("line", ["device", "stdio", "tcp"])
@pytest.mark.parametrize("terminal", list(TERMINALS))
def test_each_caller_of_one_entry_gets_the_character_set_its_terminal_speaks(terminal, line):
    encoding, answers, found = TERMINALS[terminal]
    listener = caller = None
    if line == "tcp":
        listener = socket.socket()
        listener.bind(("127.0.0.1", 0))
        listener.listen(1)
        target = "tcp:127.0.0.1:%d" % listener.getsockname()[1]
        door = HeadlessDoor("DOOR.SYS", fixture("door.sys"), target, items="UTF8=AUTO LOG",
                            speed=1)
        listener.settimeout(20)
        caller = answering(SocketTerminal(listener.accept()[0], encoding), answers)
    else:
        caller = answering(Caller(encoding), answers)
        door = HeadlessDoor("DOOR.SYS", fixture("door.sys"), line, caller,
                            items="UTF8=AUTO LOG", speed=1)
    try:
        caller.wait_for(PRESS_ANY_KEY)
        time.sleep(1)  # a late answer, or one read as a key, would pass the welcome by now
        screen = caller.text()
        assert MENU_PROMPT not in screen
        assert "Welcome, Ann Walker!" in screen
        for stray in ("\u00e9", "\u251c\u2310", "[6n", "R"):  # the question and the answer
            assert stray not in screen.split("\n")[0][:12], screen
        caller.send(" ")
        screen = caller.wait_for(MENU_PROMPT)
        assert MENU_LINES[1] in screen and MENU_LINES[8] in screen, screen
        caller.send("Q")
        caller.wait_for("Closing Door")
        assert door.wait() == 0, door.stderr()
        log = open(door.path("TOLVANES.LOG"), "rb").read().decode("latin-1")
        assert "UTF8=AUTO: the caller's terminal speaks %s" % found in log, log
    finally:
        caller.close()
        door.close()
        if listener:
            listener.close()
