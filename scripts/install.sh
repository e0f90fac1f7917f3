#!/usr/bin/env bash
# Installs the plug-in (VST3 and LV2), its standalone program, rigvale-host and the data they read,
# or removes them again:
#
#   bash scripts/install.sh --user               for you alone: the bundles in ~/.vst3 and ~/.lv2, the
#                                                programs in ~/.local/bin, the data in
#                                                $XDG_DATA_HOME/Korvane/Rigvale Sola (~/.local/share)
#   bash scripts/install.sh --prefix /usr/local  for everyone: <prefix>/lib/vst3, <prefix>/lib/lv2,
#                                                <prefix>/bin and <prefix>/share/Korvane/Rigvale Sola
#                                                (cmake --install; through sudo when the prefix is
#                                                not yours)
#   ... --uninstall                              removes what that installation put there; the
#                                                presets and traces you saved stay
#
# It first sets up the machine and builds what is installed, as scripts/render.sh does, in build/
# of the checkout (--build-dir DIR names another build tree; --no-build installs what is built
# there as it is). An installed plug-in or program finds its data by itself: no variable is needed.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
jobs="${RIGVALE_JOBS:-$(nproc)}"
mode=""; prefix=""; uninstall=0; build_dir="$root/build"; build=1
usage() { sed -n '2,17p' "${BASH_SOURCE[0]}" | sed 's/^# \{0,1\}//'; exit 2; }
while [ $# -gt 0 ]; do
  case "$1" in
    --user) mode=user ;;
    --prefix) [ $# -ge 2 ] || usage; mode=prefix; prefix="$2"; shift ;;
    --uninstall) uninstall=1 ;;
    --build-dir) [ $# -ge 2 ] || usage; build_dir="$2"; shift ;;
    --no-build) build=0 ;;
    *) usage ;;
  esac
  shift
done
[ -n "$mode" ] || usage
if [ "$mode" = prefix ]; then
  case "$prefix" in /*) ;; *) prefix="$(pwd)/$prefix" ;; esac
fi

product="Korvane/Rigvale Sola"
data_home="${XDG_DATA_HOME:-}"
case "$data_home" in /*) ;; *) data_home="$HOME/.local/share" ;; esac

# Where each installation puts the bundles, the programs and the data.
if [ "$mode" = user ]; then
  vst3_dir="$HOME/.vst3"; lv2_dir="$HOME/.lv2"; bin_dir="$HOME/.local/bin"; data_dir="$data_home"
else
  vst3_dir="$prefix/lib/vst3"; lv2_dir="$prefix/lib/lv2"; bin_dir="$prefix/bin"; data_dir="$prefix/share"
fi
installed=("$vst3_dir/RigvaleSola.vst3" "$lv2_dir/RigvaleSola.lv2" "$bin_dir/RigvaleSola" "$bin_dir/rigvale-host"
           "$data_dir/$product")

# Through sudo when the installation's folder cannot be written otherwise.
as_owner=()
if [ "$mode" = prefix ] && [ "$(id -u)" -ne 0 ]; then
  probe="$prefix"
  while [ ! -e "$probe" ]; do probe="$(dirname "$probe")"; done
  [ -w "$probe" ] || as_owner=(sudo)
fi

remove_installed() {
  "${as_owner[@]}" rm -rf "${installed[@]}"
  # The maker's folder goes too when nothing else of the maker's is in it.
  "${as_owner[@]}" rmdir "$data_dir/Korvane" 2>/dev/null || true
}

if [ "$uninstall" -eq 1 ]; then
  remove_installed
  echo "install: removed ${installed[*]}"
  exit 0
fi

if [ "$build" -eq 1 ]; then
  (cd "$root" && bash scripts/setup.sh)
  cmake -S "$root" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build "$build_dir" -j "$jobs" --target rigvale-host RigvaleSola_VST3 RigvaleSola_LV2 RigvaleSola_Standalone \
    rigvale_core_pack rigvale_cabinet_packages rigvale_test_tones rigvale_resource_archive
fi

# A new installation replaces the old one whole: nothing of an older version stays behind.
remove_installed
if [ "$mode" = prefix ]; then
  "${as_owner[@]}" cmake --install "$build_dir" --prefix "$prefix" >/dev/null
else
  # The same files as below a prefix, then moved where a user's hosts and shell look for them.
  stage="$(mktemp -d)"
  trap 'rm -rf "$stage"' EXIT
  cmake --install "$build_dir" --prefix "$stage" >/dev/null
  mkdir -p "$vst3_dir" "$lv2_dir" "$bin_dir" "$data_dir/Korvane"
  mv "$stage/lib/vst3/RigvaleSola.vst3" "$vst3_dir/"
  mv "$stage/lib/lv2/RigvaleSola.lv2" "$lv2_dir/"
  mv "$stage/bin/RigvaleSola" "$stage/bin/rigvale-host" "$bin_dir/"
  mv "$stage/share/$product" "$data_dir/Korvane/"
fi
echo "install: installed ${installed[*]}"
case ":$PATH:" in
  *":$bin_dir:"*) ;;
  *) echo "install: $bin_dir is not on your PATH; add it (or log in again, if your profile adds it when it exists)" ;;
esac
