#!/usr/bin/env bash
# The bundled example converts to exactly its expected result.
# QEM_BUILD_DIR names another build folder than build/.
set -euo pipefail
cd "$(dirname "$0")/../.."
actual=$(mktemp)
trap 'rm -f "$actual"' EXIT
"${QEM_BUILD_DIR:-build}"/bin/qem2txt-cli -c 1252 -d examples/dic.txt -o "$actual" examples/sample.qem
if cmp -s "$actual" examples/sample.txt; then
  echo "examples: sample.qem converts to sample.txt"
else
  echo "examples: sample.qem does NOT convert to sample.txt:" >&2
  cmp "$actual" examples/sample.txt >&2 || true
  exit 1
fi
