#!/usr/bin/env bash
# cmake --install into a scratch prefix: both programs, a manual page for
# each, bash completion for qem2txt-cli; the pages render without warnings and
# the completion completes; --help, the page, the completion and docs/cli.md
# name the same options.
# Usage: install_test.sh BUILD-DIR SOURCE-DIR
set -euo pipefail
build=$1
source=$2
prefix=$(mktemp -d "${TMPDIR:-/tmp}/qem-install-XXXXXX")
trap 'rm -rf "$prefix"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

cmake --install "$build" --prefix "$prefix" >/dev/null

[ -x "$prefix/bin/qem2txt-cli" ] || fail "bin/qem2txt-cli missing"
completion=$prefix/share/bash-completion/completions/qem2txt-cli
[ -f "$completion" ] || fail "completion missing"
pages=("$prefix/share/man/man1/qem2txt-cli.1"*)
if [ -x "$build/bin/qem2txt" ]; then
  [ -x "$prefix/bin/qem2txt" ] || fail "bin/qem2txt missing"
  pages+=("$prefix/share/man/man1/qem2txt.1"*)
fi
for page in "${pages[@]}"; do
  [ -f "$page" ] || fail "manual page missing: $page"
done

if command -v man >/dev/null; then
  for page in "${pages[@]}"; do
    warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$page" 2>&1 >/dev/null)
    [ -z "$warnings" ] || fail "man -l $page warns: $warnings"
    rendered=$(LC_ALL=C.UTF-8 MANWIDTH=80 man -E UTF-8 -l "$page" 2>/dev/null)
    grep -q "SYNOPSIS" <<<"$rendered" || fail "$page renders no synopsis"
  done
else
  echo "man not installed: pages not rendered"
fi

# Completion: sources cleanly, completes an option and an option's values.
complete_words() {
  bash --norc --noprofile -c '
    set -u
    source "$1" || exit 1
    shift
    COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1))
    _qem2txt_cli
    printf "%s\n" "${COMPREPLY[@]}"' bash "$completion" "$@"
}
out=$(bash --norc --noprofile -c 'source "$1" 2>&1 && complete -p qem2txt-cli' bash "$completion")
grep -q "_qem2txt_cli" <<<"$out" || fail "sourcing the completion: $out"
[ "$(complete_words qem2txt-cli --output-)" = "--output-dir" ] || fail "--output- completes to $(complete_words qem2txt-cli --output-)"
[ "$(complete_words qem2txt-cli --line-break '')" = $'crlf\nlf' ] || fail "--line-break values"

# The options --help describes are those the page, the completion and the
# guide describe.
options=$("$prefix/bin/qem2txt-cli" --help | grep -oE -- '--[a-z][a-z-]*' | sort -u)
[ -n "$options" ] || fail "--help lists no options"
page_text=$(zcat -f "$prefix/share/man/man1/qem2txt-cli.1"* | sed 's/\\-/-/g')
for option in $options; do
  grep -qF -- "$option" <<<"$page_text" || fail "the manual page misses $option"
  grep -qxF -- "$option" <(complete_words qem2txt-cli --) || fail "completion misses $option"
  grep -qF -- "\`$option" "$source/docs/cli.md" || fail "docs/cli.md misses $option"
done
echo "install: $(wc -w <<<"$options") options in --help, page, completion and docs/cli.md"
