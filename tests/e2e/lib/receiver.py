"""Runs an lrzsz receiver (rz, rx, rb) on the caller's side of a pseudo-terminal. The receiver
talks through pipes that this module relays to and from the master descriptor, so that it never
changes or flushes the line's terminal settings itself."""

import os
import select
import subprocess
import time

# Zmodem's closing header from the receiver. sz answers it with "OO" and then flushes the line;
# on a pseudo-terminal that flush can discard the two bytes before they are read (a serial line
# sends them first), and rz would wait half a minute for them. So once rz has sent it, the
# relay reads the line one more second and then lets rz go: the file is complete by then.
ZMODEM_FIN = b"**\x18B08"
FIN_GRACE = 1.0


def receive(master, argv, cwd, timeout=120, marks=None):
    """Runs argv in cwd with its input and output relayed to master; returns (exit code, stderr).
    Everything the receiver wrote is delivered before this returns; nothing the line carries
    after the receiver's end is taken from it. A marks dict gets "last_sent", when the
    receiver's last bytes went down the line (the sender cannot end before that)."""
    proc = subprocess.Popen(argv, cwd=cwd, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                            stderr=subprocess.PIPE)
    out = proc.stdout.fileno()
    to_rx = proc.stdin.fileno()
    err = proc.stderr.fileno()
    errors = b""
    deadline = time.monotonic() + timeout
    open_fds = {master, out, err}
    sent = b""
    fin_at = None
    try:
        while out in open_fds and time.monotonic() < deadline:
            if fin_at is not None and time.monotonic() - fin_at > FIN_GRACE:
                break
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
                        sent = (sent + data)[-64:]
                        if fin_at is None and ZMODEM_FIN in sent:
                            fin_at = time.monotonic()
                        view = memoryview(data)
                        while view:
                            n = os.write(master, view)
                            view = view[n:]
                        if marks is not None:
                            marks["last_sent"] = time.monotonic()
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
