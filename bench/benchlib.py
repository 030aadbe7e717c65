"""Shared pieces of the whole-process benchmarks: a door directory with a DOOR.SYS caller, the
caller's pseudo-terminal with a fast reader, the door started headless (standard input and
output not terminals) or attended (in its own tmux server), and the CPU and memory figures of
a running process read from /proc.
"""

import os
import select
import shlex
import socket
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time
import tty
import uuid

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "tests", "e2e", "lib"))

from dropfile_samples import door_sys  # noqa: E402

BIN = os.path.abspath(os.environ.get("TOLVANES_BIN") or os.path.join(ROOT, "build-bench", "tolvanes"))

MENU_PROMPT = b"Which Option [E,R,D,H,N,Q]==>"
PRESS_ANY_KEY = b" to continue:"
MORE_PROMPT = b"ontinous? "
NAME_PROMPT = b"Please enter your full complete name? "

CLOCK_TICK = os.sysconf("SC_CLK_TCK")

# A shell's background job starts with SIGINT and SIGQUIT ignored, and the door keeps what it
# inherits ignored: give the doors the default, so that SIGQUIT stops them.
signal.signal(signal.SIGQUIT, signal.SIG_DFL)


def caller_drop_file(speed="115200"):
    """DOOR.SYS of an ANSI caller on COM1 with 60 minutes, at the given locked speed."""
    lines = door_sys()
    lines[1] = speed
    lines[4] = speed
    return lines


def write_lines(path, lines):
    with open(path, "wb") as f:
        for line in lines:
            f.write((line.encode("latin-1") if isinstance(line, str) else line) + b"\r\n")


class DoorDir:
    """A door directory: DOOR.CFG naming DOOR.SYS, the drop file, and any display files."""

    def __init__(self, files=None, local=False):
        self.dir = tempfile.mkdtemp(prefix="tv_bench_")
        drop = os.path.join(self.dir, "DOOR.SYS")
        write_lines(os.path.join(self.dir, "DOOR.CFG"),
                    [drop, "The Bench Board", "Sam", "Sysop", "1", "0"])
        if not local:
            write_lines(drop, caller_drop_file())
        for name, content in (files or {}).items():
            self.put(name, content)

    def path(self, name):
        return os.path.join(self.dir, name)

    def put(self, name, content):
        if isinstance(content, (bytes, bytearray)):
            with open(self.path(name), "wb") as f:
                f.write(content)
        else:
            write_lines(self.path(name), content)

    def reset(self):
        """Back to the state before a visit: no marker file, the drop file as the board wrote it."""
        try:
            os.unlink(self.path("DORINUSE.LCK"))
        except FileNotFoundError:
            pass
        write_lines(self.path("DOOR.SYS"), caller_drop_file())

    def close(self):
        shutil.rmtree(self.dir, ignore_errors=True)


