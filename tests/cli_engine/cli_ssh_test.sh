#!/usr/bin/env bash
# GNU parallel spreading qem2txt-cli over two hosts through a real ssh server
# of the test's own (tests/cli_engine/ssh_loopback.sh), both by the recipes of
# docs/cli.md and by scripts/qem2txt-parallel: one big text cut into blocks
# gives byte for byte what one local run gives, in a single-byte code page, a
# double-byte one and UTF-8; many files give each the local result, a failing
# input is named and the exit is not 0, and no input, result or dictionary of
# the user is lost. Exit 77 (skipped) where no ssh server can run.
# Usage: cli_ssh_test.sh QEM2TXT-CLI SOURCE-DIR
set -euo pipefail
cli=$1
source=$2
script=$source/scripts/qem2txt-parallel
fail() { echo "FAIL: $*" >&2; exit 1; }
skip() { echo "SKIP: $*"; exit 77; }

for tool in parallel rsync perl; do
  command -v $tool >/dev/null || skip "$tool is not installed (scripts/packages.d/test-parallel.txt)"
done

folder=$(mktemp -d "${TMPDIR:-/tmp}/qem-ssh-XXXXXX")
source "$source/tests/cli_engine/ssh_loopback.sh"
trap 'qem_ssh_stop; [ -n "${KEEP:-}" ] || rm -rf "$folder"; [ -n "${KEEP:-}" ] && echo "kept $folder"' EXIT
trap 'exit 1' INT TERM HUP
mkdir -m 700 "$folder/ssh" "$folder/home" "$folder/work"
status=0
qem_ssh_start "$folder/ssh" || status=$?
[ $status -eq 77 ] && skip "no ssh server here (see above)"
[ $status -eq 0 ] || fail "the ssh server did not start"
# parallel keeps its own notes in ~/.parallel: a home of the test's own.
export HOME=$folder/home LC_ALL=C
ssh="ssh -F $QEM_SSH_CONFIG"
hosts=(-S 1/qem-host-1 -S 1/qem-host-2)
remote=$folder/remote  # the hosts' work folder: not where the inputs are
cd "$folder/work"

# texts COUNT SEED PIECE...: COUNT pieces picked at random (perl escapes).
texts() {
  perl -e 'my ($n, $seed, @p) = @ARGV; srand($seed); @p = map { eval "\"$_\"" } @p;
           binmode STDOUT; print $p[int rand @p] for 1 .. $n;' "$@"
}
printf 'a - bb\r\nb - \r\n\x82\xA0 - x\r\n\xC3\xA9 - e\r\n' >dic.txt
cp dic.txt dic.before

# One big text: each code page with pieces that put breaks where a cut is
# wrong: CR LF, LF CR, a lead byte before CR or LF (932), a lone UTF-8 lead.
declare -A pieces=(
  [1252]='a A b \xE9 \x20 \r \n \r\n \n\r \r\r'
  [932]='a \x82\xA0 \x81\r \x82\n \x82\r\n \x82\x82\n \xA1\x82\n \x81\x40 \x20 \r\n \n \r'
  [utf-8]='a \xC3\xA9 \xD0\xB6 \xC3 \xC3\n \xE2\x82\xAC \x20 \r\n \n \r'
)
for codepage in 1252 932 utf-8; do
  # shellcheck disable=SC2086
  texts 40000 7 ${pieces[$codepage]} >"in-$codepage.qem"
  "$cli" -c $codepage -d dic.txt "in-$codepage.qem" >"single-$codepage.txt"
  [ "$(stat -c %s "single-$codepage.txt")" -gt 50000 ] || fail "$codepage: fixture too small"
done
# The fixture is sharp: a cut after any LF breaks a 932 text.
parallel --pipe -k --block 2k --recend '\n' "$cli" -j 1 -c 932 -d dic.txt \
  <in-932.qem >naive-932.txt
cmp -s naive-932.txt single-932.txt && fail "932: cutting after any LF went unnoticed"

same() { cmp -s "$1" "$2" || fail "$3: differs from a single local run"; }
for codepage in 1252 932 utf-8; do
  # The recipe of docs/cli.md, as it is written there but for the hosts.
  parallel --ssh "$ssh" "${hosts[@]}" --wd "$remote" --basefile "$PWD/./dic.txt" --cleanup \
    --pipepart -a "in-$codepage.qem" -k --block 8k --regexp --recend '[\x00-\x7F]\n' \
    "$cli" -j 2 -c $codepage -d dic.txt >"recipe-$codepage.txt" ||
    fail "$codepage: the recipe failed"
  same "recipe-$codepage.txt" "single-$codepage.txt" "$codepage: the recipe"
  # The script, on a file (read in parts) and on a pipe.
  "$script" --ssh "$ssh" "${hosts[@]}" --workdir "$remote" --cli "$cli" --block 8k -j 2 \
    -c $codepage -d dic.txt "in-$codepage.qem" >"script-$codepage.txt" ||
    fail "$codepage: the script failed on a file"
  same "script-$codepage.txt" "single-$codepage.txt" "$codepage: the script on a file"
  "$script" --ssh "$ssh" -S qem-host-1,qem-host-2 -P 2 --workdir "$remote" --cli "$cli" \
    --block 8k -c $codepage -d dic.txt <"in-$codepage.qem" >"pipe-$codepage.txt" ||
    fail "$codepage: the script failed on a pipe"
  same "pipe-$codepage.txt" "single-$codepage.txt" "$codepage: the script on a pipe"
