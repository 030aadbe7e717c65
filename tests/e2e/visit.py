"""A remote visit for the end-to-end tests of the local console: the door runs in tmux as the
sysop's local screen, the caller sits on a pseudo-terminal (TOLVANES_COM1) and reads the door
through a terminal emulator. The caller's reader can be paused while a file-transfer program
takes the line."""

import os
import threading

from doorlib import Door, MENU_PROMPT, PRESS_ANY_KEY
from dropfile_samples import door_sys, pcboard14
from remote_caller import Caller


class Visit:
    def __init__(self, drop="DOOR.SYS", speed=10, env=None):
        self.caller = Caller()
        self.door = Door(config=None, speed=speed, files={"WELCOME": ["Welcome!"]})
        self.drop = drop
        self.door.put(drop, door_sys() if drop == "DOOR.SYS" else pcboard14())
        self.original = open(self.door.path(drop), "rb").read()
        self.door.put("DOOR.CFG", [self.door.path(drop), "The Test Board", "Sam", "Sysop",
                                   "1", "0"])
        self.env = env or {}

    def start(self, wrap=None):
        os.environ["TOLVANES_COM1"] = self.caller.device
        saved = {k: os.environ.get(k) for k in self.env}
        os.environ.update(self.env)
        try:
            self.door.start("DOOR.CFG", wrap=wrap)  # the tmux server takes this environment
        finally:
            for k, v in saved.items():
                if v is None:
                    os.environ.pop(k, None)
                else:
                    os.environ[k] = v
        self.caller.wait_for(PRESS_ANY_KEY)
        self.caller.send(" ")
        self.caller.wait_for(MENU_PROMPT)

    def mark(self):
        """A position in what the caller received, for since()."""
        with self.caller.lock:
            return len(self.caller.received)

    def since(self, mark):
        with self.caller.lock:
            return bytes(self.caller.received[mark:]).decode("cp437")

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