class CallerLine:
    """The caller's end of a pseudo-terminal; the door opens the slave through TOLVANES_COM1."""

    def __init__(self):
        self.master, self.slave = os.openpty()
        tty.setraw(self.slave)
        self.device = os.ttyname(self.slave)
        self.tail = b""

    def send(self, data):
        os.write(self.master, data)

    def read_until(self, marker, timeout=20.0):
        """Reads until marker has arrived; returns the bytes read (the tail kept for later)."""
        got = bytearray(self.tail)
        self.tail = b""
        deadline = time.monotonic() + timeout
        while True:
            at = got.find(marker)
            if at >= 0:
                self.tail = bytes(got[at + len(marker):])
                return bytes(got[:at + len(marker)])
            left = deadline - time.monotonic()
            if left <= 0:
                raise TimeoutError("caller never saw %r; last bytes %r" % (marker, bytes(got[-200:])))
            ready, _, _ = select.select([self.master], [], [], min(left, 0.5))
            if ready:
                try:
                    got += os.read(self.master, 65536)
                except OSError:
                    raise TimeoutError("line closed before %r" % marker)

    def stream_until(self, marker, timeout=300.0, on_chunk=None):
        """Reads as fast as possible until marker arrives, keeping only a tail to search.
        Returns (bytes read, time of the first byte, time of the marker)."""
        keep = len(marker) - 1
        window = self.tail
        total = len(window)
        first = time.perf_counter() if window else None
        self.tail = b""
        deadline = time.monotonic() + timeout
        fd = self.master
        while True:
            at = window.find(marker)
            if at >= 0:
                end = time.perf_counter()
                self.tail = window[at + len(marker):]
                return total - len(self.tail), first, end
            window = window[-keep:] if keep else b""
            ready, _, _ = select.select([fd], [], [], 1.0)
            if not ready:
                if time.monotonic() > deadline:
                    raise TimeoutError("caller never saw %r" % marker)
                continue
            data = os.read(fd, 1 << 20)
            if first is None:
                first = time.perf_counter()
            total += len(data)
            if on_chunk:
                on_chunk(data)
            window += data

    def drain_count(self, count, timeout=300.0):
        """Reads exactly count bytes as fast as possible; (time of first byte, time of last)."""
        fd = self.master
        got = 0
        first = None
        deadline = time.monotonic() + timeout
        while got < count:
            ready, _, _ = select.select([fd], [], [], 1.0)
            if not ready:
                if time.monotonic() > deadline:
                    raise TimeoutError("only %d of %d bytes arrived" % (got, count))
                continue
            data = os.read(fd, 1 << 20)
            if first is None:
                first = time.perf_counter()
            got += len(data)
        return first, time.perf_counter()

    def discard_pending(self):
        self.tail = b""
        while select.select([self.master], [], [], 0)[0]:
            try:
                os.read(self.master, 65536)
            except OSError:
                return

    def close(self):
        for fd in (self.master, self.slave):
            try:
                os.close(fd)
            except OSError:
                pass


class StdioLine(CallerLine):
    """A pseudo-terminal whose slave is the door's standard input and output (TOLVANES_COM1=stdio)."""

    kind = "stdio pty"


class SocketLine(CallerLine):
    """A loopback TCP connection: the caller holds one end, the door inherits the other as
    its descriptor (TOLVANES_COM1=fd:N); raw adds RAWSOCKET, else TELNET. No socket option is
    set on either end, as a board's own connection has none: what the door sets on its end is
    its own doing."""

    def __init__(self, raw=True):
        listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        listener.bind(("127.0.0.1", 0))
        listener.listen(1)
        self.client = socket.create_connection(listener.getsockname())
        self.accepted, _ = listener.accept()
        listener.close()
        self.master = self.client.fileno()
        self.slave = self.accepted.fileno()
        self.device = "fd:%d" % self.slave
        self.raw = raw
        self.kind = "socket, raw" if raw else "socket, telnet"
        self.tail = b""

    def close(self):
        for s in (self.client, self.accepted):
            try:
                s.close()
            except OSError:
                pass


CallerLine.kind = "device pty"


def make_line(kind):
    """A caller's line of one kind: "device pty", "stdio pty", "socket, raw", "socket, telnet"."""
    if kind == "device pty":
        return CallerLine()
    if kind == "stdio pty":
        return StdioLine()
    if kind in ("socket, raw", "socket, telnet"):
        return SocketLine(raw=kind == "socket, raw")
    raise ValueError(kind)


LINE_KINDS = ["device pty", "stdio pty", "socket, raw", "socket, telnet"]


class HeadlessDoor:
    """The door headless: nothing is drawn locally. On a device line standard input and output
    are files; on a stdio line they are the line; on a socket the door inherits it."""

    def __init__(self, door_dir, line, args="DOOR.CFG"):
        env = dict(os.environ)
        self.log = open(door_dir.path("door.out"), "wb")
        stdin, stdout, pass_fds = subprocess.DEVNULL, self.log, ()
        if isinstance(line, StdioLine):
            env["TOLVANES_COM1"] = "stdio"
            stdin = stdout = line.slave
        elif isinstance(line, SocketLine):
            env["TOLVANES_COM1"] = line.device
            args += " RAWSOCKET" if line.raw else " TELNET"
            pass_fds = (line.slave,)
        elif line is not None:
            env["TOLVANES_COM1"] = line.device
        self.proc = subprocess.Popen([BIN] + args.split(), cwd=door_dir.dir, env=env,
                                     stdin=stdin, stdout=stdout, stderr=self.log,
                                     pass_fds=pass_fds)
        self.pid = self.proc.pid

    def wait(self, timeout=30):
        return self.proc.wait(timeout=timeout)

    def close(self):
        if self.proc.poll() is None:
            self.proc.send_signal(signal.SIGQUIT)
            try:
                self.proc.wait(timeout=5)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()
        self.log.close()


