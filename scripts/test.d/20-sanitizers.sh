#!/usr/bin/env bash
# Builds everything with AddressSanitizer and UndefinedBehaviorSanitizer in
# build-asan/ (${QEM_BUILD_DIR}-asan, scripts/lib/build_dir.sh) and runs the
# whole CTest suite there. Any report fails the run:
# undefined behaviour is not recovered from, and every sanitizer aborts.
# QEM_ASAN_GUI=OFF leaves the desktop program out.
set -euo pipefail
cd "$(dirname "$0")/../.."
source scripts/lib/step_count.sh
source scripts/lib/build_dir.sh

build=$(qem_build_dir asan)
flags="-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer -g"
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQEM_WARNINGS_AS_ERRORS=ON \
  -DCMAKE_CXX_FLAGS="$flags" -DQEM_BUILD_BENCH=OFF -DQEM_BUILD_GUI="${QEM_ASAN_GUI:-ON}" >/dev/null

export ASAN_OPTIONS=halt_on_error=1:abort_on_error=1:detect_leaks=1:detect_stack_use_after_return=1
export UBSAN_OPTIONS=halt_on_error=1:abort_on_error=1:print_stacktrace=1
export LSAN_OPTIONS=suppressions=$PWD/scripts/lsan-suppressions.txt:print_suppressions=0
jobs=$(qem_jobs)
cmake --build "$build" -j "$jobs" >/dev/null
log=$(mktemp)
trap 'rm -f "$log"' EXIT
status=0
ctest --test-dir "$build" --output-on-failure -j "$jobs" 2>&1 | tee "$log" || status=$?
read -r passed failed skipped < <(qem_ctest_counts "$log") || true
qem_add_passed "${passed:-0}"
qem_add_failed "${failed:-0}"
qem_add_skipped "${skipped:-0}"
[ $status -eq 0 ] || [ "${failed:-0}" -gt 0 ] || qem_fail "sanitizers: ctest failed"
qem_summary sanitizers
