"""Runs an lrzsz receiver (rz, rx, rb) on the caller's side of a pseudo-terminal. The receiver
talks through pipes that this module relays to and from the master descriptor, so that it never
changes or flushes the line's terminal settings itself."""

import os
import select
import subprocess
import time


def receive(master, argv, cwd, timeout=120):
    """Runs argv in cwd with its input and output relayed to master; returns (exit code, stderr).
    Everything the receiver wrote is delivered before this returns."""
    proc = subprocess.Popen(argv, cwd=cwd, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                            stderr=subprocess.PIPE)
    out = proc.stdout.fileno()
    to_rx = proc.stdin.fileno()
    err = proc.stderr.fileno()
    errors = b""
    deadline = time.monotonic() + timeout
    open_fds = {master, out, err}
    try:
        while out in open_fds and time.monotonic() < deadline:
            ready, _, _ = select.select(list(open_fds), [], [], 0.2)
            for fd in ready:
                try:
                    data = os.read(fd, 65536)
                except OSError:
                    data = b""
                if fd == master:
                    if not data:
                        # Nobody holds the other side open for a moment: wait for it.
                        time.sleep(0.05)
                        continue
                    try:
                        os.write(to_rx, data)
                    except BrokenPipeError:
                        open_fds.discard(master)
                elif fd == out:
                    if not data:
                        open_fds.discard(out)
                    else:
                        view = memoryview(data)
                        while view:
                            n = os.write(master, view)
                            view = view[n:]
                else:
                    if not data:
                        open_fds.discard(err)
                    errors += data
        if out in open_fds:
            proc.kill()
        rc = proc.wait(timeout=10)
        errors += proc.stderr.read()
        return rc, errors
    finally:
        for f in (proc.stdin, proc.stdout, proc.stderr):
            try:
                f.close()
            except OSError:
                pass
