#!/usr/bin/env bash
# Installs every Debian package the build, the tests and the main job need.
# Idempotent: when everything is already installed it returns at once.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config git ca-certificates
  clang libclang-rt-14-dev clang-format
  juce-modules-source
  libgtest-dev libgmock-dev libbenchmark-dev
  fonts-inter fonts-dseg   # the editor's typefaces, embedded at build time
  libxtst-dev   # the desktop GUI tests move the virtual display's real mouse
  nlohmann-json3-dev libblis-serial-dev libsoxr-dev libsndfile1-dev libfftw3-dev zlib1g-dev
  libcurl4-openssl-dev
  xvfb xauth
  unzip sox
  python3   # the local sharing test service
  lv2-dev sordi   # lv2_validate for the LV2 bundle
  locales-all   # number-text tests run under a decimal-comma locale
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "setup: all packages present"
  exit 0
fi

echo "setup: installing ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -q
$SUDO apt-get install -y --no-install-recommends "${missing[@]}"