done

# The text ends at its first NUL, and --line-break is passed on; the hosts
# come from a file.
printf '1/qem-host-1\n1/qem-host-2\n' >hosts.txt
{ texts 20000 3 a b '\n' '\r\n'; printf '\0'; texts 20000 4 a '\n'; } >nul.qem
"$cli" -c 1252 --line-break lf -d dic.txt nul.qem >single-nul.txt
"$script" --ssh "$ssh" --hosts hosts.txt --workdir "$remote" --cli "$cli" --block 4k \
  -c 1252 --line-break lf -d dic.txt nul.qem >script-nul.txt || fail "NUL: the script failed"
same script-nul.txt single-nul.txt "a text with a NUL"

# A work folder of the user's own on the hosts: the run's files go into a
# folder of its own there, so a dic.txt in it is neither replaced nor removed.
mkdir -p "$folder/own"
printf 'mine\r\n' >"$folder/own/dic.txt"
"$script" --ssh "$ssh" "${hosts[@]}" --workdir "$folder/own" --cli "$cli" --block 8k \
  -c 1252 -d dic.txt in-1252.qem >own.txt || fail "a work folder of the user's: the script failed"
same own.txt single-1252.txt "a work folder of the user's"
[ "$(cat "$folder/own/dic.txt")" = $'mine\r' ] && [ "$(ls -A "$folder/own")" = dic.txt ] ||
  fail "the run changed the user's work folder: $(ls -A "$folder/own")"

# A missing input is named, with exit 1 and no output.
status=0
"$script" --ssh "$ssh" "${hosts[@]}" --cli "$cli" -d dic.txt no-such.qem >missing.txt 2>missing.err ||
  status=$?
[ $status -eq 1 ] && [ ! -s missing.txt ] && grep -q 'cannot read the input no-such.qem' missing.err ||
  fail "a missing input: exit $status, $(cat missing.err)"

# An empty text gives an empty result, from a file and from a pipe.
: >empty.qem
empty=("$script" --ssh "$ssh" "${hosts[@]}" --workdir "$remote" --cli "$cli" -d dic.txt)
"${empty[@]}" empty.qem >empty-file.txt || fail "an empty file: the script failed"
"${empty[@]}" <empty.qem >empty-pipe.txt || fail "an empty pipe: the script failed"
[ ! -s empty-file.txt ] && [ ! -s empty-pipe.txt ] || fail "an empty text gave a result"

