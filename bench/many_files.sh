#!/usr/bin/env bash
# Many small files: qem2txt-cli --output-dir on 4,000, 8,000 and 16,000
# inputs of a few hundred bytes, on one thread, into an empty folder (new
# results) and again over its own results (each one replaced), against
# `perl -p -i` over copies of the same files (the same entries as literal,
# case-insensitive, global replacements in dictionary order); then 200
# inputs into a folder that already holds 50,000 files against 200 into an
# empty one. Checks that the results are identical and prints the times,
# the ratios and the goals: 16,000 files no slower than perl, and the time
# linear in the number of files.
#
#   bench/many_files.sh
# Uses the release build in build-bench/, brought up to date first.
set -euo pipefail
cd "$(dirname "$0")/.."

source bench/lib/build.sh
qem_bench_build qem2txt-cli
cli=$build/bin/qem2txt-cli
export LC_ALL=C

work=$(mktemp -d "${TMPDIR:-/tmp}/qem-many.XXXXXX")
trap 'rm -rf "$work"' EXIT
export XDG_STATE_HOME=$work/state

printf 'colour - color\r\nqem - text\r\nthe - THE\r\n' >"$work/dic.txt"
perl_program='s/\Qcolour\E/color/gi; s/\Qqem\E/text/gi; s/\Qthe\E/THE/gi;'

# make_inputs FOLDER COUNT: COUNT small inputs, each a little different.
make_inputs() {
  mkdir -p "$1"
  perl -e '
    my ($folder, $count) = @ARGV;
    for my $i (1 .. $count) {
      open(my $f, ">", sprintf("%s/in%05d.qem", $folder, $i)) or die;
      binmode $f;
      print $f "line $i of the colour qem text\r\n" x 6;
      close $f;
    }' "$1" "$2"
}

# seconds COMMAND...: the wall time of one run.
seconds() {
  local start end
  start=$(date +%s%N)
  "$@" >/dev/null
  end=$(date +%s%N)
  awk -v a="$start" -v b="$end" 'BEGIN {printf "%.3f", (b - a) / 1e9}'
}

declare -A qem_new qem_again perl_s
for count in 4000 8000 16000; do
  rm -rf "$work/in" "$work/out" "$work/perl"
  make_inputs "$work/in" "$count"
  cp -r "$work/in" "$work/perl"
  (cd "$work/in" && ls) >"$work/names.txt"
  cd "$work/in"
  qem_new[$count]=$(seconds xargs -a "$work/names.txt" -s 1000000 "$cli" -j 1 -c 1252 \
    -d "$work/dic.txt" --output-dir "$work/out")
  qem_again[$count]=$(seconds xargs -a "$work/names.txt" -s 1000000 "$cli" -j 1 -c 1252 \
    -d "$work/dic.txt" --output-dir "$work/out")
  cd "$work/perl"
  perl_s[$count]=$(seconds xargs -a "$work/names.txt" -s 1000000 perl -p -i -e "$perl_program")
  cd - >/dev/null
  # The same bytes: each result against perl's file of that input.
  for name in in00001 in$(printf '%05d' "$count"); do
    cmp -s "$work/out/$name.txt" "$work/perl/$name.qem" ||
      { echo "FAIL: $name differs from perl's" >&2; exit 1; }
  done
  if [ "$(cat "$work/out"/*.txt | md5sum)" != "$(cat "$work/perl"/*.qem | md5sum)" ]; then
    echo "FAIL: the results differ from perl's" >&2
    exit 1
  fi
done

# 200 inputs into a folder of 50,000 files, and into an empty one.
rm -rf "$work/in" "$work/out" "$work/crowded"
make_inputs "$work/in" 200
mkdir -p "$work/crowded" "$work/out"
(cd "$work/crowded" && seq -f 'other%06g.txt' 50000 | xargs touch)
cd "$work/in"
into_empty=$(seconds "$cli" -j 1 -c 1252 -d "$work/dic.txt" --output-dir "$work/out" ./*.qem)
into_crowded=$(seconds "$cli" -j 1 -c 1252 -d "$work/dic.txt" --output-dir "$work/crowded" ./*.qem)
cd - >/dev/null

echo "many small files, qem2txt-cli -j 1 --output-dir against perl -p -i (seconds)"
printf '%8s %12s %14s %10s %12s\n' files "qem (new)" "qem (replace)" perl "qem/perl"
for count in 4000 8000 16000; do
  printf '%8s %12s %14s %10s %12s\n' "$count" "${qem_new[$count]}" "${qem_again[$count]}" \
    "${perl_s[$count]}" "$(awk -v a="${qem_again[$count]}" -v b="${perl_s[$count]}" \
      'BEGIN {printf "%.2f", a / b}')"
done
echo "200 inputs: into an empty folder ${into_empty} s, into one of 50,000 files ${into_crowded} s"

echo "goals:"
awk -v q="${qem_again[16000]}" -v p="${perl_s[16000]}" \
  'BEGIN {printf "  16,000 files replaced no slower than perl -p -i: %s (%.2fx)\n", (q <= p ? "met" : "NOT met"), q / p}'
awk -v a="${qem_again[4000]}" -v b="${qem_again[16000]}" \
  'BEGIN {printf "  linear: 16,000 files take %.1fx the time of 4,000 (4x is linear): %s\n", b / a, (b / a <= 5 ? "met" : "NOT met")}'
awk -v a="$into_empty" -v b="$into_crowded" \
  'BEGIN {printf "  a crowded folder costs at most twice an empty one: %.2fx, %s\n", b / a, (b <= 2 * a + 0.05 ? "met" : "NOT met")}'
