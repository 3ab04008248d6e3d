#!/usr/bin/env bash
# Every C++ file in the repository is as clang-format lays it out with the
# repository's .clang-format. Fix one with: clang-format -i FILE
set -euo pipefail
cd "$(dirname "$0")/../.."
source scripts/lib/step_count.sh

mapfile -t files < <(git ls-files '*.cpp' '*.h')
mapfile -t unformatted < <(clang-format --dry-run "${files[@]}" 2>&1 |
  sed -n 's/^\([^:]*\):[0-9]*:[0-9]*: warning: code should be clang-formatted.*/\1/p' | sort -u)
for file in "${unformatted[@]}"; do
  qem_fail "format: $file is not clang-format clean"
done
qem_add_passed $((${#files[@]} - ${#unformatted[@]}))
qem_summary format
