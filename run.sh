#!/usr/bin/env bash
# Builds the programs, puts them into a folder of their own outside the
# build tree ($XDG_DATA_HOME/qem2txt, by default ~/.local/share/qem2txt) and
# opens FILE (default: the bundled example) in the desktop program there. The
# program reads and writes the "dic.txt" beside it, so the dictionary you edit
# outlives `rm -rf build`; the example dictionary is copied there only when
# there is none. Without a display the batch command converts FILE with that
# dictionary instead, printing the result.
# Everything but the conversion goes to standard error: `./run.sh FILE > out`
# holds the conversion alone.
# Usage: ./run.sh [FILE]
set -euo pipefail
input=${1:-}
if [ -n "$input" ] && [[ $input != /* ]]; then input="$PWD/$input"; fi
cd "$(dirname "$0")"
source scripts/lib/deps.sh
qem_install_packages build >&2
[ -n "$input" ] || input=$PWD/examples/sample.qem

# The test frameworks come with ./test.sh; without them configure the
# program alone.
with_tests=OFF
if dpkg-query -W -f='${Status}' libgtest-dev 2>/dev/null | grep -q 'install ok installed'; then
  with_tests=ON
fi
jobs=$(nproc 2>/dev/null || echo 2)
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DQEM_WARNINGS_AS_ERRORS=ON \
  -DQEM_BUILD_TESTS=$with_tests -DQEM_BUILD_BENCH=$with_tests >&2
cmake --build build -j "$jobs" --target qem2txt-cli qem2txt >&2

home=${XDG_DATA_HOME:-$HOME/.local/share}/qem2txt
mkdir -p "$home"
install -m 755 build/bin/qem2txt build/bin/qem2txt-cli "$home/"
if [ ! -e "$home/dic.txt" ]; then
  cp examples/dic.txt "$home/dic.txt"
  echo "run.sh: the example dictionary copied to $home/dic.txt" >&2
fi
echo "run.sh: the programs run from $home; your dictionary is $home/dic.txt" >&2

if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  exec "$home/qem2txt" "$input"
fi
echo "run.sh: no display for the desktop program; the batch command converts instead." >&2
exec "$home/qem2txt-cli" -d "$home/dic.txt" -- "$input"
