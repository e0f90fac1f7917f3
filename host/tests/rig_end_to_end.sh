#!/usr/bin/env bash
# End-to-end tests of rigvale-host with the rig: the default program's render, and the same output
# in-process and through the rig's VST3 and LV2 bundles.
#
#   rig_end_to_end.sh CASE HOST MAKE_WAV VST3_BUNDLE LV2_BUNDLE WORK_DIR DATA_ROOT MAKE_TRACE MODEL
#
# DATA_ROOT is the build tree's data root: its factory pack is installed in the test's own data
# root, so that the default program finds its pack preset as in an installed product. MAKE_TRACE
# writes a saved user trace of the neural model file MODEL.
set -uo pipefail

case_name="$1"; host="$2"; make_wav="$3"; vst3="$4"; lv2="$5"; work="$6"; data_root="$7"; make_trace="$8"; model="$9"
rm -rf "$work"; mkdir -p "$work"
export RIGVALE_DOCUMENTS_DIR="$work/Documents"
export RIGVALE_DATA_DIR="$work/Data"
export HOME="$work/home"
mkdir -p "$RIGVALE_DOCUMENTS_DIR" "$RIGVALE_DATA_DIR/Korvane/Rigvale Sola" "$HOME"
cp -r "$data_root/Korvane/Rigvale Sola/Traces" "$RIGVALE_DATA_DIR/Korvane/Rigvale Sola/" || { echo "cannot install the factory pack"; exit 1; }
uri="https://www.korvane.example/plugins/rigvale-sola"

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
render() { # <output> [host options...]
  local out="$1"; shift
  "$host" --input "$work/in.wav" --output "$out" "$@"
}
same() { cmp -s "$1" "$2"; }
peak() { sox "$1" -n stat 2>&1 | awk '/Maximum amplitude/ { print $3 }'; }
rms() { sox "$1" -n stat 2>&1 | awk '/RMS +amplitude/ { print $3 }'; }
below() { awk -v a="$1" -v b="$2" 'BEGIN { exit !(a < b) }'; }

# A guitar's direct signal peaks well below full scale: the test signal at -12 dBFS.
"$make_wav" "$work/full.wav" 48000 1 1.5 || { echo "cannot make the test input"; exit 1; }
sox "$work/full.wav" "$work/in.wav" gain -n -12 || { echo "cannot scale the test input"; exit 1; }

