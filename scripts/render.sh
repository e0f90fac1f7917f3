#!/usr/bin/env bash
# Renders a guitar recording through the plug-in with the offline host:
#   bash scripts/render.sh [INPUT.wav [OUTPUT.wav [rigvale-host options...]]]
# Sets up the machine, builds rigvale-host, and renders INPUT to OUTPUT (a 32-bit float WAV at the
# input's rate). Without an INPUT it first writes a short plucked-string phrase (build/demo-guitar.wav)
# to render.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
jobs="${RIGVALE_JOBS:-$(nproc)}"

bash scripts/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j "$jobs" --target rigvale-host

input="${1:-}"
output="${2:-rendered.wav}"
shift $(( $# > 2 ? 2 : $# ))

if [ -z "$input" ]; then
  input="build/demo-guitar.wav"
  # An open E minor chord strummed, then a short single-note line, 44.1 kHz mono.
  sox -q -n -r 44100 -c 1 -b 24 "$input" \
    synth 3 pluck E2 pluck B2 pluck E3 pluck G3 pluck B3 pluck E4 delay 0 0.02 0.04 0.06 0.08 0.1 \
    remix - norm -6 fade 0 3 0.5 : \
    synth 0.5 pluck E3 : synth 0.5 pluck G3 : synth 0.5 pluck A3 : synth 1.5 pluck B3 norm -6 fade 0 1.5 0.4
  echo "render: no input given, rendering the demo phrase $input"
fi

build/host/rigvale-host --input "$input" --output "$output" "$@"
echo "render: wrote $output"
