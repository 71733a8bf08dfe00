#!/usr/bin/python3
"""Runs a command and sends it a signal at a given moment of its start.

    signal_at.py MOMENT SIGNAL COMMAND...

MOMENT is one of
    taken[+MS]          once the command catches SIGNAL (its status in /proc
                        says so), and MS milliseconds after that
    opens:FILE[+MS]     once the command opens FILE (a path that only it
                        opens), and MS milliseconds after that
SIGNAL is a name such as TERM. Exits with the command's status, or 128 plus
the number of the signal that ended it, as a shell does; a signal sent to
this runner goes on to the command. Fails with status 99 when the moment
never comes within 30 s.
"""
import ctypes
import os
import select
import signal
import subprocess
import sys
import time

IN_OPEN = 0x20


def caught(pid, number):
    try:
        with open(f"/proc/{pid}/status") as status:
            for line in status:
                if line.startswith("SigCgt:"):
                    return int(line.split()[1], 16) & (1 << (number - 1)) != 0
    except OSError:
        pass
    return False


def main():
    moment, name, command = sys.argv[1], sys.argv[2], sys.argv[3:]
    number = signal.Signals["SIG" + name].value
    when, _, delay = moment.partition("+")
    delay = int(delay or 0) / 1000

    watch = None
    if when.startswith("opens:"):
        libc = ctypes.CDLL(None, use_errno=True)
        watch = libc.inotify_init1(os.O_CLOEXEC)
        if watch < 0 or libc.inotify_add_watch(watch, when[len("opens:"):].encode(), IN_OPEN) < 0:
            sys.exit(f"signal_at.py: cannot watch {when}: {os.strerror(ctypes.get_errno())}")
    elif when != "taken":
        sys.exit(f"signal_at.py: unknown moment {moment}")

    child = subprocess.Popen(command)
    for forwarded in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
        signal.signal(forwarded, lambda n, _: child.send_signal(n))

    deadline = time.monotonic() + 30
    came = False
    while not came and child.poll() is None and time.monotonic() < deadline:
        if watch is not None:
            came = bool(select.select([watch], [], [], 0.1)[0])
        else:
            came = caught(child.pid, number)
            if not came:
                time.sleep(0.001)
    if came:
        time.sleep(delay)
        child.send_signal(number)
    status = child.wait()
    if not came:
        print(f"signal_at.py: the moment {moment} never came", file=sys.stderr)
        sys.exit(99)
    sys.exit(128 - status if status < 0 else status)


main()
