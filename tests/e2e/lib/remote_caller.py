"""The caller's side of a remote visit: a pseudo-terminal stands in for the caller's serial
line (the door opens the slave, named through TOLVANES_COM<n>), and a pyte terminal emulator
reads what the door sends, as the caller's terminal would show it.

A reader thread keeps draining the master, so the door never stalls on a full line. The caller's
terminal speaks CP437, where a form feed clears the screen (pyte does not do that by itself), or
UTF-8, where it is a line feed as in most UTF-8 terminals.
"""

import codecs
import os
import select
import threading
import time

import pyte

# PC colour numbers of pyte's colour names (ANSI order to PC order); bold adds 8.
_PC_COLOUR = {"black": 0, "blue": 1, "green": 2, "cyan": 3, "red": 4, "magenta": 5,
              "brown": 6, "white": 7, "default": 7}


class Caller:
    """A caller on the master side of a pseudo-terminal pair."""

    def __init__(self, encoding="cp437"):
        self.master, self.slave = os.openpty()
        self.device = os.ttyname(self.slave)
        self._start_reading(encoding)

    def _start_reading(self, encoding):
        """The terminal emulator and the reader thread on self.master."""
        self.encoding = encoding
        self.decoder = codecs.getincrementaldecoder(encoding)(errors="replace")
        self.screen = pyte.Screen(80, 25)
        self.stream = pyte.Stream(self.screen)
        self.received = bytearray()
        self.lock = threading.Lock()
        self.open = True
        self.thread = threading.Thread(target=self._drain, daemon=True)
        self.thread.start()

    # While True, the caller's terminal stops reading, so that the line stalls.
    hold = False

    def _drain(self):
        while self.open:
            if self.hold:
                time.sleep(0.02)
                continue
            try:
                ready, _, _ = select.select([self.master], [], [], 0.05)
                if not ready:
                    continue
                data = os.read(self.master, 4096)
            except OSError:
                return
            if not data:
                return
            with self.lock:
                self.received += data
                self._feed(self.decoder.decode(data))

    def _feed(self, text):
        if self.encoding != "cp437":
            self.stream.feed(text)
            return
        parts = text.split("\x0c")
        for i, part in enumerate(parts):
            if i > 0:
                self.screen.reset()
            self.stream.feed(part)

    def send(self, text):
        """Types text on the caller's keyboard."""
        self.send_bytes(text.encode(self.encoding))

    def send_bytes(self, data):
        """Puts raw bytes on the line, as the caller's terminal sends them."""
        os.write(self.master, data)

    def line(self, text):
        self.send(text + "\r")

    def text(self):
        with self.lock:
            return "\n".join(row.rstrip() for row in self.screen.display)

    def wait_for(self, text, timeout=15):
        deadline = time.time() + timeout
        while True:
            screen = self.text()
            if text in screen:
                return screen
            if time.time() > deadline:
                raise AssertionError("caller did not see %r; caller's screen:\n%s" % (text, screen))
            time.sleep(0.05)

    def post_ad(self, line):
        """E at the main menu, one line of ad, then S: waits for the thanks."""
        self.send("E")
        self.wait_for(" 1.>:")
        self.line(line)
        self.wait_for(" 2.>:")
        self.line("")
        self.wait_for("Which Option [L,R,S,A]==>")
        self.send("S")
        self.wait_for("Thanks For Posting!")

    def colours_of(self, text):
        """The set of PC foreground colours of the non-blank characters of text on the screen."""
        with self.lock:
            for r, row in enumerate(self.screen.display):
                c = row.find(text)
                if c >= 0:
                    cells = [self.screen.buffer[r][x] for x in range(c, c + len(text))]
                    return {_PC_COLOUR.get(cell.fg, 7) + (8 if cell.bold else 0)
                            for cell in cells if cell.data != " "}
        raise AssertionError("%r not on the caller's screen:\n%s" % (text, self.text()))

    def hang_up(self):
        """Drops the line: the door's side of the pseudo-terminal sees a hang-up."""
        self.open = False
        self.thread.join(timeout=2)
        os.close(self.master)
        os.close(self.slave)

    def close(self):
        if self.open:
            self.hang_up()
