#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (AddressSanitizer and
# UndefinedBehaviorSanitizer on the libraries too) in build-fuzz/
# (${QEM_BUILD_DIR}-fuzz, scripts/lib/build_dir.sh) and runs
# each on a copy of its seed corpus: briefly by default, for ten minutes
# each with --fuzz-long. Prints the executions per target; any finding
# fails the step and leaves its input in findings/ of that folder.
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$(pwd)
source scripts/lib/step_count.sh
source scripts/lib/build_dir.sh

seconds=${QEM_FUZZ_SECONDS:-10}
for arg in "$@"; do
  [ "$arg" = --fuzz-long ] && seconds=${QEM_FUZZ_LONG_SECONDS:-600}
done

build=$(qem_build_dir fuzz)
flags="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined"
flags+=" -fno-omit-frame-pointer -g"
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQEM_WARNINGS_AS_ERRORS=ON \
  -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_CXX_FLAGS="$flags" \
  -DQEM_BUILD_FUZZ=ON -DQEM_BUILD_TESTS=OFF -DQEM_BUILD_GUI=OFF -DQEM_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" -j "$(qem_jobs)" --target fuzz_all >/dev/null

targets=()
for source in fuzz/fuzz_*.cpp; do
  targets+=("$(basename "$source" .cpp)")
done

work=$build/run
findings=$build/findings
rm -rf "$work"
mkdir -p "$work" "$findings"
export ASAN_OPTIONS=abort_on_error=1:detect_leaks=1
export UBSAN_OPTIONS=halt_on_error=1:abort_on_error=1:print_stacktrace=1

# All targets at once, each on its own copy of its seeds.
pids=()
for name in "${targets[@]}"; do
  corpus=$work/$name
  mkdir -p "$corpus"
  seeds=fuzz/corpus/${name#fuzz_}
  [ -d "$seeds" ] && cp -r "$seeds"/. "$corpus"/
  "$build/fuzz/$name" -max_total_time="$seconds" -max_len=4096 -timeout=20 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="$findings/$name-" "$corpus" >"$work/$name.log" 2>&1 &
  pids+=($!)
done

printf '%-22s %12s %10s %8s\n' target executions exec/s corpus
for i in "${!targets[@]}"; do
  name=${targets[$i]}
  status=0
  wait "${pids[$i]}" || status=$?
  log=$work/$name.log
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  speed=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -1)
  size=$(find "$work/$name" -type f | wc -l)
  printf '%-22s %12s %10s %8s\n' "$name" "${runs:-?}" "${speed:-?}" "$size"
  if [ "$status" -eq 0 ]; then
    qem_pass
  else
    qem_fail "  $name FAILED (status $status); log: $log"
    grep -E 'check failed|ERROR|SUMMARY|runtime error' "$log" | head -5 >&2 || true
    ls "$findings" | grep "^$name-" | sed 's/^/  finding: /' >&2 || true
  fi
done
qem_summary fuzz
