#!/usr/bin/env bash
# The key automaton's own shapes: a one-line and a 100-line input with
# 100,000 and 200,000 keys over a wide alphabet (time and peak memory,
# against the straightforward reference), and tiny dictionaries on the 10 MB
# document of bench/run.sh against perl and GNU sed (every output compared
# byte for byte).
# Uses the release build of bench/run.sh (build-bench/), brought up to date first.
#
#   bench/automaton.sh [RUNS]    RUNS per figure, the median shown (default 5)
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/lib/timing.sh
runs=${1:-5}
source bench/lib/build.sh
qem_bench_build qem2txt-cli qem-bench-workload qem-bench-reference
cli=$build/bin/qem2txt-cli
reference=$build/bench/engine/qem-bench-reference
work=$(mktemp -d "${TMPDIR:-/tmp}/qem-automaton.XXXXXX")
trap 'rm -rf "$work"' EXIT
export LC_ALL=C

# median RUNS COMMAND...: prints the median wall seconds; the peak KB into
# $work/peak.txt.
median() {
  local count=$1
  shift
  qem_time_runs "$count" "$work/out" "$@"
  echo "$qem_peak_kb" >"$work/peak.txt"
  awk -v us="$qem_median_us" 'BEGIN {printf "%.3f", us / 1e6}'
}

echo "Large dictionaries, 12-byte keys over 150 byte values: one line (the direct"
echo "search, no automaton) and 100 lines of 80 bytes (the automaton compiled)"
printf 'Keep this line as it is.\r\n' >"$work/line.txt"
perl -e 'srand(7); my @w = map { join "", map { chr(0x61 + int rand 26) } 1..(2 + int rand 7) } 1..500;
  for (1..100) { my $l = ""; $l .= $w[int rand @w] . " " while length $l < 80; print substr($l, 0, 80), "\r\n" }' \
  >"$work/lines.txt"
printf '%-9s %-6s %-10s %9s %9s\n' entries text tool seconds "peak MB"
for entries in 100000 200000; do
  perl -e 'srand(5); my @a = ((map { chr } 0x21..0x60, 0x7B..0x7E), map { chr } 0xA1..0xFF);
    for my $i (1..$ARGV[0]) { print join("", map { $a[int rand @a] } 1..12), " - $i\r\n" }' \
    "$entries" >"$work/large.dic"
  for text in line lines; do
    for tool in qem2txt reference; do
      if [ $tool = qem2txt ]; then
        s=$(median "$runs" "$cli" -c 1252 -j 1 -d "$work/large.dic" "$work/$text.txt")
        cp "$work/out" "$work/qem.out"
      else
        s=$(median "$runs" "$reference" "$work/large.dic" "$work/$text.txt")
        cmp -s "$work/out" "$work/qem.out" || { echo "OUTPUT DIFFERS: $entries, $text" >&2; exit 1; }
      fi
      printf '%-9s %-6s %-10s %9s %9s\n' "$entries" $text $tool "$s" \
        "$(awk '{printf "%.1f", $1 / 1024}' "$work/peak.txt")"
    done
  done
done

echo
echo "Tiny dictionaries, 10 MB (the occur document of bench/run.sh)"
"$build/bench/engine/qem-bench-workload" 10000000 10 occur 1 "$work/text.qem" "$work/unused.dic"
text=$work/text.qem
printf '%-34s %9s %9s %9s\n' dictionary qem2txt perl sed
tiny() {
  local name=$1 dic=$work/tiny.dic
  shift
  printf '%s\r\n' "$@" >"$dic"
  perl -ne 's/\r?\n\z//; my $i = index($_, " - "); next if $i <= 0;
    my ($k, $r) = (substr($_, 0, $i), substr($_, $i + 3)); print "s/\\Q$k\\E/$r/gi;\n";' \
    "$dic" >"$work/script.pl"
  perl -ne 's/\r?\n\z//; my $i = index($_, " - "); next if $i <= 0;
    my ($k, $r) = (substr($_, 0, $i), substr($_, $i + 3)); print "s/$k/$r/gI\n";' \
    "$dic" >"$work/script.sed"
  local q p s
  q=$(median "$runs" "$cli" -c 1252 -j 1 -d "$dic" "$text")
  cp "$work/out" "$work/qem.out"
  p=$(median "$runs" perl -p "$work/script.pl" "$text")
  cmp -s "$work/out" "$work/qem.out" || { echo "OUTPUT DIFFERS: $name, perl" >&2; exit 1; }
  s=$(median "$runs" sed -f "$work/script.sed" "$text")
  cmp -s "$work/out" "$work/qem.out" || { echo "OUTPUT DIFFERS: $name, sed" >&2; exit 1; }
  printf '%-34s %9s %9s %9s\n' "$name" "$q" "$p" "$s"
}
tiny "one key that never occurs" "zqxjk - never"
tiny "two keys that never occur" "zq - 1" "xj - 2"
tiny "one key in many lines" "ing - ING"
tiny "one key in nearly every word" "the - THE"
tiny "three keys, two frequent" "ka - KA" "zqx - q" "mo - MO"
tiny "one frequent letter" "e - E"
echo "cat to a file: $(median "$runs" cat "$text") s"
echo "Every output identical."
