"""Start-up: from exec of the door to the first byte its DOOR.SYS caller receives, beside the
floor: cat(1) sending one byte over the same kind of line.

Each run spawns the door headless on a fresh pseudo-terminal line it opens (TOLVANES_COM1) and
waits for the first byte on the caller's side; the door is then stopped with SIGQUIT (its hard
stop). The floor is cat with the line opened as its standard output by the spawn, writing a
one-byte file. Door and floor take turns, run by run, so that both see the same machine.

    /usr/bin/python3 bench/startup.py [--runs N]
"""

import argparse
import os
import select
import signal
import time

import benchlib

GOAL_RATIO = 1.3


def spawn(argv, cwd, env, output):
    """Spawns argv in cwd with standard input from /dev/null and output to the file named."""
    here = os.getcwd()
    os.chdir(cwd)
    try:
        return os.posix_spawn(argv[0], argv, env, file_actions=[
            (os.POSIX_SPAWN_OPEN, 0, "/dev/null", os.O_RDONLY, 0),
            (os.POSIX_SPAWN_OPEN, 1, output, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o644),
            (os.POSIX_SPAWN_OPEN, 2, "door.out", os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o644),
        ])
    finally:
        os.chdir(here)


def one_run(argv, door_dir, floor=False):
    """Milliseconds from the spawn of argv to the first byte on a fresh caller line; the floor
    gets the line as its standard output."""
    door_dir.reset()
    line = benchlib.CallerLine()
    env = dict(os.environ)
    env["TOLVANES_COM1"] = line.device
    try:
        start = time.perf_counter()
        pid = spawn(argv, door_dir.dir, env, line.device if floor else "door.out")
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
        load = [benchlib.load_average()]
        cat = ["/bin/cat", "ONE"]
        door_argv = [benchlib.BIN, "DOOR.CFG"]
        one_run(door_argv, door_dir)  # warm the page cache
        one_run(cat, door_dir, floor=True)
        door, base = [], []
        for _ in range(args.runs):
            base.append(one_run(cat, door_dir, floor=True))
            door.append(one_run(door_argv, door_dir))
        load.append(benchlib.load_average())
    finally:
        door_dir.close()
    med, floor_med = benchlib.median(door), benchlib.median(base)
    ratio = med / floor_med
    benchlib.report("Start-up, exec to the caller's first byte (DOOR.SYS caller, %d runs; load "
                    "%s → %s)" % (args.runs, load[0], load[-1]), [
        ("door median", "%.2f ms" % med, "ratio %.2f" % ratio, "goal <= %.1f %s" % (
            GOAL_RATIO, "met" if ratio <= GOAL_RATIO else "MISSED")),
        ("door p90 / max", "%.2f ms / %.2f ms" % (benchlib.percentile(door, 90), max(door))),
        ("cat one byte, median", "%.2f ms" % floor_med, "p90 %.2f ms" % benchlib.percentile(base, 90),
         "(the floor)"),
    ])


if __name__ == "__main__":
    main()
