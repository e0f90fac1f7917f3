#!/usr/bin/env bash
# The README's commands, run as a reader runs them on the built tree.
#
#   readme_commands.sh CASE ROOT HOST MAKE_WAV LV2_BUNDLE WORK_DIR
#
# main_command: the build's data root is taken away, then the README's main command
#   (bash scripts/render.sh guitar.wav rendered.wav) must build whatever the render reads and
#   render the default program: the same samples as the in-process render of the pack preset the
#   default program names. A data root without that pack must stop the host with status 1 and
#   the reason, not render the program's bare values. The data root the build had is put back.
# examples: every rigvale-host option example in the README, extracted from its text, renders on
#   its own (the LV2 forms through the LV2 bundle), and each one is heard: its render differs from
#   the default program's.
set -uo pipefail

case_name="$1"; root="$2"; host="$3"; make_wav="$4"; lv2="$5"; work="$6"
rm -rf "$work"; mkdir -p "$work"
export RIGVALE_DOCUMENTS_DIR="$work/Documents"
mkdir -p "$RIGVALE_DOCUMENTS_DIR"
unset RIGVALE_DATA_DIR
data="$root/build/data"
readme="$root/README.md"
uri="https://www.korvane.example/plugins/rigvale-sola"

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
# A short guitar phrase at -12 dBFS is enough to tell programs apart.
"$make_wav" "$work/full.wav" 48000 1 0.3 && sox "$work/full.wav" "$work/guitar.wav" gain -n -12 || { echo "cannot make the input"; exit 1; }

# The README's examples of host options: the backquoted `--set "..."`, `--set-normalised "..."`
# and `--preset "..."` forms, one a line, in the README's order.
options_in_readme() {
  grep -oE -- '--(set|set-normalised|preset) "[^"]+"' "$readme"
}

case "$case_name" in
  main_command)
    command_line="$(grep -E '^    bash scripts/render.sh ' "$readme" | head -1 | sed 's/^ *//')"
    [ "$command_line" = "bash scripts/render.sh guitar.wav rendered.wav" ] || fail "the README's main command is now '$command_line'"
    aside="$root/build/data.aside-$$"
    [ -d "$data" ] && mv "$data" "$aside"
    restore() { rm -rf "$data"; [ -d "$aside" ] && mv "$aside" "$data"; }
    trap restore EXIT
    # Run as written, from a folder of the reader's: the script path is the only thing spelled
    # out, as the checkout is elsewhere.
    read -ra words <<<"${command_line#bash }"
    (cd "$work" && bash "$root/${words[0]}" "${words[@]:1}") >"$work/render.log" 2>&1 || { fail "the main command failed"; tail -20 "$work/render.log"; }
    grep -q "not applied" "$work/render.log" && fail "the main command rendered without the default program's pack preset"
    [ -d "$data/Korvane/Rigvale Sola/Traces" ] || fail "the main command did not place the factory pack in build/data"
    RIGVALE_DATA_DIR="$data" "$host" --input "$work/guitar.wav" --output "$work/preset.wav" --preset "Rigvale Sola Core/Rhythm Crunch" \
      || fail "in-process render of the preset"
    cmp -s "$work/rendered.wav" "$work/preset.wav" || fail "the main command's render is not the default program's preset"
    # Without the pack the default program cannot be played as it is named: an error.
    mkdir -p "$work/empty-data"
    status=0
    RIGVALE_DATA_DIR="$work/empty-data" "$host" --input "$work/guitar.wav" --output "$work/bare.wav" 2>"$work/err.txt" || status=$?
    [ "$status" -eq 1 ] || fail "a missing default pack gives status $status, not 1"
    grep -qF "Pack not found" "$work/err.txt" || { fail "the reason is not given"; cat "$work/err.txt"; }
    [ -e "$work/bare.wav" ] && fail "a render without its pack left an output file"
    ;;

  examples)
    export RIGVALE_DATA_DIR="$data"
    mapfile -t examples < <(options_in_readme)
    [ "${#examples[@]}" -ge 5 ] || fail "only ${#examples[@]} option examples found in the README"
    # An LV2 plug-in carries no value texts: the README's LV2 examples are a number for a
    # continuous parameter (the "(... through an LV2 bundle ...)" sentence's example).
    lv2_example='--set "Reverb Status=1"'
    in_process=(); lv2_options=()
    for example in "${examples[@]}"; do
      [[ "$example" =~ ^(--[a-z-]+)\ \"(.*)\"$ ]] || { fail "cannot read the example $example"; continue; }
      if [ "$example" = "$lv2_example" ]; then
        lv2_options+=("${BASH_REMATCH[1]}" "${BASH_REMATCH[2]}")
      else
        in_process+=("${BASH_REMATCH[1]}" "${BASH_REMATCH[2]}")
      fi
    done
    # Each example on its own, as a reader tries it, against the default program's render. The
    # options' synopsis ("PACK/PRESET") is no example.
    "$host" --input "$work/guitar.wav" --output "$work/default.wav" 2>"$work/err.txt" || { fail "the default render"; cat "$work/err.txt"; }
    for ((i = 0; i < ${#in_process[@]}; i += 2)); do
      option="${in_process[i]}"; value="${in_process[i + 1]}"
      [ "$value" = "PACK/PRESET" ] && continue
      if ! "$host" --input "$work/guitar.wav" --output "$work/one.wav" "$option" "$value" 2>"$work/err.txt"; then
        fail "the README's example $option \"$value\""; cat "$work/err.txt"
      elif cmp -s "$work/one.wav" "$work/default.wav"; then
        fail "the README's example $option \"$value\" changes nothing in the render"
      fi
    done
    [ "${#lv2_options[@]}" -gt 0 ] || fail "the README's LV2 example is gone"
    "$host" --input "$work/guitar.wav" --output "$work/lv2-default.wav" --plugin "$lv2" --uri "$uri" 2>"$work/err.txt" \
      || { fail "the default render through the LV2 bundle"; cat "$work/err.txt"; }
    if ! "$host" --input "$work/guitar.wav" --output "$work/lv2.wav" --plugin "$lv2" --uri "$uri" "${lv2_options[@]}" 2>"$work/err.txt"; then
      fail "the README's LV2 examples: ${lv2_options[*]}"; cat "$work/err.txt"
    elif cmp -s "$work/lv2.wav" "$work/lv2-default.wav"; then
      fail "the README's LV2 examples ${lv2_options[*]} change nothing in the render"
    fi
    ;;

  *)
    echo "unknown case $case_name"; exit 2 ;;
esac

if [ "$failures" -ne 0 ]; then
  echo "$case_name: $failures failure(s)"
  exit 1
fi
echo "$case_name: ok"
