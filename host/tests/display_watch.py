#!/usr/bin/env python3
"""Watches X display numbers that nobody serves, for the headless tests.

    display_watch.py REPORT N [N...]

For each display number N it listens where an X client connects first on Linux, the abstract
socket "@/tmp/.X11-unix/XN" (nothing is made in the file system), and closes every connection at
once, so a client that tries fails at once instead of waiting. A display that is already served
is left alone. It prints the numbers it watches on one line on the standard output, then runs
until it is ended (SIGTERM) and writes one line per watched display to REPORT:
"N CONNECTIONS".
"""
import select
import signal
import socket
import sys


def main():
    report, numbers = sys.argv[1], [int(n) for n in sys.argv[2:]]
    listeners = {}
    for n in numbers:
        s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        try:
            s.bind("\0/tmp/.X11-unix/X%d" % n)
        except OSError:
            s.close()
            continue
        s.listen(16)
        listeners[s] = n
    counts = {n: 0 for n in listeners.values()}
    print(" ".join(str(n) for n in counts), flush=True)

    running = [True]

    def stop(signum, frame):
        running[0] = False

    signal.signal(signal.SIGTERM, stop)
    while running[0]:
        try:
            ready, _, _ = select.select(list(listeners), [], [], 0.2)
        except InterruptedError:
            continue
        for s in ready:
            connection, _ = s.accept()
            counts[listeners[s]] += 1
            connection.close()
    with open(report, "w") as out:
        for n, count in counts.items():
            out.write("%d %d\n" % (n, count))


if __name__ == "__main__":
    main()
