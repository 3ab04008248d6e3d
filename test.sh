#!/usr/bin/env bash
# Sets up a fresh machine, builds into build/ (or $QEM_BUILD_DIR, see
# scripts/lib/build_dir.sh) and runs the test steps: first
# "ctest" (the unit and integration suites), then each scripts/test.d/NN-STEP.sh
# in name order (STEP is its name: examples, sanitizers, fuzz, gui, ...).
# Every step ends with "STEP: N passed, N failed, N skipped"; the last line
# adds them up. A skipped test or check did not run: it is never counted as
# passed.
usage() {
  cat <<'EOF'
Usage: ./test.sh [--only STEP[,STEP...]] [--list] [--fuzz-long]
  --only STEPS  run only these steps (see --list), in their usual order
  --list        print the steps' names and stop
  --fuzz-long   fuzz each target for ten minutes instead of a few seconds
EOF
}
set -euo pipefail
cd "$(dirname "$0")"
source scripts/lib/step_count.sh
source scripts/lib/build_dir.sh

steps=(ctest)
for script in scripts/test.d/[0-9]*-*.sh; do
  name=${script##*/[0-9]*-}
  steps+=("${name%.sh}")
done
script_of() { ls scripts/test.d/[0-9]*-"$1".sh; }

only=
step_args=()
while [ $# -gt 0 ]; do
  case $1 in
    --only) [ $# -ge 2 ] || { usage >&2; exit 2; }; only=$2; shift ;;
    --only=*) only=${1#--only=} ;;
    --list) printf '%s\n' "${steps[@]}"; exit 0 ;;
    --fuzz-long) step_args+=("$1") ;;
    -h|--help) usage; exit 0 ;;
    *) echo "test.sh: unknown option '$1'" >&2; usage >&2; exit 2 ;;
  esac
  shift
done

chosen=("${steps[@]}")
if [ -n "$only" ]; then
  IFS=, read -r -a wanted <<<"$only"
  for name in "${wanted[@]}"; do
    [[ " ${steps[*]} " == *" $name "* ]] || { echo "test.sh: no step '$name' (steps: ${steps[*]})" >&2; exit 2; }
  done
  chosen=()
  for name in "${steps[@]}"; do
    [[ ",$only," == *",$name,"* ]] && chosen+=("$name")
  done
fi

source scripts/lib/deps.sh
qem_install_packages test

# The steps with build folders of their own need no main build.
needs_build=0
for name in "${chosen[@]}"; do
  case $name in format|sanitizers|fuzz|win32) ;; *) needs_build=1 ;; esac
done
jobs=$(qem_jobs)
build=$(qem_build_dir)
if [ $needs_build = 1 ]; then
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DQEM_WARNINGS_AS_ERRORS=ON \
    -DQEM_BUILD_TESTS=ON -DQEM_BUILD_BENCH=ON -DQEM_BUILD_GUI=ON >/dev/null
  cmake --build "$build" -j "$jobs"
fi

log=$(mktemp)
trap 'rm -f "$log"' EXIT
total_passed=0
total_failed=0
total_skipped=0
finish() {
  echo "total: $total_passed passed, $total_failed failed, $total_skipped skipped"
  [ "$total_failed" -eq 0 ]
}

for name in "${chosen[@]}"; do
  echo "== $name"
  status=0
  if [ "$name" = ctest ]; then
    ctest --test-dir "$build" --output-on-failure -j "$jobs" 2>&1 | tee "$log" || status=$?
    read -r passed failed skipped < <(qem_ctest_counts "$log") || true
    echo "ctest: ${passed:-0} passed, ${failed:-0} failed, ${skipped:-0} skipped"
  else
    bash "$(script_of "$name")" "${step_args[@]}" 2>&1 | tee "$log" || status=$?
    read -r passed failed skipped < <(sed -n -E \
      "s/^$name: ([0-9]+) passed, ([0-9]+) failed(, ([0-9]+) skipped)?$/\1 \2 \4/p" "$log" |
      tail -1) || true
  fi
  if [ -z "${passed:-}" ]; then
    echo "test.sh: step $name printed no count" >&2
    passed=0 failed=0
    [ $status -ne 0 ] || status=1
  fi
  # A step that failed without counting a failure still counts one.
  [ $status -eq 0 ] || [ "$failed" -gt 0 ] || failed=1
  total_passed=$((total_passed + passed))
  total_failed=$((total_failed + failed))
  total_skipped=$((total_skipped + ${skipped:-0}))
  if [ $status -ne 0 ]; then
    echo "test.sh: step $name failed" >&2
    finish || exit 1
  fi
  unset passed failed skipped
done
finish
