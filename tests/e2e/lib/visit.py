"""A remote visit for the end-to-end tests of the local console: the door runs in tmux as the
sysop's local screen, the caller sits on a pseudo-terminal (TOLVANES_COM1) and reads the door
through a terminal emulator. The caller's reader can be paused while a file-transfer program
takes the line."""

import os
import threading
import time

from doorlib import Door, MENU_PROMPT, PRESS_ANY_KEY
from dropfile_samples import door_sys, pcboard14
from remote_caller import Caller


class Visit:
    def __init__(self, drop="DOOR.SYS", speed=10, env=None, items="", encoding="cp437",
                 graphics="GR"):
        self.caller = Caller(encoding)
        self.items = items
        self.door = Door(config=None, speed=speed, files={"WELCOME": ["Welcome!"]})
        self.drop = drop
        self.door.put(drop, door_sys(graphics=graphics) if drop == "DOOR.SYS" else pcboard14())
        self.original = open(self.door.path(drop), "rb").read()
        self.door.put("DOOR.CFG", [self.door.path(drop), "The Test Board", "Sam", "Sysop",
                                   "1", "0"])
        self.env = env or {}
        self.config_name = "DOOR.CFG"  # "" for a door started with -D alone

    def start(self, wrap=None, to_menu=True):
        """Starts the door (wrap: see Door.start); with to_menu, passes the welcome to the main
        menu."""
        os.environ["TOLVANES_COM1"] = self.caller.device
        saved = {k: os.environ.get(k) for k in self.env}
        os.environ.update(self.env)
        try:
            # The tmux server takes this environment.
            self.door.start(self.config_name + self.items, wrap=wrap)
        finally:
            for k, v in saved.items():
                if v is None:
                    os.environ.pop(k, None)
                else:
                    os.environ[k] = v
        if not to_menu:
            return
        self.caller.wait_for(PRESS_ANY_KEY)
        self.caller.send(" ")
        self.caller.wait_for(MENU_PROMPT)

    def mark(self):
        """A position in what the caller received, for since()."""
        with self.caller.lock:
            return len(self.caller.received)

    def since(self, mark):
        with self.caller.lock:
            return bytes(self.caller.received[mark:]).decode(self.caller.encoding, "replace")

    def wait_index(self, text, start, timeout=15):
        """Waits until text has come at or after position start of what the caller received
        (as decoded); gives its position."""
        deadline = time.monotonic() + timeout
        while (at := self.since(0).find(text, start)) < 0:
            assert time.monotonic() < deadline, "no %r after:\n%r" % (text, self.since(0)[start:])
            time.sleep(0.05)
        return at

    def pause_caller(self):
        """Stops reading the caller's line, so that another program can use it."""
        self.caller.open = False
        self.caller.thread.join(timeout=2)

    def resume_caller(self):
        self.caller.open = True
        self.caller.thread = threading.Thread(target=self.caller._drain, daemon=True)
        self.caller.thread.start()

    def close(self):
        self.caller.close()
        self.door.close()
