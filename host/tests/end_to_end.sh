#!/usr/bin/env bash
# End-to-end tests of the host with the test product built in: in-process and through its VST3
# and LV2 bundles.
#
#   end_to_end.sh CASE HOST MAKE_WAV VST3_BUNDLE LV2_BUNDLE WORK_DIR
set -uo pipefail

case_name="$1"; host="$2"; make_wav="$3"; vst3="$4"; lv2="$5"; work="$6"
rm -rf "$work"; mkdir -p "$work"
# The product reads and writes its folders below this Documents folder only.
export RIGVALE_DOCUMENTS_DIR="$work/Documents"
export RIGVALE_DATA_DIR="$work/Data"
export HOME="$work/home"
mkdir -p "$RIGVALE_DOCUMENTS_DIR" "$RIGVALE_DATA_DIR" "$HOME"

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

render() { # <output> [host options...]
  local out="$1"; shift
  "$host" --input "$work/in.wav" --output "$out" "$@"
}

same() { cmp -s "$1" "$2"; }

"$make_wav" "$work/in.wav" 48000 1 1.5 || { echo "cannot make the test input"; exit 1; }
"$make_wav" "$work/in-stereo.wav" 44100 2 1.0 || { echo "cannot make the test input"; exit 1; }

case "$case_name" in
  deterministic)
    render "$work/a.wav" --block-size 256 || fail "render a"
    render "$work/b.wav" --block-size 256 || fail "render b"
    same "$work/a.wav" "$work/b.wav" || fail "two renders of the same input differ"
    render "$work/c.wav" --plugin "$vst3" --block-size 256 || fail "VST3 render"
    render "$work/d.wav" --plugin "$vst3" --block-size 256 || fail "second VST3 render"
    same "$work/c.wav" "$work/d.wav" || fail "two VST3 renders differ"
    [ "$(stat -c %s "$work/a.wav")" -gt 100000 ] || fail "the render is too short"
    ;;

  formats_match)
    render "$work/in-process.wav" --block-size 128 --set "Drive=4" || fail "in-process render"
    render "$work/vst3.wav" --plugin "$vst3" --block-size 128 --set "Drive=4" || fail "VST3 render"
    render "$work/lv2.wav" --plugin "$lv2" --uri "https://www.korvane.example/plugins/rigvale-test" \
      --block-size 128 --set "Drive=4" || fail "LV2 render"
    same "$work/vst3.wav" "$work/lv2.wav" || fail "the VST3 and LV2 renders differ"
    same "$work/in-process.wav" "$work/vst3.wav" || fail "the in-process and VST3 renders differ"
    # A choice named in other letter case selects that item in every format.
    render "$work/fold.wav" --block-size 128 --set "Clip Mode=Fold" || fail "in-process render with Fold"
    render "$work/fold-lower.wav" --block-size 128 --set "Clip Mode=fold" || fail "in-process render with fold"
    render "$work/fold-vst3.wav" --plugin "$vst3" --block-size 128 --set "Clip Mode=FOLD" || fail "VST3 render with FOLD"
    render "$work/fold-lv2.wav" --plugin "$lv2" --block-size 128 --set "Clip Mode=fold" || fail "LV2 render with fold"
    same "$work/fold.wav" "$work/in-process.wav" && fail "Clip Mode=Fold changes nothing"
    for f in fold-lower fold-vst3 fold-lv2; do
      same "$work/fold.wav" "$work/$f.wav" || fail "$f differs from the render with Fold"
    done
    # A stereo file at another rate renders at that rate.
    render "$work/stereo.wav" --plugin "$lv2" || fail "LV2 stereo render"
    "$host" --input "$work/in-stereo.wav" --output "$work/stereo-vst3.wav" --plugin "$vst3" || fail "VST3 stereo render"
    "$host" --input "$work/in-stereo.wav" --output "$work/stereo-lv2.wav" --plugin "$lv2" || fail "LV2 stereo render"
    same "$work/stereo-vst3.wav" "$work/stereo-lv2.wav" || fail "stereo VST3 and LV2 renders differ"
    ;;

  state_round_trip)
    for kind in in-process vst3 lv2; do
      plugin=()
      [ "$kind" = vst3 ] && plugin=(--plugin "$vst3")
      [ "$kind" = lv2 ] && plugin=(--plugin "$lv2")
      render "$work/$kind-set.wav" "${plugin[@]}" --set "Drive=7.5" --set "Clip Mode=Fold" \
        --set-normalised "Tone=0.2" --save-state "$work/$kind.state" || fail "$kind render with settings"
      render "$work/$kind-restored.wav" "${plugin[@]}" --load-state "$work/$kind.state" || fail "$kind render from state"
      same "$work/$kind-set.wav" "$work/$kind-restored.wav" || fail "$kind: the restored state renders differently"
      tail -c 2 "$work/$kind.state" | od -An -c | grep -q '}  \\0' || fail "$kind: the state file does not end with } and NUL"
    done
    # The state is the plug-in's own: one saved in-process restores through the bundles.
    render "$work/vst3-from-in-process.wav" --plugin "$vst3" --load-state "$work/in-process.state" || fail "VST3 from state"
    render "$work/lv2-from-in-process.wav" --plugin "$lv2" --load-state "$work/in-process.state" || fail "LV2 from state"
    same "$work/in-process-set.wav" "$work/vst3-from-in-process.wav" || fail "the in-process state renders differently in VST3"
    same "$work/in-process-set.wav" "$work/lv2-from-in-process.wav" || fail "the in-process state renders differently in LV2"
    ;;

  parameter_change)
    for kind in in-process vst3 lv2; do
      plugin=()
      [ "$kind" = vst3 ] && plugin=(--plugin "$vst3")
      [ "$kind" = lv2 ] && plugin=(--plugin "$lv2")
      render "$work/$kind-default.wav" "${plugin[@]}" || fail "$kind default render"
      render "$work/$kind-drive.wav" "${plugin[@]}" --set "Drive=9" || fail "$kind render with drive"
      # An LV2 plug-in carries no value texts: its parameters take numbers in their own units.
      off="Effect Status=Off"
      [ "$kind" = lv2 ] && off="Effect Status=0"
      render "$work/$kind-off.wav" "${plugin[@]}" --set "$off" --set "Output Level=-6" || fail "$kind render with the effect off"
      same "$work/$kind-default.wav" "$work/$kind-drive.wav" && fail "$kind: Drive does not change the output"
      same "$work/$kind-default.wav" "$work/$kind-off.wav" && fail "$kind: Effect Status does not change the output"
    done
    same "$work/in-process-drive.wav" "$work/vst3-drive.wav" || fail "in-process and VST3 differ with a parameter set"
    ;;

  legacy_banks)
    # Legacy bank files are converted into user presets at the first start, and their folder is
    # moved aside only when every file was written.
    product="$RIGVALE_DOCUMENTS_DIR/Korvane/Rigvale Test Product"
    mkdir -p "$product/Banks"
    printf '%s' '{ "Name" : " .My:Bank ", "Application" : { "Name" : "Rigvale Test Product", "Vendor" : "Korvane", "Version" : "2.0.1" }, "Attributes" : { "Read Only" : false, "Version" : 20001 }, "Programs" : [ { "Name" : "Lead", "Parameters" : [ { "Drive" : 0.9 } ] }, { "Name" : "Default", "Parameters" : [ ] } ], "Default Program" : 0 }' > "$product/Banks/old.bank"
    # A failed write keeps the legacy folder where it is.
    printf 'x' > "$product/User Presets"
    render "$work/failed.wav" > "$work/failed.txt" 2>&1 || fail "a failed conversion stopped the render"
    grep -q "Error creating program file" "$work/failed.txt" || fail "the failed conversion was not reported"
    [ -f "$product/Banks/old.bank" ] || fail "the legacy folder was moved after a failed conversion"
    rm "$product/User Presets"
    render "$work/converted.wav" > "$work/converted.txt" 2>&1 || fail "render with a conversion"
    [ -f "$product/User Presets/MyBank/Lead.rvup" ] || fail "Lead was not converted"
    [ -f "$product/User Presets/MyBank/User Preset 1.rvup" ] || fail "Default was not converted to User Preset 1"
    [ -f "$product/Banks (Legacy)/old.bank" ] || fail "the legacy folder was not moved aside"
    [ -e "$product/Banks" ] && fail "the legacy folder is still there"
    grep -q "Created program file: $product/User Presets/MyBank/Lead.rvup" "$work/converted.txt" || fail "no console line for Lead"
    # The next start converts nothing.
    render "$work/again.wav" > "$work/again.txt" 2>&1 || fail "render after the conversion"
    grep -q "Created program file" "$work/again.txt" && fail "the conversion ran twice"
    ;;

  errors)
    # One row per fault class: the exit status, a part of the message, and the command line. No
    # row may change the input or an existing file.
    printf 'keep' > "$work/keep.wav"
    printf 'not audio at all' > "$work/text.wav"
    sox -q "$work/in.wav" "$work/in.flac" 2>/dev/null || cp "$work/text.wav" "$work/in.flac"
    "$make_wav" "$work/three.wav" 48000 3 0.1 || fail "cannot make the three-channel input"
    head -c 20000 "$work/in.wav" > "$work/cut.wav"
    ln -sf in.wav "$work/link.wav"
    mkfifo "$work/fifo.wav"
    mkdir -p "$work/folder"
    printf '{ "Name" : "x" }' > "$work/unframed.state"
    printf '{ "foo" : 1 }\0' > "$work/noprogram.state"
    printf '{ "Model" : "Other", "Name" : "x", "Parameters" : [ ] }\0' > "$work/other.state"
    { printf '{ "a" : '; head -c 200000 /dev/zero | tr '\0' '['; printf '}\0'; } > "$work/deep.state"
    # The input at rates no host runs at (some once hung the render), written into the rate
    # field of its header (bytes 24 to 27, little-endian).
    for r in 0 1 10 100 2000000 4294967295; do
      cp "$work/in.wav" "$work/rate$r.wav"
      printf "$(printf '\\x%02x\\x%02x\\x%02x\\x%02x' $((r & 255)) $((r >> 8 & 255)) $((r >> 16 & 255)) $((r >> 24 & 255)))" \
        | dd of="$work/rate$r.wav" bs=1 seek=24 conv=notrunc status=none
    done
    before="$(md5sum "$work/in.wav" | cut -d' ' -f1)"

    rows=(
      "2|--input is missing|--output $work/x.wav"
      "2|unknown option|--input $work/in.wav --output $work/x.wav --bogus"
      "1|does not exist|--input $work/missing.wav --output $work/x.wav"
      "1|is not a WAV or AIFF file|--input $work/text.wav --output $work/x.wav"
      "1|FLAC|--input $work/in.flac --output $work/x.wav"
      "1|is damaged|--input $work/cut.wav --output $work/x.wav"
      "1|has 3 channels|--input $work/three.wav --output $work/x.wav"
      "1|is at 1 Hz; the plug-in runs at 8000 to 384000 Hz|--input $work/rate1.wav --output $work/x.wav"
      "1|is at 10 Hz|--input $work/rate10.wav --output $work/x.wav"
      "1|is at 100 Hz|--input $work/rate100.wav --output $work/x.wav --plugin $vst3"
      "1|is at 2000000 Hz|--input $work/rate2000000.wav --output $work/x.wav --plugin $lv2"
      "1|is at 4294967295 Hz|--input $work/rate4294967295.wav --output $work/x.wav"
      "1|declares no usable sample rate|--input $work/rate0.wav --output $work/x.wav"
      "1|is the input file|--input $work/in.wav --output $work/in.wav"
      "1|is the input file|--input $work/in.wav --output $work/./folder/../in.wav"
      "1|is the input file|--input $work/in.wav --output $work/link.wav"
      "1|is the input file|--input $work/in.wav --output $work/keep.wav --save-state $work/in.wav"
      "1|are the same file|--input $work/in.wav --output $work/keep.wav --save-state $work/keep.wav"
      "1|is a folder|--input $work/in.wav --output $work/folder"
      "1|not a regular file|--input $work/in.wav --output /dev/null"
      "1|not a regular file|--input $work/in.wav --output $work/fifo.wav"
      "1|its folder does not exist|--input $work/in.wav --output $work/no/such/folder/x.wav"
      "1|no parameter named 'Gain Knob'|--input $work/in.wav --output $work/keep.wav --set Gain\ Knob=3"
      "1|is not a value of 'Effect Status'|--input $work/in.wav --output $work/keep.wav --set Effect\ Status=banana"
      "1|is not a value of 'Drive'|--input $work/in.wav --output $work/keep.wav --set Drive=banana"
      "1|is not a value of 'Clip Mode'|--input $work/in.wav --output $work/keep.wav --set Clip\ Mode=Crunch"
      "1|is not a value of 'Effect Status'|--input $work/in.wav --output $work/keep.wav --plugin $vst3 --set Effect\ Status=banana"
      "1|is not a value of 'Effect Status'|--input $work/in.wav --output $work/keep.wav --plugin $lv2 --set Effect\ Status=On"
      "1|must be a number from 0 to 1|--input $work/in.wav --output $work/keep.wav --set-normalised Drive=1.5"
      "1|does not exist|--input $work/in.wav --output $work/keep.wav --load-state $work/missing.state"
      "1|is not a saved plug-in state|--input $work/in.wav --output $work/keep.wav --load-state $work/unframed.state"
      "1|holds no program|--input $work/in.wav --output $work/keep.wav --load-state $work/noprogram.state"
      "1|is a state of 'Other'|--input $work/in.wav --output $work/keep.wav --load-state $work/other.state"
      "1|is a state of 'Other'|--input $work/in.wav --output $work/keep.wav --plugin $vst3 --load-state $work/other.state"
      "1|is not a saved plug-in state|--input $work/in.wav --output $work/keep.wav --load-state $work/deep.state"
      "1|does not exist|--input $work/in.wav --output $work/keep.wav --plugin $work/none.vst3"
      "1|neither a VST3 bundle|--input $work/in.wav --output $work/keep.wav --plugin $work/in.wav"
      "1|no plug-in with the URI|--input $work/in.wav --output $work/keep.wav --plugin $lv2 --uri https://example.invalid/other"
    )
    for row in "${rows[@]}"; do
      IFS='|' read -r expected_status expected args <<< "$row"
      eval "set -- $args"
      status=0
      "$host" "$@" >"$work/out.txt" 2>"$work/err.txt" || status=$?
      [ "$status" -eq "$expected_status" ] || fail "status $status, not $expected_status, for: $args"
      grep -qF -- "$expected" "$work/err.txt" || { fail "message '$expected' missing for: $args"; cat "$work/err.txt"; }
    done
    [ "$(md5sum "$work/in.wav" | cut -d' ' -f1)" = "$before" ] || fail "a refused run changed the input file"
    [ "$(cat "$work/keep.wav")" = "keep" ] || fail "a refused run replaced an existing file"
    [ -L "$work/link.wav" ] || fail "a refused run replaced the link to the input"
    [ -e "$work/x.wav" ] && fail "a failed run left an output file"
    ls "$work" | grep -q temp && fail "a failed run left a temporary file"
    ;;

  *)
    echo "unknown case $case_name"; exit 2 ;;
esac

if [ "$failures" -ne 0 ]; then
  echo "$case_name: $failures failure(s)"
  exit 1
fi
echo "$case_name: ok"
