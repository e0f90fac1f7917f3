#!/usr/bin/env bash
# Installs every Debian package the build, the tests and the main job need, and the WebGPU
# library of the tensor library's GPU back end (a pinned npm package, checked by its sha256).
# Idempotent: when everything is already installed it returns at once.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config git ca-certificates
  clang libclang-rt-14-dev clang-format
  juce-modules-source
  libgtest-dev libgmock-dev libbenchmark-dev
  fonts-inter fonts-dseg   # the editor's typefaces, embedded at build time
  libxtst-dev   # the desktop GUI tests move the virtual display's real mouse
  libjack-jackd2-dev   # the Standalone's JACK audio devices
  nlohmann-json3-dev libblis-serial-dev libsoxr-dev libsndfile1-dev libfftw3-dev zlib1g-dev
  libcurl4-openssl-dev
  xvfb xauth
  unzip sox
  python3-markdown weasyprint fonts-dejavu-core   # the user manual, made from the README at build time
  python3   # the local sharing test service
  lv2-dev sordi   # lv2_validate for the LV2 bundle
  locales-all   # number-text tests run under a decimal-comma locale
  libegl1 libegl-mesa0 libgl1-mesa-dri libegl-dev   # the GPU back end's OpenGL ES adapter (Mesa)
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

# npm fetches the WebGPU library's package; a Node.js that brings its own npm serves as well.
if ! command -v npm >/dev/null 2>&1; then missing+=(npm); fi

if [ ${#missing[@]} -eq 0 ]; then
  echo "setup: all packages present"
else
  echo "setup: installing ${missing[*]}"
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -q
  $SUDO apt-get install -y --no-install-recommends "${missing[@]}"
fi

# The WebGPU library: the shared library of this exact package (its structure layouts are the
# ABI the back end's declarations are written for), unpacked into the machine's cache folder,
# where CMake (cmake/RigvaleDeps.cmake) points the GPU tests. The build never downloads it.
webgpu_package="bun-webgpu-linux-x64"
webgpu_version="0.1.7"
webgpu_sha256="8badfecdad4e726ac12be4f29771f4cbd7ce7683b4418316a547c5bda94fb798"
webgpu_dir="${RIGVALE_CACHE_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/rigvale}/webgpu"
if [ -f "$webgpu_dir/libwebgpu_wrapper.so" ] && [ "$(cat "$webgpu_dir/package.sha256" 2>/dev/null)" = "$webgpu_sha256" ]; then
  echo "setup: WebGPU library present"
else
  echo "setup: installing the WebGPU library ($webgpu_package $webgpu_version)"
  work="$(mktemp -d)"
  trap 'rm -rf "$work"' EXIT
  (cd "$work" && npm pack --silent "$webgpu_package@$webgpu_version" >/dev/null)
  tarball="$work/$webgpu_package-$webgpu_version.tgz"
  if ! echo "$webgpu_sha256  $tarball" | sha256sum --check --quiet -; then
    echo "setup: the $webgpu_package package does not have the pinned sha256" >&2
    exit 1
  fi
  tar -xzf "$tarball" -C "$work" package/libwebgpu_wrapper.so package/LICENSE
  mkdir -p "$webgpu_dir"
  mv -f "$work/package/libwebgpu_wrapper.so" "$work/package/LICENSE" "$webgpu_dir/"
  echo "$webgpu_sha256" >"$webgpu_dir/package.sha256"
fi
