"""A program run in its own tmux server (socket per session), read back with capture-pane:
the local terminal as a sysop sees it."""

import os
import subprocess
import time
import uuid


class TmuxSession:
    def __init__(self, command, width=80, height=25, env=None, cwd=None):
        self.socket = f"tv-{os.getpid()}-{uuid.uuid4().hex[:8]}"
        full_env = dict(os.environ)
        full_env.update({"LANG": "C.UTF-8", "LC_ALL": "C.UTF-8", "TERM": "xterm-256color"})
        full_env.update(env or {})
        self.env = full_env
        self._tmux(
            "-f", "/dev/null", "new-session", "-d", "-s", "main",
            "-x", str(width), "-y", str(height), command,
            cwd=cwd,
        )
        self._tmux("set-option", "-t", "main", "remain-on-exit", "on")

    def _tmux(self, *args, cwd=None):
        return subprocess.run(
            ["tmux", "-u", "-L", self.socket, *args],
            env=self.env, cwd=cwd, check=True, capture_output=True, text=True,
        ).stdout

    def screen(self):
        """The visible pane, one string per row."""
        return self._tmux("capture-pane", "-p", "-t", "main").split("\n")

    def send_keys(self, *keys):
        self._tmux("send-keys", "-t", "main", *keys)

    def pane_pid(self):
        return int(self._tmux("display-message", "-p", "-t", "main", "#{pane_pid}").strip())

    def pane_children(self):
        """Process ids whose parent is the pane's first process (found in /proc)."""
        parent = self.pane_pid()
        found = []
        for entry in os.listdir("/proc"):
            if not entry.isdigit():
                continue
            try:
                with open(f"/proc/{entry}/stat") as f:
                    stat = f.read()
            except OSError:
                continue
            # The command name may hold spaces; the fields after its ")" are fixed.
            ppid = int(stat[stat.rindex(")") + 2:].split()[1])
            if ppid == parent:
                found.append(int(entry))
        return found

    def wait_for(self, predicate, timeout=10.0):
        """Polls the screen until predicate(rows) holds; returns the rows."""
        deadline = time.monotonic() + timeout
        while True:
            rows = self.screen()
            if predicate(rows):
                return rows
            if time.monotonic() > deadline:
                raise AssertionError("screen never matched:\n" + "\n".join(rows))
            time.sleep(0.05)

    def wait_for_text(self, text, timeout=10.0):
        return self.wait_for(lambda rows: any(text in r for r in rows), timeout)

    def kill(self):
        subprocess.run(["tmux", "-L", self.socket, "kill-server"], capture_output=True)
