"""Two nodes of a BBS start the door from one directory at the same instant, a hundred times
over, each with its own caller and drop file: every time exactly one caller gets in and the
other is told the door is in use, both doors end with exit code 0, and no marker stays behind.
"""

import os
import select
import time

from dropfile_samples import door_sys
from faultlib import FAKETIME_LIB
from doorlib import BIN, write_lines

RUNS = 100
WELCOME = b"Welcome!"
IN_USE = b"is in use by the other node."


def start_together(commands):
    """Forks one child per (argv, env), all held on a pipe, then lets them go at once."""
    hold, go = os.pipe()
    pids = []
    for argv, env in commands:
        pid = os.fork()
        if pid == 0:
            try:
                os.close(go)
                os.read(hold, 1)  # returns when the parent closes its end
                null = os.open(os.devnull, os.O_RDWR)
                for fd in (0, 1, 2):
                    os.dup2(null, fd)
                os.execve(argv[0], argv, env)
            finally:
                os._exit(127)
        pids.append(pid)
    os.close(hold)
    os.close(go)
    return pids


def verdicts(masters, timeout=20):
    """What each caller was shown first: "in" (the welcome) or "busy" (the in-use notice)."""
    seen = [b""] * len(masters)
    result = [None] * len(masters)
    deadline = time.time() + timeout
    while None in result:
        assert time.time() < deadline, "no verdict: %r" % seen
        ready, _, _ = select.select([m for m, r in zip(masters, result) if r is None], [], [],
                                    0.1)
        for m in ready:
            k = masters.index(m)
            try:
                seen[k] += os.read(m, 4096)
            except OSError:
                result[k] = "gone"
                continue
            if WELCOME in seen[k]:
                result[k] = "in"
            elif IN_USE in seen[k]:
                result[k] = "busy"
    return result


def test_two_nodes_starting_at_once_never_both_get_in(tmp_path):
    door_dir = str(tmp_path)
    os.chmod(door_dir, 0o777)
    write_lines(os.path.join(door_dir, "WELCOME"), ["Welcome!"])
    configs = []
    for node in (1, 2):
        os.mkdir(os.path.join(door_dir, "node%d" % node))
        configs.append("NODE%d.CFG" % node)
        write_lines(os.path.join(door_dir, configs[-1]),
                    [os.path.join(door_dir, "node%d" % node, "DOOR.SYS"), "The Test Board", "Sam",
                     "Sysop", "1", "0"])
    outcomes = {}
    for run in range(RUNS):
        for node in (1, 2):
            write_lines(os.path.join(door_dir, "node%d" % node, "DOOR.SYS"),
                        door_sys(name="CALLER %d" % node))
        ptys = [os.openpty() for _ in (1, 2)]
        commands = []
        for k, (master, slave) in enumerate(ptys):
            env = dict(os.environ, TOLVANES_COM1=os.ttyname(slave), LD_PRELOAD=FAKETIME_LIB,
                       FAKETIME="+0 x10")
            commands.append(([os.path.abspath(BIN), configs[k]], env))
        cwd = os.getcwd()
        os.chdir(door_dir)
        try:
            pids = start_together(commands)
        finally:
            os.chdir(cwd)
        masters = [m for m, _ in ptys]
        got = verdicts(masters)
        for master, slave in ptys:  # both callers hang up
            os.close(master)
            os.close(slave)
        codes = [os.waitstatus_to_exitcode(os.waitpid(pid, 0)[1]) for pid in pids]
        key = tuple(sorted(got))
        outcomes[key] = outcomes.get(key, 0) + 1
        assert key == ("busy", "in"), "run %d: callers saw %r" % (run, got)
        assert codes == [0, 0], "run %d: exit codes %r" % (run, codes)
        assert not os.path.exists(os.path.join(door_dir, "DORINUSE.LCK")), "run %d" % run
    print("outcomes of %d runs: %r" % (RUNS, outcomes))
