#!/usr/bin/env bash
# cmake --install into a scratch prefix: both programs, a manual page for
# each, bash, zsh and fish completion for qem2txt-cli; the pages render
# without warnings and the completions complete; --help, the page, the
# completion and docs/cli.md name the same options.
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
[ -x "$prefix/bin/qem2txt-parallel" ] || fail "bin/qem2txt-parallel missing"
pages=("$prefix/share/man/man1/qem2txt-cli.1"* "$prefix/share/man/man1/qem2txt-parallel.1"*)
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

# Bash completion, driven as bash drives it: COMP_WORDS as bash splits the
# line (at "=" too), COMP_CWORD the word under the cursor. The installed
# program answers the completion's questions.
export PATH="$prefix/bin:$PATH"
complete_words() {
  bash --norc --noprofile -c '
    set -u
    source "$1" || exit 1
    shift
    COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1))
    _qem2txt_cli
    printf "%s\n" "${COMPREPLY[@]}" | sort' bash "$completion" "$@"
}
out=$(bash --norc --noprofile -c 'source "$1" 2>&1 && complete -p qem2txt-cli' bash "$completion")
grep -q "_qem2txt_cli" <<<"$out" || fail "sourcing the completion: $out"
mkdir -p "$prefix/work/notes"
touch "$prefix/work/notes.qem"
pages=$(qem2txt-cli --list-codepages)
expect_completion() {
  local expected=$1
  shift
  local got
  got=$(cd "$prefix/work" && complete_words qem2txt-cli "$@")
  [ "$got" = "$expected" ] || fail "completing '$*': got '$got', expected '$expected'"
}
expect_completion "--output-dir" --output-
expect_completion $'crlf\nlf' --line-break ''
expect_completion $'crlf\nlf' --line-break = ''
expect_completion "lf" --line-break = l
expect_completion "--line-break=lf" --line-break=l
expect_completion "utf-8" --codepage = ut
expect_completion "utf-8" -c ut
expect_completion $'cp1250\ncp1251\ncp1252\ncp1253\ncp1254\ncp1255\ncp1256\ncp1257\ncp1258' -c cp125
expect_completion "$(tr ' ' '\n' <<<"$pages" | grep '^win' | sort)" -c win
expect_completion "notes" --output-dir no
expect_completion $'notes\nnotes.qem' -d no
expect_completion "" -- --out
expect_completion $'--check\n--codepage' -d dic.txt --c
[ "$(complete_words qem2txt-cli -- | wc -l)" -eq "$(qem2txt-cli --list-options | wc -l)" ] ||
  fail "-- does not complete to every option"

# Every name the code page completion offers is one -c takes.
for name in $(complete_words qem2txt-cli -c ''); do
  qem2txt-cli -c "$name" --check -d /dev/null >/dev/null 2>&1 || fail "-c $name is refused"
done

# Fish completes from the installed file as it finds it; zsh's specs are
# checked through a stand-in for _arguments (its widgets need a terminal).
if command -v fish >/dev/null; then
  fish_complete() {
    fish --no-config -c "source '$prefix/share/fish/vendor_completions.d/qem2txt-cli.fish'
      complete -C '$1'" | cut -f1 | sort
  }
  [ "$(fish_complete 'qem2txt-cli --line-break ')" = $'crlf\nlf' ] || fail "fish: --line-break values"
  [ "$(fish_complete 'qem2txt-cli --output-d')" = "--output-dir" ] || fail "fish: --output-d"
  fish_complete 'qem2txt-cli -c win' | grep -qx "windows-1251" || fail "fish: -c win"
  echo "install: fish completion completes"
else
  echo "install: fish not installed, its completion not tried"
fi
zsh_completion=$(compgen -G "$prefix/share/zsh/*/_qem2txt-cli") || fail "zsh completion missing"
if command -v zsh >/dev/null; then
  specs=$(zsh -fc '_arguments() { print -l -- "$@" }; words=(qem2txt-cli); source "$1"' zsh \
    "$zsh_completion") || fail "zsh: the completion does not run"
  for spec in '--line-break=:value:(crlf lf)' '--dictionary=:file:_files' '-d+:file:_files' \
    '--check' '-S' '*:file:_files'; do
    grep -qxF -- "$spec" <<<"$specs" || fail "zsh: no spec $spec in: $specs"
  done
  grep -q -- '^-c+:code page:(.* shift_jis .*)$' <<<"$specs" || fail "zsh: -c offers no code pages"
  echo "install: zsh completion specs"
fi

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
# Likewise the options of qem2txt-parallel, in its page and the guide.
spread_options=$("$prefix/bin/qem2txt-parallel" --help | grep -oE -- '--[a-z][a-z-]*' | sort -u)
spread_page=$(zcat -f "$prefix/share/man/man1/qem2txt-parallel.1"* | sed 's/\\-/-/g')
for option in $spread_options; do
  grep -qF -- "$option" <<<"$spread_page" || fail "the page of qem2txt-parallel misses $option"
  grep -qF -- "\`$option" "$source/docs/cli.md" || fail "docs/cli.md misses qem2txt-parallel $option"
done
echo "install: $(wc -w <<<"$options") options in --help, page, completion and docs/cli.md"
