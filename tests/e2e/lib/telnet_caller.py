"""A caller on a telnet connection: the test's own telnet client on a TCP socket. It answers
the server's option offers as a telnet client would (accepting echo, suppress-go-ahead and
binary), asks for one option the door does not do (terminal type) to see it refused, undoes
the doubling of 0xFF and feeds the caller's data to a pyte terminal emulator.
"""

import os
import socket
import subprocess
import threading
import time

import pyte

IAC, DONT, DO, WONT, WILL, SB, SE = 255, 254, 253, 252, 251, 250, 240
ECHO, SGA, BINARY, TTYPE = 1, 3, 0, 24


class TelnetCaller:
    def __init__(self, sock):
        self.sock = sock
        self.screen = pyte.Screen(80, 25)
        self.stream = pyte.Stream(self.screen)
        self.data = bytearray()       # the caller's data, commands taken out
        self.commands = []            # (command, option) as the server sent them
        self.lock = threading.Lock()
        self.closed = threading.Event()
        self.sink = None              # a receiver's input while a file comes down
        self._state = "data"
        self._command = 0
        self.thread = threading.Thread(target=self._drain, daemon=True)
        self.thread.start()
        self._send(bytes([IAC, WILL, TTYPE]))

    def _send(self, data):
        self.sock.sendall(data)

    def _answer(self, command, option):
        if command == WILL:
            self._send(bytes([IAC, DO if option in (ECHO, SGA, BINARY) else DONT, option]))
        elif command == DO:
            self._send(bytes([IAC, WILL if option in (SGA, BINARY) else WONT, option]))

    def _drain(self):
        while True:
            try:
                chunk = self.sock.recv(4096)
            except OSError:
                chunk = b""
            if not chunk:
                self.closed.set()
                return
            data = bytearray()
            for b in chunk:
                if self._state == "data":
                    if b == IAC:
                        self._state = "iac"
                    else:
                        data.append(b)
                elif self._state == "iac":
                    if b == IAC:
                        data.append(IAC)
                        self._state = "data"
                    elif b in (WILL, WONT, DO, DONT):
                        self._command, self._state = b, "option"
                    elif b == SB:
                        self._state = "sb"
                    else:
                        self._state = "data"
                elif self._state == "option":
                    with self.lock:
                        self.commands.append((self._command, b))
                    self._answer(self._command, b)
                    self._state = "data"
                elif self._state == "sb":
                    if b == SE:
                        self._state = "data"
            with self.lock:
                if self.sink is not None:
                    try:
                        os.write(self.sink, data)
                        continue
                    except OSError:
                        self.sink = None  # the receiver has ended: this is the door again
                self.data += data
                for i, part in enumerate(data.decode("cp437").split("\x0c")):
                    if i > 0:
                        self.screen.reset()
                    self.stream.feed(part)

    def send(self, text, enter=b"\r\0"):
        """Types text; a CR in it is sent as telnet's end of line (CR NUL, or enter)."""
        self._send(text.encode("cp437").replace(b"\r", enter))

    def line(self, text, enter=b"\r\0"):
        self.send(text + "\r", enter)

    def receive(self, argv, cwd, timeout=120):
        """Runs a file receiver (lrzsz) on the caller's side of the connection, its output
        escaped for telnet; returns (exit code, stderr)."""
        proc = subprocess.Popen(argv, cwd=cwd, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE)
        with self.lock:
            self.sink = proc.stdin.fileno()
        try:
            while True:
                data = os.read(proc.stdout.fileno(), 65536)
                if not data:
                    break
                self._send(data.replace(b"\xff", b"\xff\xff"))
            proc.wait(timeout=timeout)
        finally:
            with self.lock:
                self.sink = None
            if proc.poll() is None:
                proc.kill()
                proc.wait()
        return proc.returncode, proc.stderr.read()

    def mark(self):
        """A place in the caller's data; since() returns what came after it."""
        with self.lock:
            return len(self.data)

    def since(self, mark):
        with self.lock:
            return bytes(self.data[mark:]).decode("cp437")

    def wait_since(self, mark, text, timeout=15):
        deadline = time.time() + timeout
        while text not in self.since(mark):
            if time.time() > deadline:
                raise AssertionError("caller did not see %r after the mark; it got:\n%s"
                                     % (text, self.since(mark)))
            time.sleep(0.05)

    def text(self):
        with self.lock:
            return "\n".join(row.rstrip() for row in self.screen.display)

    def wait_for(self, text, timeout=15):
        deadline = time.time() + timeout
        while text not in self.text():
            if time.time() > deadline:
                raise AssertionError("caller did not see %r; caller's screen:\n%s"
                                     % (text, self.text()))
            time.sleep(0.05)
        return self.text()

    def close(self):
        try:
            self.sock.shutdown(socket.SHUT_RDWR)
        except OSError:
            pass
        self.sock.close()


def connect(port, timeout=10):
    """Connects to 127.0.0.1:port, retrying while the listener comes up."""
    deadline = time.time() + timeout
    while True:
        try:
            sock = socket.create_connection(("127.0.0.1", port), timeout=5)
            sock.settimeout(None)  # the door may stay quiet longer than that
            return TelnetCaller(sock)
        except OSError:
            if time.time() > deadline:
                raise
            time.sleep(0.05)
