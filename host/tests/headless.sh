#!/usr/bin/env bash
# The host and the plug-in in both formats, through the host, on a machine without a display:
# with DISPLAY naming a display nobody serves and with DISPLAY unset, every render succeeds,
# prints nothing, and nothing connects to an X server. The displays are watched where an X
# client connects first (display_watch.py): the unserved one, and ":0", which a client takes
# when DISPLAY is unset (when another server holds ":0" here, that part is not watched).
#
#   headless.sh HOST MAKE_WAV VST3_BUNDLE LV2_BUNDLE WORK_DIR DATA_ROOT
set -uo pipefail

# In a network namespace of its own where the system allows one: abstract sockets belong to a
# network namespace, so the displays watched are then this test's alone, whatever X servers and
# other tests run beside it.
if [ -z "${RIGVALE_HEADLESS_ISOLATED:-}" ] && unshare -rn true 2>/dev/null; then
  RIGVALE_HEADLESS_ISOLATED=1 exec unshare -rn bash "${BASH_SOURCE[0]}" "$@"
fi

host="$1"; make_wav="$2"; vst3="$3"; lv2="$4"; work="$5"; data_root="$6"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
rm -rf "$work"; mkdir -p "$work"
export HOME="$work/home" RIGVALE_DOCUMENTS_DIR="$work/Documents" RIGVALE_DATA_DIR="$work/Data" TMPDIR="$work/tmp"
export XDG_CONFIG_HOME="$HOME/.config" XDG_CACHE_HOME="$HOME/.cache" XDG_DATA_HOME="$HOME/.local/share"
# The LV2 world knows only the bundle's own folder, not the machine's.
export LV2_PATH="$(dirname "$lv2")"
mkdir -p "$HOME" "$RIGVALE_DOCUMENTS_DIR" "$RIGVALE_DATA_DIR/Korvane/Rigvale Sola" "$TMPDIR"
cp -r "$data_root/Korvane/Rigvale Sola/Traces" "$RIGVALE_DATA_DIR/Korvane/Rigvale Sola/" || { echo "cannot install the factory pack"; exit 1; }
uri="https://www.korvane.example/plugins/rigvale-sola"

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
peak() { sox "$1" -n stat 2>&1 | awk '/Maximum amplitude/ { print $3 }'; }

"$make_wav" "$work/in.wav" 48000 1 0.5 || { echo "cannot make the test input"; exit 1; }

# A display number nobody serves, and ":0".
unserved=$(( 40000 + RANDOM % 20000 ))
python3 "$here/display_watch.py" "$work/connections.txt" "$unserved" 0 >"$work/watched.txt" &
watcher=$!
for _ in $(seq 50); do [ -s "$work/watched.txt" ] && break; sleep 0.1; done
read -r -a watched <"$work/watched.txt"
[[ " ${watched[*]} " == *" $unserved "* ]] || { kill "$watcher"; echo "cannot watch display :$unserved"; exit 1; }

for display in ":$unserved" unset; do
  for kind in in-process vst3 lv2; do
    plugin=()
    [ "$kind" = vst3 ] && plugin=(--plugin "$vst3")
    [ "$kind" = lv2 ] && plugin=(--plugin "$lv2" --uri "$uri")
    out="$work/$kind-${display#:}.wav"
    if [ "$display" = unset ]; then
      env -u DISPLAY "$host" --input "$work/in.wav" --output "$out" "${plugin[@]}" >"$work/out.txt" 2>&1
    else
      DISPLAY="$display" "$host" --input "$work/in.wav" --output "$out" "${plugin[@]}" >"$work/out.txt" 2>&1
    fi
    status=$?
    [ "$status" -eq 0 ] || fail "$kind with DISPLAY $display: status $status"
    [ -s "$work/out.txt" ] && { fail "$kind with DISPLAY $display printed:"; cat "$work/out.txt"; }
    [ -n "$(peak "$out")" ] && awk -v p="$(peak "$out")" 'BEGIN { exit !(p > 0.01) }' || fail "$kind with DISPLAY $display: no sound"
  done
done

kill "$watcher"; wait "$watcher"
while read -r number count; do
  [ "$count" -eq 0 ] || fail "$count connections to display :$number"
done <"$work/connections.txt"
[[ " ${watched[*]} " == *" 0 "* ]] || echo "note: display :0 is served here; the renders without DISPLAY were not watched"

[ "$failures" -eq 0 ] && echo "PASS: headless" || exit 1
