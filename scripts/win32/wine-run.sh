#!/usr/bin/env bash
# Runs a Windows console program under Wine, for CTest and GoogleTest
# discovery:  wine-run.sh PREFIX-DIR PROGRAM.exe [ARGS...]
# The prefix is created on first use. The caller's locale (LC_ALL, LANG)
# decides Wine's ANSI code page.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/wine-env.sh"
qem_wine_prefix "$1"
shift
# The console runtime writes CR LF; test output is read as Linux text.
wine "$@" | sed 's/\r$//'
