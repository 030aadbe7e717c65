"""A thousand nodes: many doors idle at once on one machine, and a hundred started in the same
second.

Each door is its own DOOR.SYS caller on its own pseudo-terminal (the door opens the slave
through TOLVANES_COM1), headless, in a directory of its own. First --burst doors are spawned as
fast as possible, all within one second, and the time from the first spawn until each one's
caller has the welcome's press-any-key prompt is taken. Then the rest are started, a batch at a
time, and every door is brought to the main menu. When all are there, the doors' CPU time
(scheduler nanoseconds, every thread) is read before and after --seconds of idling, and their
proportional set size (PSS, /proc/<pid>/smaps_rollup) is summed.

    /usr/bin/python3 bench/many_doors.py [--doors 1000] [--burst 100] [--seconds 30]

On a busy machine --doors 200 scales the run down; the figures per door are printed too.
"""

import argparse
import os
import resource
import select
import signal
import time
import tty

import benchlib

GOAL_CPU_PERCENT = 0.5  # of a core, for a thousand doors
GOAL_PSS_MB = 200.0  # for a thousand doors
GOAL_BURST_S = 2.0


class Node:
    """One door directory, its caller's pseudo-terminal and the door process."""

    def __init__(self):
        self.dir = benchlib.DoorDir(files={"WELCOME": ["Welcome to the bench board."]})
        self.master, slave = os.openpty()
        tty.setraw(slave)
        self.device = os.ttyname(slave)
        os.close(slave)  # the door opens it again by name
        os.set_blocking(self.master, False)
        self.got = b""
        self.pid = None

    def spawn(self):
        env = dict(os.environ)
        env["TOLVANES_COM1"] = self.device
        here = os.getcwd()
        os.chdir(self.dir.dir)
        try:
            self.pid = os.posix_spawn(benchlib.BIN, [benchlib.BIN, "DOOR.CFG"], env, file_actions=[
                (os.POSIX_SPAWN_OPEN, 0, "/dev/null", os.O_RDONLY, 0),
                (os.POSIX_SPAWN_OPEN, 1, "door.out", os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o644),
                (os.POSIX_SPAWN_DUP2, 1, 2)])
        finally:
            os.chdir(here)

    def read(self):
        try:
            self.got += os.read(self.master, 65536)
        except (BlockingIOError, OSError):
            pass

    def close(self):
        if self.pid:
            try:
                os.kill(self.pid, signal.SIGQUIT)
            except ProcessLookupError:
                pass
        try:
            os.close(self.master)
        except OSError:
            pass

    def reap(self):
        if self.pid:
            try:
                os.waitpid(self.pid, 0)
            except ChildProcessError:
                pass
        self.dir.close()


def wait_all(nodes, marker, timeout, start=None):
    """Reads every node's line until each has shown marker; the seconds from start for each."""
    poller = select.poll()
    waiting = {}
    for node in nodes:
        if marker not in node.got:
            poller.register(node.master, select.POLLIN)
            waiting[node.master] = node
    seen = {}
    deadline = time.monotonic() + timeout
    while waiting:
        if time.monotonic() > deadline:
            raise TimeoutError("%d doors never showed %r" % (len(waiting), marker))
        for fd, _ in poller.poll(500):
            node = waiting.get(fd)
            if node is None:
                continue
            node.read()
            if marker in node.got:
                seen[node] = time.perf_counter() - start if start else 0.0
                poller.unregister(fd)
                del waiting[fd]
    return seen


def to_menu(nodes, timeout=120):
    for node in nodes:
        at = node.got.find(benchlib.PRESS_ANY_KEY)
        node.got = node.got[at + len(benchlib.PRESS_ANY_KEY):]
        os.write(node.master, b" ")
    wait_all(nodes, benchlib.MENU_PROMPT, timeout)


def pss_kib(pid):
    with open("/proc/%d/smaps_rollup" % pid) as f:
        for row in f:
            if row.startswith("Pss:"):
                return int(row.split()[1])
    return 0


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--doors", type=int, default=1000)
    parser.add_argument("--burst", type=int, default=100)
    parser.add_argument("--seconds", type=float, default=30.0)
    parser.add_argument("--batch", type=int, default=50)
    args = parser.parse_args()
    benchlib.check_binary()
    soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
    resource.setrlimit(resource.RLIMIT_NOFILE, (max(soft, min(hard, args.doors * 2 + 256)), hard))
    burst = min(args.burst, args.doors)
    nodes = []
    load = [benchlib.load_average()]
    try:
        group = [Node() for _ in range(burst)]
        nodes += group
        start = time.perf_counter()
        for node in group:
            node.spawn()
        spawned = time.perf_counter() - start
        welcome = wait_all(group, benchlib.PRESS_ANY_KEY, 60, start)
        to_menu(group)
        while len(nodes) < args.doors:
            group = [Node() for _ in range(min(args.batch, args.doors - len(nodes)))]
            nodes += group
            for node in group:
                node.spawn()
            wait_all(group, benchlib.PRESS_ANY_KEY, 120)
            to_menu(group)
        time.sleep(2.0)  # the last menus settle
        load.append(benchlib.load_average())
        t0 = time.monotonic()
        cpu0 = sum(benchlib.cpu_seconds(n.pid) for n in nodes)
        time.sleep(args.seconds)
        cpu1 = sum(benchlib.cpu_seconds(n.pid) for n in nodes)
        wall = time.monotonic() - t0
        pss = sum(pss_kib(n.pid) for n in nodes)
        alive = sum(benchlib.process_alive(n.pid) for n in nodes)
        load.append(benchlib.load_average())
    finally:
        for node in nodes:
            node.close()
        for node in nodes:
            node.reap()

    n = len(nodes)
    share = (cpu1 - cpu0) / wall * 100.0
    cpu_goal = GOAL_CPU_PERCENT * n / 1000
    pss_goal = GOAL_PSS_MB * n / 1000
    slowest = max(welcome.values())
    benchlib.report("%d doors idle at the main menu for %.0f s (%d alive; load %s)" % (
        n, wall, alive, " → ".join(load)), [
        ("CPU, all doors", "%.1f ms" % ((cpu1 - cpu0) * 1000), "%.4f %% of a core" % share,
         "goal < %.3f %% (%.1f %% for 1,000)" % (cpu_goal, GOAL_CPU_PERCENT),
         "met" if share < cpu_goal and alive == n else "MISSED"),
        ("PSS, all doors", "%.1f MB" % (pss / 1024), "%.0f KB each" % (pss / n),
         "goal < %.0f MB (%.0f MB for 1,000)" % (pss_goal, GOAL_PSS_MB),
         "met" if pss / 1024 < pss_goal else "MISSED"),
        ("%d started at once" % burst, "spawned in %.2f s" % spawned,
         "welcome: median %.2f s, last %.2f s" % (benchlib.median(list(welcome.values())), slowest),
         "goal all within %.0f s" % GOAL_BURST_S,
         "met" if slowest <= GOAL_BURST_S and spawned <= 1.0 else "MISSED"),
    ])


if __name__ == "__main__":
    main()