class AttendedDoor:
    """The door attended: its local screen drawn in an 80 x 26 tmux pane of its own server."""

    def __init__(self, door_dir, line, args="DOOR.CFG", prefix=""):
        """prefix: a command the door runs under (pid is then that command's)."""
        self.socket = "tvbench-" + uuid.uuid4().hex[:12]
        env = "TERM=xterm LANG=C.UTF-8"
        if line is not None:
            env += " TOLVANES_COM1=" + shlex.quote(line.device)
        # The pane is the sysop's terminal: a visit from a drop file draws there only so.
        script = "cd %s && exec env %s %s %s %s --sysop-console" % (
            shlex.quote(door_dir.dir), env, prefix, shlex.quote(BIN), args)
        self.tmux("new-session", "-d", "-s", "door", "-x", "80", "-y", "26", script)
        self.pid = int(self.tmux("display-message", "-p", "-t", "door", "#{pane_pid}").strip())

    def tmux(self, *args, check=True):
        return subprocess.run(["tmux", "-u", "-L", self.socket, "-f", "/dev/null"] + list(args),
                              check=check, capture_output=True, text=True).stdout

    def type(self, text):
        self.tmux("send-keys", "-t", "door", "-l", text)

    def key(self, name):
        self.tmux("send-keys", "-t", "door", name)

    def screen(self):
        return self.tmux("capture-pane", "-p", "-t", "door", check=False)

    def wait_screen(self, text, timeout=20.0):
        deadline = time.monotonic() + timeout
        while text not in self.screen():
            if time.monotonic() > deadline:
                raise TimeoutError("local screen never showed %r:\n%s" % (text, self.screen()))
            time.sleep(0.02)

    def wait(self, timeout=30):
        deadline = time.monotonic() + timeout
        while process_alive(self.pid):
            if time.monotonic() > deadline:
                raise TimeoutError("door did not end")
            time.sleep(0.02)

    def close(self):
        self.tmux("kill-server", check=False)


def line_tools():
    """Path of bench/line_tools.c built (again when the source is newer) beside the door."""
    source = os.path.join(ROOT, "bench", "line_tools.c")
    built = os.path.join(os.path.dirname(BIN), "line_tools")
    if not os.path.exists(built) or os.path.getmtime(built) < os.path.getmtime(source):
        subprocess.run(["cc", "-O2", "-Wall", "-Wextra", "-o", built, source], check=True)
    return built


def drain(line, marker=None, count=None, start=None):
    """Starts line_tools reading the caller's end as fast as possible, until marker or count
    bytes. Returns the process; finish() gives (bytes, seconds from first byte to the end)."""
    what = ["-c", str(count)] if count is not None else [marker.decode("latin-1")]
    return subprocess.Popen([line_tools(), "drain"] + what, stdin=line.master,
                            stdout=subprocess.PIPE)


def finish_drain(proc, timeout=600):
    out, _ = proc.communicate(timeout=timeout)
    if proc.returncode != 0:
        raise RuntimeError("line_tools drain failed")
    total, first, last = (int(x) for x in out.split())
    return total, (last - first) / 1e9


def time_keys(fd, keys, gap_us, door_echo):
    """line_tools typing keys on fd; the latencies in milliseconds."""
    proc = subprocess.run([line_tools(), "keys", str(keys), str(gap_us),
                           "door" if door_echo else "plain"],
                          stdin=fd, stdout=fd, stderr=subprocess.PIPE, timeout=120)
    if proc.returncode != 0:
        raise RuntimeError("line_tools keys failed: %s" % proc.stderr[-300:])
    return [int(x) / 1e6 for x in proc.stderr.split()]


def ask(line, key, marker=None, count=None):
    """line_tools typing key on the caller's end and reading until marker (or count bytes):
    (bytes read, milliseconds from the key to the last of them)."""
    what = ["-c", str(count)] if count is not None else [marker.decode("latin-1")]
    proc = subprocess.run([line_tools(), "ask", key.decode("latin-1")] + what,
                          stdin=line.master, stdout=subprocess.PIPE, timeout=60)
    if proc.returncode != 0:
        raise RuntimeError("line_tools ask failed")
    total, ns = (int(x) for x in proc.stdout.split())
    return total, ns / 1e6


