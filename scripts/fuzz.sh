#!/usr/bin/env bash
# Builds the libFuzzer targets of fuzz/ with clang (ASan, UBSan) and runs each for a bounded
# time: scripts/fuzz.sh [seconds per target, default 60] [target...]
# Each run starts from the target's seeds in fuzz/corpus/<target> and grows a working corpus in
# build/fuzz/corpus/<target>; an input that crashes is copied to fuzz/crashes/<target>/, where
# the replay test (tst_fuzz_replay) of the normal build runs it from then on.
# FUZZ_JOBS=N runs N targets at once (default 1).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
seconds=${1:-60}
shift || true
jobs=${FUZZ_JOBS:-1}

./scripts/install-deps.sh --fuzz
build=build/fuzz
CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZORVEL_FUZZ=ON \
  ${CMAKE_CXX_COMPILER_LAUNCHER:+-DCMAKE_CXX_COMPILER_LAUNCHER=$CMAKE_CXX_COMPILER_LAUNCHER} >/dev/null
cmake --build "$build" --target fuzzers -j"${FUZZ_BUILD_JOBS:-8}"

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for dir in fuzz/corpus/*/; do targets+=("$(basename "$dir")"); done
fi

# The file targets write their store's file for every input; QSaveFile syncs each commit to
# the disk, which a memory-backed folder makes cheap.
scratch_root=/tmp
[ -d /dev/shm ] && [ -w /dev/shm ] && scratch_root=/dev/shm

run_one() {
  local name=$1
  local work="$root/$build/corpus/$name" crashes="$root/fuzz/crashes/$name" log="$root/$build/$name.log"
  rm -rf "$root/$build/artifacts/$name"
  mkdir -p "$work" "$crashes" "$root/$build/artifacts/$name"
  TMPDIR="$scratch_root" ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    QT_QPA_PLATFORM=offscreen LANG=C.UTF-8 \
    "$root/$build/fuzz/fuzz_$name" -max_total_time="$seconds" -max_len=65536 -timeout=20 -rss_limit_mb=4096 -print_final_stats=1 \
    -artifact_prefix="$root/$build/artifacts/$name/" "$work" "$root/fuzz/corpus/$name" >"$log" 2>&1 || true
  local found=0
  for f in "$root/$build/artifacts/$name"/*; do
    [ -e "$f" ] || continue
    cp "$f" "$crashes/$(basename "$f")"
    found=$((found + 1))
  done
  local execs
  execs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' || true)
  [ -n "$execs" ] || execs=$(grep -o '^#[0-9]*' "$log" | tail -1 | tr -d '#')
  printf '%-20s %12s executions  %d crash input(s)\n' "$name" "${execs:-?}" "$found"
}

echo "Fuzzing ${#targets[@]} target(s), ${seconds} s each, ${jobs} at a time"
running=0
for name in "${targets[@]}"; do
  run_one "$name" &
  running=$((running + 1))
  if [ "$running" -ge "$jobs" ]; then
    wait -n
    running=$((running - 1))
  fi
done
wait
echo "Logs in $build/<target>.log; crash inputs in fuzz/crashes/<target>/"
