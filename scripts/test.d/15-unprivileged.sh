#!/usr/bin/env bash
# The suites whose cases depend on who runs them (folder and file modes, a
# writable file in a folder that is not, unreadable files), run again as the
# user nobody when ./test.sh runs as root: as root every permission check
# passes, and the suites' own drop to nobody covers only files root made.
# As an ordinary user the ctest step has run them as such already: skipped.
# QEM_BUILD_DIR names another build folder than build/ (scripts/lib/build_dir.sh).
set -euo pipefail
cd "$(dirname "$0")/../.."
source scripts/lib/step_count.sh
source scripts/lib/build_dir.sh
build=$(qem_build_dir)

if [ "$(id -u)" -ne 0 ]; then
  qem_skip "unprivileged: already running as $(id -un)"
  qem_summary unprivileged
  exit 0
fi
if ! id nobody >/dev/null 2>&1 || ! command -v runuser >/dev/null 2>&1; then
  qem_skip "unprivileged: no user nobody or no runuser"
  qem_summary unprivileged
  exit 0
fi

# A home and temporary folder of nobody's own, removed at the end.
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
chown nobody "$scratch"

# suite FILTER: runs the GoogleTest program as nobody and adds its counts.
suite() {
  local program=$1 filter=$2 log=$scratch/log
  if [ ! -x "$program" ]; then
    qem_skip "unprivileged: $program is not built"
    return
  fi
  local status=0
  (cd "$scratch" && runuser -u nobody -- env HOME="$scratch" TMPDIR="$scratch" \
    "$program" --gtest_filter="$filter" --gtest_brief=1) >"$log" 2>&1 || status=$?
  local passed skipped failed
  passed=$(sed -n 's/^\[  PASSED  \] \([0-9]*\) tests\{0,1\}\..*/\1/p' "$log" | tail -1)
  skipped=$(sed -n 's/^\[  SKIPPED \] \([0-9]*\) tests\{0,1\}.*/\1/p' "$log" | tail -1)
  failed=$(sed -n 's/^\[  FAILED  \] \([0-9]*\) tests\{0,1\}, listed below.*/\1/p' "$log" | tail -1)
  echo "as nobody: $(basename "$program") ($filter): ${passed:-0} passed, ${failed:-0} failed, ${skipped:-0} skipped"
  qem_add_passed "${passed:-0}"
  qem_add_skipped "${skipped:-0}"
  if [ "$status" -ne 0 ]; then
    grep -E '^\[  FAILED  \] [^0-9]' "$log" >&2 || cat "$log" >&2
    qem_add_failed "${failed:-1}"
  fi
}

suite "$build/tests/platform/platform_tests" '*'
suite "$build/tests/ui/ui_logic_test" '*'
suite "$build/tests/reliability/reliability_tests" '*FolderNotWritable*:*NoReadPermission*'
suite "$build/tests/cli/cli_tests" '*'
qem_summary unprivileged
