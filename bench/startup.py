"""Start-up: from exec of the door to the first byte its DOOR.SYS caller receives.

Each run spawns the door headless on a fresh pseudo-terminal line and waits for the first byte
on the caller's side; the door is then stopped with SIGQUIT (its hard stop). For scale, the
same is measured for a shell that runs dd to write one byte to the line at once.

    /usr/bin/python3 bench/startup.py [--runs N]
"""

import argparse
import os
import select
import signal
import time

import benchlib

GOAL_MS = 20.0


def spawn(argv, cwd, env):
    """Spawns argv in cwd with standard input from /dev/null and output to a log file."""
    here = os.getcwd()
    os.chdir(cwd)
    try:
        return os.posix_spawn(argv[0], argv, env, file_actions=[
            (os.POSIX_SPAWN_OPEN, 0, "/dev/null", os.O_RDONLY, 0),
            (os.POSIX_SPAWN_OPEN, 1, "door.out", os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o644),
            (os.POSIX_SPAWN_DUP2, 1, 2),
        ])
    finally:
        os.chdir(here)


def one_run(argv, door_dir):
    """Milliseconds from the spawn of argv to the first byte on a fresh caller line."""
    door_dir.reset()
    line = benchlib.CallerLine()
    env = dict(os.environ)
    env["TOLVANES_COM1"] = line.device
    try:
        start = time.perf_counter()
        pid = spawn(argv, door_dir.dir, env)
        ready, _, _ = select.select([line.master], [], [], 10.0)
        elapsed = (time.perf_counter() - start) * 1000.0
        if not ready:
            raise TimeoutError("no byte from %s within 10 s" % argv[0])
        os.read(line.master, 65536)
        try:
            os.kill(pid, signal.SIGQUIT)
        except ProcessLookupError:
            pass
        os.waitpid(pid, 0)
        return elapsed
    finally:
        line.close()


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--runs", type=int, default=100)
    args = parser.parse_args()
    benchlib.check_binary()
    door_dir = benchlib.DoorDir(files={"WELCOME": ["Welcome!"]})
    door_dir.put("ONE", b"\x0c")
    try:
        one_run([benchlib.BIN, "DOOR.CFG"], door_dir)  # warm the page cache
        door = [one_run([benchlib.BIN, "DOOR.CFG"], door_dir) for _ in range(args.runs)]
        floor = ["/bin/sh", "-c", 'exec /bin/dd if=ONE of="$TOLVANES_COM1" status=none']
        base = [one_run(floor, door_dir) for _ in range(args.runs)]
    finally:
        door_dir.close()
    med = benchlib.median(door)
    benchlib.report("Start-up, exec to the caller's first byte (DOOR.SYS caller, %d runs)" % args.runs, [
        ("door median", "%.2f ms" % med, "goal < %.0f ms" % GOAL_MS,
         "met" if med < GOAL_MS else "MISSED"),
        ("door p90 / max", "%.2f ms / %.2f ms" % (benchlib.percentile(door, 90), max(door))),
        ("sh + dd one byte, median", "%.2f ms" % benchlib.median(base), "(the floor: two execs)"),
    ])


if __name__ == "__main__":
    main()
