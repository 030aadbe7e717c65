"""Runs a command as its parent and records how it went, for the fault tests:

    measured_run.py OUTDIR COMMAND...

OUTDIR/pid is written at start; at the end OUTDIR/result holds one line "rc cpu ended tty":
the exit code (negative: killed by that signal), the child's user + system CPU seconds, the
CLOCK_MONOTONIC time it ended, and whether the terminal on standard input has the settings it
had before the command ("same", "changed" or "none"). SIGHUP is ignored here (only here, not in
the child), so that the record is written even when the terminal goes away. The child starts
with the default handling of every signal, as a BBS would start the door; TV_FILE_SIZE_LIMIT
(bytes) sets its file-size limit and TV_RUN_AS_UID the user it runs as.
"""

import os
import resource
import signal
import sys
import termios
import time


def tty_state():
    try:
        return termios.tcgetattr(0)
    except (termios.error, OSError):
        return None


def main():
    out, command = sys.argv[1], sys.argv[2:]
    before = tty_state()
    pid = os.fork()
    if pid == 0:
        for sig in (signal.SIGPIPE, signal.SIGXFSZ):  # Python ignores these; a BBS does not
            signal.signal(sig, signal.SIG_DFL)
        limit = os.environ.pop("TV_FILE_SIZE_LIMIT", None)
        if limit:
            resource.setrlimit(resource.RLIMIT_FSIZE, (int(limit), int(limit)))
        uid = os.environ.pop("TV_RUN_AS_UID", None)
        if uid:
            os.setgroups([])
            os.setgid(int(uid))
            os.setuid(int(uid))
        os.execvp(command[0], command)
    signal.signal(signal.SIGHUP, signal.SIG_IGN)
    with open(os.path.join(out, "pid.tmp"), "w") as f:
        f.write(str(pid))
    os.rename(os.path.join(out, "pid.tmp"), os.path.join(out, "pid"))
    while True:
        try:
            _, status, usage = os.wait4(pid, 0)
            break
        except InterruptedError:
            continue
    ended = time.monotonic()
    rc = os.waitstatus_to_exitcode(status)
    after = tty_state()
    tty = "none" if before is None or after is None else ("same" if before == after else "changed")
    with open(os.path.join(out, "result.tmp"), "w") as f:
        f.write("%d %.4f %.4f %s\n" % (rc, usage.ru_utime + usage.ru_stime, ended, tty))
    os.rename(os.path.join(out, "result.tmp"), os.path.join(out, "result"))


if __name__ == "__main__":
    main()