case "$case_name" in
  render)
    # The default program: an amplified sound, not silence and not clipped, and not the input
    # unchanged.
    render "$work/default.wav" || fail "default render"
    p="$(peak "$work/default.wav")"
    [ -n "$p" ] || fail "the render cannot be read"
    below 0.01 "$p" || fail "the render is silent (peak $p)"
    below "$p" 0.999 || fail "the render clips (peak $p)"
    below "$(rms "$work/in.wav")" "$(rms "$work/default.wav")" || fail "the render is not louder than the guitar"
    sox "$work/in.wav" -b 32 -e floating-point -c 2 "$work/in-stereo-float.wav"
    same "$work/default.wav" "$work/in-stereo-float.wav" && fail "the render is the input"
    # The output level and an effect are heard.
    render "$work/quiet.wav" --set "Output Level=-24" || fail "render at -24 dB"
    below "$(peak "$work/quiet.wav")" "$p" || fail "Output Level=-24 is not quieter"
    render "$work/reverb.wav" --set-normalised "Reverb Status=1" || fail "render with the reverb"
    same "$work/default.wav" "$work/reverb.wav" && fail "Reverb Status changes nothing"
    ;;

  formats_match)
    render "$work/in-process.wav" --block-size 128 --set "Output Level=-3" --set-normalised "Delay Status=1" || fail "in-process render"
    render "$work/vst3.wav" --plugin "$vst3" --block-size 128 --set "Output Level=-3" --set-normalised "Delay Status=1" || fail "VST3 render"
    render "$work/lv2.wav" --plugin "$lv2" --uri "$uri" --block-size 128 --set "Output Level=-3" --set-normalised "Delay Status=1" \
      || fail "LV2 render"
    same "$work/in-process.wav" "$work/vst3.wav" || fail "the in-process and VST3 renders differ"
    same "$work/vst3.wav" "$work/lv2.wav" || fail "the VST3 and LV2 renders differ"
    ;;

  state_round_trip)
    for kind in in-process vst3 lv2; do
      plugin=()
      [ "$kind" = vst3 ] && plugin=(--plugin "$vst3")
      [ "$kind" = lv2 ] && plugin=(--plugin "$lv2")
      render "$work/$kind-set.wav" "${plugin[@]}" --set "Output Level=-6" --set-normalised "Reverb Status=1" \
        --save-state "$work/$kind.state" || fail "$kind render with settings"
      render "$work/$kind-restored.wav" "${plugin[@]}" --load-state "$work/$kind.state" || fail "$kind render from state"
      same "$work/$kind-set.wav" "$work/$kind-restored.wav" || fail "$kind: the restored state renders differently"
    done
    render "$work/vst3-from-in-process.wav" --plugin "$vst3" --load-state "$work/in-process.state" || fail "VST3 from state"
    same "$work/in-process-set.wav" "$work/vst3-from-in-process.wav" || fail "the in-process state renders differently in VST3"
    # A pack preset's state sets many knobs away from their defaults: restored in any format it
    # sounds as the preset from its first sample, with no glide from the defaults.
    render "$work/preset.wav" --preset "Rigvale Sola Core/Chug Machine" --save-state "$work/preset.state" || fail "render of a preset"
    for kind in in-process vst3 lv2; do
      plugin=()
      [ "$kind" = vst3 ] && plugin=(--plugin "$vst3")
      [ "$kind" = lv2 ] && plugin=(--plugin "$lv2" --uri "$uri")
      render "$work/$kind-preset.wav" "${plugin[@]}" --load-state "$work/preset.state" || fail "$kind render from the preset's state"
      same "$work/preset.wav" "$work/$kind-preset.wav" || fail "$kind: the preset's state renders differently from the preset"
    done
    ;;

  foreign_states)
    # The rig writes its programs with a null "Model": a state of another product is told from
    # its model name or, with a null one too, from parameters none of which the rig has.
    printf '{ "Model" : "Other", "Name" : "x", "Parameters" : [ { "Output Level" : 0.5 } ] }\0' > "$work/other.state"
    printf '{ "Model" : null, "Name" : "x", "Parameters" : [ { "Drive" : 0.5 }, { "Tone" : 0.2 } ] }\0' > "$work/foreign.state"
    for row in "other|is a state of 'Other'" "foreign|holds none of this plug-in's parameters"; do
      file="${row%%|*}"; expected="${row#*|}"
      for plugin in "" "--plugin $vst3"; do
        status=0
        # shellcheck disable=SC2086
        render "$work/x.wav" $plugin --load-state "$work/$file.state" 2>"$work/err.txt" || status=$?
        [ "$status" -eq 1 ] || fail "$file.state ${plugin:+through the VST3 }gives status $status, not 1"
        grep -qF -- "$expected" "$work/err.txt" || { fail "message '$expected' missing for $file.state"; cat "$work/err.txt"; }
      done
    done
    [ -e "$work/x.wav" ] && fail "a refused state left an output file"
    ;;

  state_kept)
    # A state loaded and saved again is the same state: the program keeps its name, no copy of
    # it is made, and the section locks it carries stay as they were, in every format. The
    # render itself does not matter here: a short one.
    "$make_wav" "$work/in.wav" 48000 1 0.1 || { echo "cannot make the short input"; exit 1; }
    render "$work/first.wav" --save-state "$work/first.state" || fail "first render"
    sed 's/"SectionLockEq" : false/"SectionLockEq" : true/' "$work/first.state" > "$work/locked.state"
    grep -qa '"SectionLockEq" : true' "$work/locked.state" || fail "the state carries no section lock to set"
    for kind in in-process vst3 lv2; do
      plugin=()
      [ "$kind" = vst3 ] && plugin=(--plugin "$vst3")
      [ "$kind" = lv2 ] && plugin=(--plugin "$lv2" --uri "$uri")
      render "$work/$kind.wav" "${plugin[@]}" --load-state "$work/locked.state" --save-state "$work/$kind.state" || fail "$kind render"
      cmp -s "$work/locked.state" "$work/$kind.state" || fail "$kind: the state saved differs from the state loaded"
    done
    ;;

  user_trace)
    # A saved user trace, loaded by its folder and name, plays in the neural amplifier; the state
    # saved then holds the trace and renders through it again, also once the user's file is gone.
    # Half a second of the guitar is enough to hear the trace.
    "$make_wav" "$work/full.wav" 48000 1 0.5 && sox "$work/full.wav" "$work/in.wav" gain -n -12 || { echo "cannot make the short input"; exit 1; }
    traces="$RIGVALE_DOCUMENTS_DIR/Korvane/Rigvale Sola/User Traces"
    mkdir -p "$traces/My Amps"
    "$make_trace" "$traces/My Amps/Crunch Head.kvntrc" "$model" "Amp + Cab" || { echo "cannot write the trace"; exit 1; }
    render "$work/default.wav" || fail "default render"
    render "$work/trace.wav" --trace "My Amps/Crunch Head" --save-state "$work/trace.state" || fail "render through the trace"
    p="$(peak "$work/trace.wav")"
    [ -n "$p" ] || fail "the render cannot be read"
    below 0.01 "$p" || fail "the trace renders silence (peak $p)"
    same "$work/default.wav" "$work/trace.wav" && fail "the trace changes nothing"
    # A pack preset loaded first is left for the trace, as when the user picks a trace over it.
    render "$work/preset-trace.wav" --preset "Rigvale Sola Core/Rhythm Crunch" --trace "My Amps/Crunch Head" || fail "preset then trace"
    same "$work/trace.wav" "$work/preset-trace.wav" || fail "the trace over a pack preset renders differently"
    render "$work/restored.wav" --load-state "$work/trace.state" || fail "render from the state"
    same "$work/trace.wav" "$work/restored.wav" || fail "the state renders differently from the trace"
    mv "$traces/My Amps/Crunch Head.kvntrc" "$work/moved.kvntrc"
    render "$work/restored-alone.wav" --load-state "$work/trace.state" || fail "render from the state without the trace file"
    same "$work/trace.wav" "$work/restored-alone.wav" || fail "the state needs the user's trace file"
    mv "$work/moved.kvntrc" "$traces/My Amps/Crunch Head.kvntrc"
    # A trace that is not there stops the host with the reason, before any output is written.
    for row in "My Amps/Clean Head|holds no trace 'Clean Head'" "Nowhere/Crunch Head|no folder 'Nowhere'"; do
      name="${row%%|*}"; expected="${row#*|}"
      status=0
      render "$work/x.wav" --trace "$name" 2>"$work/err.txt" || status=$?
      [ "$status" -eq 1 ] || fail "--trace '$name' gives status $status, not 1"
      grep -qF -- "$expected" "$work/err.txt" || { fail "message '$expected' missing for '$name'"; cat "$work/err.txt"; }
    done
    [ -e "$work/x.wav" ] && fail "a missing trace left an output file"
    ;;

  *)
    echo "unknown case $case_name"; exit 2 ;;
esac

if [ "$failures" -ne 0 ]; then
  echo "$case_name: $failures failure(s)"
  exit 1
fi
echo "$case_name: ok"
