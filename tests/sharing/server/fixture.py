#!/usr/bin/env python3
"""Starts and stops the local sharing service for a test run (the CTest fixture's two steps).

  fixture.py start STATE_DIR   starts the service in the background, waits (bounded) until it
                               answers, and returns; STATE_DIR/port holds "<port> <pid>"
  fixture.py stop STATE_DIR    asks it to stop, waits (bounded), and ends it by its process id
                               only if it is still running

A service left from an earlier run in the same folder is stopped first."""

import os
import signal
import subprocess
import sys
import time
import urllib.request

HERE = os.path.dirname(os.path.abspath(__file__))
WAIT_S = 15.0


def read_port_file(path):
    try:
        with open(path) as f:
            port, pid = f.read().split()
            return int(port), int(pid)
    except (OSError, ValueError):
        return None


def answers(port, path, method="GET"):
    try:
        request = urllib.request.Request("http://127.0.0.1:%d%s" % (port, path), method=method, data=b"" if method == "POST" else None)
        with urllib.request.urlopen(request, timeout=2) as reply:
            return reply.status == 200
    except OSError:
        return False


def is_running(pid):
    try:
        os.kill(pid, 0)
        return True
    except OSError:
        return False


def stop(state_dir):
    port_file = os.path.join(state_dir, "port")
    found = read_port_file(port_file)
    if found is None:
        return 0
    port, pid = found
    answers(port, "/__shutdown", "POST")
    deadline = time.monotonic() + WAIT_S
    while is_running(pid) and time.monotonic() < deadline:
        time.sleep(0.05)
    if is_running(pid):
        os.kill(pid, signal.SIGTERM)
    if os.path.exists(port_file):
        os.remove(port_file)
    return 0


def start(state_dir):
    os.makedirs(state_dir, exist_ok=True)
    stop(state_dir)
    port_file = os.path.join(state_dir, "port")
    with open(os.path.join(state_dir, "service.log"), "w") as log:
        service = subprocess.Popen([sys.executable, os.path.join(HERE, "sharing_service.py"), "--port-file", port_file],
                                   stdout=log, stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL, start_new_session=True)
    deadline = time.monotonic() + WAIT_S
    while time.monotonic() < deadline:
        found = read_port_file(port_file)
        if found is not None and answers(found[0], "/__health"):
            print("sharing test service on 127.0.0.1:%d (process %d)" % found)
            return 0
        if service.poll() is not None:
            break
        time.sleep(0.05)
    print("the sharing test service did not start; see %s" % os.path.join(state_dir, "service.log"))
    if service.poll() is None:
        service.terminate()
    return 1


def main():
    if len(sys.argv) != 3 or sys.argv[1] not in ("start", "stop"):
        print(__doc__)
        return 2
    return start(sys.argv[2]) if sys.argv[1] == "start" else stop(sys.argv[2])


if __name__ == "__main__":
    sys.exit(main())