# Many files, among them a link, a name with a space, two of one name in two
# folders.
mkdir -p files/sub
texts 3000 11 a b '\xE9' '\n' '\r\n' >files/a.qem
texts 3000 12 a b '\r' '\n' >"files/with space.qem"
texts 3000 13 a A '\n\r' >files/sub/a.qem
ln -s a.qem files/link.qem
printf 'kept\r\n' >files/a.txt.keep
cp files/a.txt.keep files/sub/notes.txt
sha256sum files/*.qem files/sub/*.qem >inputs.sum
status=0
"$script" --ssh "$ssh" "${hosts[@]}" --workdir "$remote" --each --cli "$cli" -c 1252 -d dic.txt files/a.qem \
  "files/with space.qem" files/sub/a.qem files/link.qem files/missing.qem 2>each.err || status=$?
[ $status -eq 1 ] || fail "--each with a missing input: exit $status, not 1"
for input in files/a.qem "files/with space.qem" files/sub/a.qem files/link.qem; do
  "$cli" -c 1252 -d dic.txt -o expected.txt "$input"
  same "${input%.qem}.txt" expected.txt "--each $input"
done
grep -q 'files/missing.qem: no readable file' each.err || fail "--each did not name the missing input"
"$cli" -c 1252 -d dic.txt -o local-mode.txt files/a.qem
[ "$(stat -c %a files/a.txt)" = "$(stat -c %a local-mode.txt)" ] ||
  fail "--each gave its result mode $(stat -c %a files/a.txt), a local run $(stat -c %a local-mode.txt)"

# Results that would replace an input or the dictionary, or meet, stop the
# run before any job, with the exit of a usage error.
cp dic.txt files/dic.qem
cp dic.txt files/dic.txt
refusals=(
  "would replace the input|-d dic.txt files/sub/notes.txt"
  "would replace the dictionary|-d files/dic.txt files/dic.qem"
  "is also that of|-d dic.txt files/sub/a.qem $folder/work/files/../files/sub/a.qem"
)
for entry in "${refusals[@]}"; do
  IFS='|' read -r message args <<<"$entry"
  status=0
  # shellcheck disable=SC2086
  "$script" --ssh "$ssh" "${hosts[@]}" --workdir "$remote" --each --cli "$cli" $args 2>refused.err || status=$?
  [ $status -eq 2 ] && grep -q "$message" refused.err ||
    fail "--each $args: exit $status, $(cat refused.err)"
done
cmp -s files/dic.txt dic.before || fail "the dictionary was replaced"
cmp -s files/sub/notes.txt files/a.txt.keep || fail "--each replaced an input"
sha256sum --quiet -c inputs.sum || fail "--each changed an input"
cmp -s dic.txt dic.before || fail "the dictionary changed"

# A conversion that fails on a host is named by its input; the others come.
cat >failing-cli <<EOF
#!/bin/sh
case "\$*" in *bad.qem*) echo "qem2txt-cli: disk full" >&2; exit 1 ;; esac
exec "$cli" "\$@"
EOF
chmod +x failing-cli
cp files/a.qem files/bad.qem
rm files/a.txt
status=0
"$script" --ssh "$ssh" "${hosts[@]}" --workdir "$remote" --each --cli "$PWD/failing-cli" -c 1252 -d dic.txt \
  files/bad.qem files/a.qem 2>bad.err || status=$?
[ $status -eq 1 ] || fail "--each with a failing host: exit $status, not 1"
grep -q "failed: $PWD/files/bad.qem\$" bad.err || fail "--each did not name the input that failed"
[ ! -e files/bad.txt ] || fail "--each left a result of a failed conversion"
"$cli" -c 1252 -d dic.txt -o expected.txt files/a.qem
same files/a.txt expected.txt "--each beside a failing input"

# The many-files recipe of docs/cli.md.
rm -f files/*.txt files/sub/*.txt
(cd files && RSYNC_OLD_ARGS=1 parallel --ssh "$ssh" "${hosts[@]}" --wd "$remote" --basefile "$folder/work/./dic.txt" \
  --trc '{.}.txt' "$cli" -c 1252 -d dic.txt -o '{.}.txt' '{}' ::: a.qem "with space.qem" missing.qem \
  2>../recipe-each.err) && fail "the many-files recipe hid a failing input"
grep -q 'missing.qem' recipe-each.err || fail "the many-files recipe did not name the failing input"
for input in a.qem "with space.qem"; do
  "$cli" -c 1252 -d dic.txt -o expected.txt "files/$input"
  same "files/${input%.qem}.txt" expected.txt "the many-files recipe: $input"
done
sha256sum --quiet -c inputs.sum || fail "the many-files recipe changed an input"

# Usage errors exit 2 before any host is reached.
usage_cases=(
  "no dictionary|-S 1/qem-host-1 in-1252.qem"
  "the dictionary from standard input|-S 1/qem-host-1 -d - in-1252.qem"
  "no hosts|-d dic.txt in-1252.qem"
  "two inputs|-S qem-host-1 -d dic.txt in-1252.qem in-932.qem"
  "bad block|-S qem-host-1 -d dic.txt --block ten in-1252.qem"
  "bad jobs|-S qem-host-1 -d dic.txt -j 0 in-1252.qem"
  "bad host jobs|-S qem-host-1 -d dic.txt --host-jobs all in-1252.qem"
  "bad work folder|-S qem-host-1 -d dic.txt --workdir ../up in-1252.qem"
  "no file with --each|--each -S qem-host-1 -d dic.txt"
  "this machine|-S qem-host-1,2/: -d dic.txt in-1252.qem"
)
for entry in "${usage_cases[@]}"; do
  IFS='|' read -r name args <<<"$entry"
  status=0
  # shellcheck disable=SC2086
  "$script" $args >/dev/null 2>&1 || status=$?
  [ $status -eq 2 ] || fail "usage error '$name': exit $status, not 2"
done
help=$("$script" --help)
grep -q -- '--hosts FILE' <<<"$help" || fail "--help names no --hosts"

[ ! -e "$remote" ] || fail "the hosts' work folder $remote was left: $(find "$remote" | head -n 5)"
[ -z "$(ls -A "$folder/ssh/home")" ] || fail "the logins left files in their home"
qem_ssh_stop
echo "parallel over ssh: both recipes and the script give the local results"
