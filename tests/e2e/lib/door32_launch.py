"""Plays the board's part for a door that inherits its caller's socket: listens on
127.0.0.1, writes the port to a file, accepts one connection, writes a DOOR32.SYS naming the
accepted socket (comm type 2) and replaces itself with the door, which inherits the socket.

    door32_launch.py PORTFILE DROPFILE -- command...

TV_SOCKET_SNDBUF (bytes) gives the accepted socket a small send buffer, so that a client that
stops reading fills the line soon.
"""

import os
import socket
import sys


def main():
    port_file, drop_file = sys.argv[1], sys.argv[2]
    command = sys.argv[sys.argv.index("--") + 1:]
    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.bind(("127.0.0.1", 0))
    listener.listen(1)
    with open(port_file + ".tmp", "w") as f:
        f.write(str(listener.getsockname()[1]))
    os.rename(port_file + ".tmp", port_file)
    conn, _ = listener.accept()
    listener.close()
    sndbuf = os.environ.pop("TV_SOCKET_SNDBUF", None)
    if sndbuf:
        conn.setsockopt(socket.SOL_SOCKET, socket.SO_SNDBUF, int(sndbuf))
    handle = conn.fileno()
    os.set_inheritable(handle, True)
    lines = ["2", str(handle), "115200", "Test Board 1.0", "17", "JOHN SMITH", "Johnny", "100",
             "60", "1", "1"]
    with open(drop_file + ".tmp", "wb") as f:
        f.write("".join(line + "\n" for line in lines).encode())
    os.rename(drop_file + ".tmp", drop_file)
    os.execvp(command[0], command)


if __name__ == "__main__":
    main()
