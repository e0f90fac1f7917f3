#!/usr/bin/env bash
# Sets up the machine, builds everything and runs every test:
#   1. the normal build (g++, Release) and all its tests;
#   2. the sanitizer build (clang, AddressSanitizer + UndefinedBehaviorSanitizer) of the JUCE-free
#      libraries, their tests, and a short run of every libFuzzer target;
#   3. the ThreadSanitizer build of the JUCE-free libraries and their concurrency tests.
# First it checks that every C++ source matches the house style (.clang-format).
# Exit status is non-zero on any failure; the last line is the CTest summary of the normal build.
set -uo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
jobs="${RIGVALE_JOBS:-$(nproc)}"
fuzz_seconds="${RIGVALE_FUZZ_SECONDS:-10}"
status=0
summary=""

bash scripts/setup.sh || exit 1

step() { echo; echo "=== $* ==="; }

run_ctest() { # <build dir> [ctest args...]: prints failures and the summary line, returns ctest's status
  local dir="$1"; shift
  local log; log="$(mktemp)"
  (cd "$dir" && ctest -j "$jobs" --output-on-failure "$@") >"$log" 2>&1
  local rc=$?
  grep -E '\*\*\*(Failed|Exception|Timeout)|Not Run' "$log" || true
  if [ $rc -ne 0 ]; then
    # What each failed test printed in this run (a test that fails only beside the others may
    # pass alone), then the failed tests run again alone.
    echo "--- output of the failed tests in the run ($dir) ---"
    awk '/\*\*\*(Failed|Exception|Timeout)/ { show = 1; lines = 0 }
         /^ *Start +[0-9]+:|^ *[0-9]+\/[0-9]+ Test +#/ && !/\*\*\*(Failed|Exception|Timeout)/ { show = 0 }
         show && lines++ < 200' "$log"
    echo "--- the failed tests again, alone ($dir) ---"
    (cd "$dir" && ctest --rerun-failed --output-on-failure "$@") 2>&1 | tail -300
  fi
  local line; line="$(grep -E 'tests passed|No tests were found' "$log" | tail -1)"
  rm -f "$log"
  echo "$line"
  return $rc
}

step "house style (clang-format)"
# Every tracked C++ source must match .clang-format; generated sources (under a generated/ folder)
# are left as their generator writes them.
if git ls-files '*.cpp' '*.h' | grep -v '/generated/' | xargs -r clang-format --dry-run -Werror 2>format.log; then
  echo "style: ok"
else
  status=1; echo "style: sources differ from .clang-format:"; grep -E '^[^ ]+:[0-9]+:[0-9]+: error' format.log | cut -d: -f1 | sort -u | head -50
fi
rm -f format.log

step "normal build"
if cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null && cmake --build build -j "$jobs"; then
  step "tests (normal build)"
  main_log="$(mktemp)"
  run_ctest build | tee "$main_log" || status=1
  summary="$(tail -1 "$main_log")"
  rm -f "$main_log"
else
  status=1; summary="normal build failed"
fi

step "sanitizer build (address, undefined)"
if CC=clang CXX=clang++ cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DRIGVALE_WITH_JUCE=OFF -DRIGVALE_BUILD_BENCH=OFF -DRIGVALE_BUILD_FUZZ=ON \
      -DRIGVALE_SANITIZE=address,undefined >/dev/null \
   && cmake --build build-asan -j "$jobs"; then
  step "tests (sanitizer build)"
  ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 run_ctest build-asan || { status=1; echo "sanitizer tests failed"; }
  step "fuzzing (${fuzz_seconds} s per target)"
  for f in build-asan/fuzz/fuzz_*; do
    [ -x "$f" ] || continue
    name="$(basename "$f")"; name="${name#fuzz_}"
    corpus="$(mktemp -d)"
    [ -d "fuzz/corpus/$name" ] && cp -r "fuzz/corpus/$name/." "$corpus/"
    # The resource archive's fuzzer also starts from the archive the normal build drew (its
    # committed seed is a small archive of a few of the same entries, made by tools/artwork).
    archive="build/data/Korvane/Rigvale Sola/Resources/Rigvale.rsc"
    [ "$name" = resource_archive ] && [ -f "$archive" ] && cp "$archive" "$corpus/"
    # Seeds generated at build time (from the build's own test tones).
    [ -d "build-asan/fuzz/corpus/$name" ] && cp -r "build-asan/fuzz/corpus/$name/." "$corpus/"
    # A target's dictionary (fuzz/<name>.dict) gives the mutations tokens that matter to it.
    dictionary=()
    [ -f "fuzz/$name.dict" ] && dictionary=(-dict="fuzz/$name.dict")
    if "$f" -max_total_time="$fuzz_seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=0 "${dictionary[@]}" "$corpus" >"$corpus.log" 2>&1; then
      echo "fuzz $name: ok ($(grep -c . "$corpus.log") log lines)"
    else
      echo "fuzz $name: FAILED"; tail -40 "$corpus.log"; status=1
    fi
    rm -rf "$corpus" "$corpus.log"
  done
else
  status=1; echo "sanitizer build failed"
fi

step "thread-sanitizer build"
if CC=clang CXX=clang++ cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DRIGVALE_WITH_JUCE=OFF -DRIGVALE_BUILD_BENCH=OFF -DRIGVALE_SANITIZE=thread >/dev/null \
   && cmake --build build-tsan -j "$jobs"; then
  step "concurrency tests (thread sanitizer)"
  TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" run_ctest build-tsan -R 'Concurrency' || { status=1; echo "thread-sanitizer tests failed"; }
else
  status=1; echo "thread-sanitizer build failed"
fi

echo
[ $status -eq 0 ] && echo "all steps passed" || echo "SOME STEPS FAILED"
echo "$summary"
exit $status
