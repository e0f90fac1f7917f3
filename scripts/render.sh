#!/usr/bin/env bash
# Renders a guitar recording through the plug-in with the offline host:
#   bash scripts/render.sh [INPUT.wav [OUTPUT.wav [rigvale-host options...]]]
# Sets up the machine, builds rigvale-host, the plug-in bundles (VST3, LV2, Standalone) and the
# data the render reads (the factory pack, the cabinets and the capture tones in build/data), and
# renders INPUT to OUTPUT (a 32-bit float WAV at the input's rate) with the default program; a
# program that cannot be played as it is named stops the render with status 1. Paths are taken relative to the folder the script is
# called from, and OUTPUT defaults to rendered.wav there. Without an INPUT it first writes a short
# plucked-string phrase (build/demo-guitar.wav in the checkout) to render.
set -euo pipefail

caller="$(pwd)"
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
jobs="${RIGVALE_JOBS:-$(nproc)}"

cd "$root"
bash scripts/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j "$jobs" --target rigvale-host RigvaleSola_VST3 RigvaleSola_LV2 RigvaleSola_Standalone \
  rigvale_core_pack rigvale_cabinet_packages rigvale_test_tones

input="${1:-}"
output="${2:-rendered.wav}"
shift $(( $# > 2 ? 2 : $# ))

if [ -z "$input" ]; then
  input="$root/build/demo-guitar.wav"
  # An open E minor chord strummed, then a short single-note line, 44.1 kHz mono.
  sox -q -n -r 44100 -c 1 -b 24 "$input" \
    synth 3 pluck E2 pluck B2 pluck E3 pluck G3 pluck B3 pluck E4 delay 0 0.02 0.04 0.06 0.08 0.1 \
    remix - norm -6 fade 0 3 0.5 : \
    synth 0.5 pluck E3 : synth 0.5 pluck G3 : synth 0.5 pluck A3 : synth 1.5 pluck B3 norm -6 fade 0 1.5 0.4
  echo "render: no input given, rendering the demo phrase $input"
fi

bundles="$root/build/Source/processor/RigvaleSola_artefacts/Release"
echo "render: plug-in bundles: $bundles/VST3/RigvaleSola.vst3, $bundles/LV2/RigvaleSola.lv2 and $bundles/Standalone/RigvaleSola"

# Packs, cabinets and test tones come from the build tree's data root unless another one is given.
export RIGVALE_DATA_DIR="${RIGVALE_DATA_DIR:-$root/build/data}"
# The host runs in the caller's folder, so that every relative path (the two files and any file of
# the options) means what the caller meant.
cd "$caller"
"$root/build/host/rigvale-host" --input "$input" --output "$output" "$@"
echo "render: wrote $output"
