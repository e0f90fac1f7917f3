#!/usr/bin/env bash
# Runs a command under a virtual display of its own: starts Xvfb on a free display number (which
# Xvfb picks and reports itself, so parallel tests never collide), runs the command with DISPLAY
# set, stops the server and returns the command's status. Waits at most 10 s for the server.
#   bash run-with-xvfb.sh COMMAND [ARGS...]
set -u
command -v Xvfb >/dev/null || { echo "run-with-xvfb: Xvfb is not installed (scripts/setup.sh installs it)" >&2; exit 1; }

home="$(mktemp -d)"
pipe="$home/displayfd"
mkfifo "$pipe"
Xvfb -displayfd 3 -screen 0 1600x1200x24 -nolisten tcp -noreset 3>"$pipe" 2>"$home/xvfb.log" &
server=$!
cleanup() { kill "$server" 2>/dev/null; wait "$server" 2>/dev/null; rm -rf "$home"; }
trap cleanup EXIT

display=""
if read -r -t 10 display <"$pipe" && [ -n "$display" ]; then
  :
else
  echo "run-with-xvfb: the virtual display did not start" >&2
  cat "$home/xvfb.log" >&2
  exit 1
fi

# The product's files go below a home of the test's own.
DISPLAY=":$display" HOME="$home" RIGVALE_DOCUMENTS_DIR="$home/Documents" "$@"