def load_average():
    with open("/proc/loadavg") as f:
        return " ".join(f.read().split()[:3])


def process_alive(pid):
    try:
        with open("/proc/%d/stat" % pid) as f:
            return f.read().split(")")[-1].split()[0] != "Z"
    except OSError:
        return False


def cpu_seconds(pid):
    """CPU time of all threads of a process so far (scheduler nanoseconds, summed)."""
    total = 0
    for tid in os.listdir("/proc/%d/task" % pid):
        try:
            with open("/proc/%d/task/%s/schedstat" % (pid, tid)) as f:
                total += int(f.read().split()[0])
        except OSError:
            pass
    return total / 1e9


def tick_cpu_seconds(pid):
    """utime + stime of a process in seconds (clock-tick resolution)."""
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / CLOCK_TICK


def context_switches(pid):
    """Voluntary context switches (wake-ups after blocking) of all threads so far."""
    total = 0
    for tid in os.listdir("/proc/%d/task" % pid):
        try:
            with open("/proc/%d/task/%s/status" % (pid, tid)) as f:
                for row in f:
                    if row.startswith("voluntary_ctxt_switches:"):
                        total += int(row.split()[1])
        except OSError:
            pass
    return total


def status_kib(pid, field):
    """A KiB figure of /proc/PID/status (VmHWM, RssAnon, RssFile ...)."""
    with open("/proc/%d/status" % pid) as f:
        for row in f:
            if row.startswith(field + ":"):
                return int(row.split()[1])
    raise RuntimeError("no %s for %d" % (field, pid))


def peak_rss_kib(pid):
    """Peak resident set of a process (VmHWM) in KiB."""
    return status_kib(pid, "VmHWM")


def percentile(values, p):
    """The p-th percentile (nearest rank) of values."""
    ordered = sorted(values)
    rank = max(1, min(len(ordered), int(round(p / 100.0 * len(ordered) + 0.5))))
    return ordered[rank - 1]


def median(values):
    return statistics.median(values)


def check_binary():
    if not os.access(BIN, os.X_OK):
        sys.exit("no door binary at %s: build it (bash bench/run_all.sh builds build-bench) or "
                 "set TOLVANES_BIN" % BIN)


def close_all(doors, lines, dirs):
    """Stops the doors ((name, door) pairs), then closes their lines and directories."""
    for _, door in doors:
        door.close()
    for line in lines:
        line.close()
    for d in dirs:
        d.close()


def report(title, rows):
    """Prints a small table: rows of (figure, value, goal, verdict)."""
    print("\n" + title)
    width = max(len(r[0]) for r in rows)
    for r in rows:
        print("  %-*s  %s" % (width, r[0], "  ".join(str(x) for x in r[1:])))


def cpu_share_rows(doors, seconds, goal_percent, settle=0.5, headless_wakeups=None):
    """Lets the (name, door) pairs run for seconds after settle and returns one report row each:
    CPU time, its share of the wall time, wake-ups a second (voluntary context switches) and
    the verdict against goal_percent (and, for the doors whose name says headless, against
    headless_wakeups a second when given); and the wall time measured."""
    time.sleep(settle)
    start = time.monotonic()
    before = [(cpu_seconds(d.pid), context_switches(d.pid)) for _, d in doors]
    time.sleep(seconds)
    wall = time.monotonic() - start
    after = [(cpu_seconds(d.pid), context_switches(d.pid)) for _, d in doors]
    alive = [process_alive(d.pid) for _, d in doors]
    rows = []
    for (kind, _), (cpu0, sw0), (cpu1, sw1), up in zip(doors, before, after, alive):
        share = (cpu1 - cpu0) / wall * 100.0
        wakeups = (sw1 - sw0) / wall
        goal = "goal < %g %%" % goal_percent
        ok = share < goal_percent
        if headless_wakeups is not None and "headless" in kind:
            goal += ", <= %g wake-ups/s" % headless_wakeups
            ok = ok and wakeups <= headless_wakeups
        verdict = ("met" if ok else "MISSED") if up else "DOOR ENDED"
        rows.append((kind, "%.1f ms CPU" % ((cpu1 - cpu0) * 1000), "%.4f %%" % share,
                     "%.2f wake-ups/s" % wakeups, goal, verdict))
    return rows, wall
