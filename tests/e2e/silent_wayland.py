#!/usr/bin/python3
"""Runs a command as a compositor runs its own clients, with a connection in
WAYLAND_SOCKET, but one whose other end never answers as a compositor would.

    silent_wayland.py silent|garbage COMMAND...

`silent` keeps the other end open and sends nothing; `garbage` sends bytes
that are no Wayland message, then nothing more. Exits with the command's
status, or 128 plus the number of the signal that ended it.
"""
import os
import signal
import socket
import subprocess
import sys


def main():
    how, command = sys.argv[1], sys.argv[2:]
    ours, theirs = socket.socketpair(socket.AF_UNIX, socket.SOCK_STREAM)
    env = dict(os.environ, WAYLAND_SOCKET=str(theirs.fileno()))
    child = subprocess.Popen(command, env=env, pass_fds=[theirs.fileno()])
    theirs.close()
    for forwarded in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
        signal.signal(forwarded, lambda n, _: child.send_signal(n))
    if how == "garbage":
        ours.sendall(b"\xde\xad\xbe\xef not a compositor \x00\xff" * 8)
    elif how != "silent":
        sys.exit(f"silent_wayland.py: unknown way {how}")
    status = child.wait()
    ours.close()
    sys.exit(128 - status if status < 0 else status)


main()
