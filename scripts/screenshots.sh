#!/usr/bin/env bash
# Makes the README's pictures of the product with the screenshot tool: builds it (after the
# set-up), then renders the editor, the board of controls and the board of the look-and-feels'
# drawing rules (under a virtual display, for its alert windows) in both themes and the stomp
# rack at 100 % into docs/pictures (the pictures there are never edited by hand). Any other views, scales
# or themes: run build/tests/ui/screenshots/rigvale-screenshots FOLDER [options] (its
# --views list prints the views).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
bash scripts/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j "${RIGVALE_JOBS:-$(nproc)}" --target rigvale-screenshots
tool=build/tests/ui/screenshots/rigvale-screenshots
"$tool" docs/pictures --views editor --scales 1
"$tool" docs/pictures --views stomps --scales 1 --themes dark
"$tool" docs/pictures --views widgets --scales 1
bash tests/ui/run-with-xvfb.sh "$tool" docs/pictures --views looks --scales 1
