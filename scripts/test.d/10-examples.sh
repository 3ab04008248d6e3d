#!/usr/bin/env bash
# The bundled example converts to exactly its expected result.
# QEM_BUILD_DIR names another build folder than build/ (scripts/lib/build_dir.sh).
set -euo pipefail
cd "$(dirname "$0")/../.."
source scripts/lib/step_count.sh
source scripts/lib/build_dir.sh
actual=$(mktemp)
trap 'rm -f "$actual"' EXIT
"$(qem_build_dir)"/bin/qem2txt-cli -c 1252 -d examples/dic.txt -o "$actual" examples/sample.qem
if cmp -s "$actual" examples/sample.txt; then
  qem_pass "examples: sample.qem converts to sample.txt"
else
  qem_fail "examples: sample.qem does NOT convert to sample.txt:"
  cmp "$actual" examples/sample.txt >&2 || true
fi
qem_summary examples
