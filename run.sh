#!/usr/bin/env bash
# Builds the programs and opens FILE (default: the bundled example) in the
# desktop program, converted with the "dic.txt" beside it (the example
# dictionary on first use). Without a display it converts FILE with the
# batch command and the example dictionary, printing the result.
# Usage: ./run.sh [FILE]
set -euo pipefail
input=${1:-}
if [ -n "$input" ] && [[ $input != /* ]]; then input="$PWD/$input"; fi
cd "$(dirname "$0")"
source scripts/lib/deps.sh
qem_install_packages build
[ -n "$input" ] || input=examples/sample.qem

# The test frameworks come with ./test.sh; without them configure the
# program alone.
with_tests=OFF
if dpkg-query -W -f='${Status}' libgtest-dev 2>/dev/null | grep -q 'install ok installed'; then
  with_tests=ON
fi
jobs=$(nproc 2>/dev/null || echo 2)
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQEM_WARNINGS_AS_ERRORS=ON \
  -DQEM_BUILD_TESTS=$with_tests -DQEM_BUILD_BENCH=$with_tests >/dev/null
cmake --build build -j "$jobs" --target qem2txt-cli qem2txt
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  [ -e build/bin/dic.txt ] || cp examples/dic.txt build/bin/dic.txt
  exec build/bin/qem2txt "$input"
fi
echo "run.sh: no display for the desktop program; the batch command converts instead." >&2
exec build/bin/qem2txt-cli -d examples/dic.txt -- "$input"
