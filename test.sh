#!/usr/bin/env bash
# Sets up a fresh machine and runs every test: the unit and integration
# suites under CTest, then the extra steps in scripts/test.d/ (in name order).
# Options are passed on to those steps (for example --fuzz-long).
set -euo pipefail
cd "$(dirname "$0")"
source scripts/lib/deps.sh
qem_install_packages test

jobs=$(nproc 2>/dev/null || echo 2)
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQEM_BUILD_TESTS=ON -DQEM_BUILD_BENCH=ON \
  -DQEM_BUILD_GUI=ON >/dev/null
cmake --build build -j "$jobs"
ctest --test-dir build --output-on-failure -j "$jobs"

for step in scripts/test.d/*.sh; do
  [ -f "$step" ] || continue
  echo "== $(basename "$step")"
  bash "$step" "$@"
done
echo "All tests passed."
