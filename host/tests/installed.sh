#!/usr/bin/env bash
# The plug-in as a user installs it: `cmake --install` into a prefix and the per-user install into
# a home folder, both inside this test's folder. The installed bundles, rendered through with the
# installed rigvale-host and no RIGVALE_DATA_DIR, sound as the build tree's render of the default
# program; with the data taken away both formats play the built-in sound at the same level and
# print nothing; uninstalling removes the installation and keeps the user's own files.
#
#   installed.sh SOURCE_DIR BUILD_DIR MAKE_WAV WORK_DIR
set -uo pipefail

source_dir="$1"; build_dir="$2"; make_wav="$3"; work="$4"
rm -rf "$work"; mkdir -p "$work"
work="$(cd "$work" && pwd)"
uri="https://www.korvane.example/plugins/rigvale-sola"
product="Korvane/Rigvale Sola"

# Everything the plug-in, the hosts and the install read or write is inside the work folder: the
# home folder with its XDG folders, no data folders of the machine's, the LV2 world.
export HOME="$work/home" TMPDIR="$work/tmp" RIGVALE_DOCUMENTS_DIR="$work/Documents"
export XDG_CONFIG_HOME="$HOME/.config" XDG_CACHE_HOME="$HOME/.cache" XDG_DATA_DIRS="$work/no-data"
unset RIGVALE_DATA_DIR XDG_DATA_HOME
mkdir -p "$HOME" "$TMPDIR" "$RIGVALE_DOCUMENTS_DIR"

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
rms() { sox "$1" -n stat 2>&1 | awk '/RMS +amplitude/ { print $3 }'; }
# Render: <host> <output> [host options...]; what it prints is kept.
render() {
  local host="$1" out="$2"; shift 2
  "$host" --input "$work/in.wav" --output "$out" "$@" >"$out.log" 2>&1
}

"$make_wav" "$work/in.wav" 48000 1 1.0 || { echo "cannot make the test input"; exit 1; }
# The build tree's render of the default program, from its own data.
RIGVALE_DATA_DIR="$build_dir/data" "$build_dir/host/rigvale-host" --input "$work/in.wav" --output "$work/reference.wav" \
  || { echo "cannot render the reference"; exit 1; }

# Each installation in turn, the second beside the first as on a user's machine: the prefix
# (bundles in lib/vst3 and lib/lv2, programs in bin, data in share), then the per-user one
# (bundles in ~/.vst3 and ~/.lv2, programs in ~/.local/bin, data in ~/.local/share). Each is
# "<name>|<vst3 dir>|<lv2 dir>|<bin dir>|<data dir>".
prefix="$work/prefix"
install() {
  case "$1" in
    prefix) cmake --install "$build_dir" --prefix "$prefix" ;;
    user) bash "$source_dir/scripts/install.sh" --user --build-dir "$build_dir" --no-build ;;
  esac
}
installations=("prefix|$prefix/lib/vst3|$prefix/lib/lv2|$prefix/bin|$prefix/share"
               "user|$HOME/.vst3|$HOME/.lv2|$HOME/.local/bin|$HOME/.local/share")
for installation in "${installations[@]}"; do
  IFS='|' read -r name vst3_dir lv2_dir bin_dir data_dir <<<"$installation"
  install "$name" >"$work/$name-install.log" 2>&1 || { cat "$work/$name-install.log"; fail "$name: the install"; }
  for file in "$vst3_dir/RigvaleSola.vst3/Contents/x86_64-linux/RigvaleSola.so" "$lv2_dir/RigvaleSola.lv2/manifest.ttl" \
              "$lv2_dir/RigvaleSola.lv2/libRigvaleSola.so" "$bin_dir/RigvaleSola" "$bin_dir/rigvale-host" \
              "$data_dir/$product/Resources/Rigvale.rsc" "$data_dir/$product/Traces/Rigvale Sola Core.rvt" \
              "$data_dir/$product/Audio/MimeonTone.wav"; do
    [ -e "$file" ] || fail "$name: $file is not installed"
  done
  host="$bin_dir/rigvale-host"
  render "$host" "$work/$name-in-process.wav" || fail "$name: in-process render: $(cat "$work/$name-in-process.wav.log")"
  render "$host" "$work/$name-vst3.wav" --plugin "$vst3_dir/RigvaleSola.vst3" || fail "$name: VST3 render"
  render "$host" "$work/$name-lv2.wav" --plugin "$lv2_dir/RigvaleSola.lv2" --uri "$uri" || fail "$name: LV2 render"
  for kind in in-process vst3 lv2; do
    cmp -s "$work/reference.wav" "$work/$name-$kind.wav" || fail "$name: the $kind render differs from the build tree's"
    [ -s "$work/$name-$kind.wav.log" ] && { fail "$name: the $kind render printed:"; cat "$work/$name-$kind.wav.log"; }
  done

  # The data taken away: the built-in sound, at the same level through both formats, and nothing
  # printed; the built-in processor refuses to pass it for the default program.
  mv "$data_dir/$product" "$work/$name-data-aside"
  render "$host" "$work/$name-bare-vst3.wav" --plugin "$vst3_dir/RigvaleSola.vst3" || fail "$name: VST3 render without data"
  render "$host" "$work/$name-bare-lv2.wav" --plugin "$lv2_dir/RigvaleSola.lv2" --uri "$uri" || fail "$name: LV2 render without data"
  a="$(rms "$work/$name-bare-vst3.wav")"; b="$(rms "$work/$name-bare-lv2.wav")"
  awk -v a="$a" -v b="$b" 'BEGIN { exit !(a > 0.01 && b > 0 && (20 * log(a / b) / log(10)) ^ 2 < 0.01) }' \
    || fail "$name: without data the VST3 plays at RMS $a, the LV2 at $b"
  for kind in vst3 lv2; do
    [ -s "$work/$name-bare-$kind.wav.log" ] && { fail "$name: the $kind render without data printed:"; cat "$work/$name-bare-$kind.wav.log"; }
  done
  status=0
  render "$host" "$work/$name-bare.wav" || status=$?
  [ "$status" -eq 1 ] && grep -q "Pack not found" "$work/$name-bare.wav.log" \
    || fail "$name: the in-process render without data gives status $status: $(cat "$work/$name-bare.wav.log")"
  mv "$work/$name-data-aside" "$data_dir/$product"
done

# Uninstalling removes every installed file and folder, and nothing of the user's.
mkdir -p "$RIGVALE_DOCUMENTS_DIR/$product/User Presets/Mine"
echo '{}' >"$RIGVALE_DOCUMENTS_DIR/$product/User Presets/Mine/Kept.rvup"
bash "$source_dir/scripts/install.sh" --user --uninstall >/dev/null || fail "the per-user uninstall"
bash "$source_dir/scripts/install.sh" --prefix "$prefix" --uninstall >/dev/null || fail "the uninstall of the prefix"
left="$(cd "$work" && find prefix home -type f -not -path 'home/.cache/*' -not -path 'home/.config/*' 2>/dev/null)"
[ -z "$left" ] || fail "files left after uninstalling: $left"
[ -f "$RIGVALE_DOCUMENTS_DIR/$product/User Presets/Mine/Kept.rvup" ] || fail "the uninstall removed the user's preset"

[ "$failures" -eq 0 ] && echo "PASS: installed" || exit 1
