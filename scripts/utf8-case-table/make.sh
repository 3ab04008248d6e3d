#!/usr/bin/env bash
# Writes platform/utf8_case_table.inc, the case rules of UTF-8 text that
# the Linux and the Windows builds share, from this machine's ICU. The
# table is committed: run this only to move the rule to a newer Unicode on
# purpose, and say so in the commit (docs/platform.md, "Case rules").
set -euo pipefail
cd "$(dirname "$0")/../.."
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# shellcheck disable=SC2046
c++ -std=c++20 -O1 scripts/utf8-case-table/make_table.cpp $(pkg-config --cflags --libs icu-uc) \
  -o "$work/make_table"
"$work/make_table" >platform/utf8_case_table.inc
echo "platform/utf8_case_table.inc: $(grep -c '0x' platform/utf8_case_table.inc) lines of pairs"
