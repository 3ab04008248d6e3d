#!/usr/bin/env bash
# The --stats benchmark: qem2txt-cli --stats (counting every entry's
# replacements while converting, the result written with -o) against plain
# conversion with -o, on one thread and on every core, on the benchmark's
# workloads of 10 MB (1,000 `occur` entries, the goal; 1,000 `cascade`
# entries, whose lines are counted one by one), against the floor of reading
# and writing the same bytes (qem-bench-copy) and against perl counting the
# same replacements, the one peer that counts (per line and entry
# `$count += s/$key/replacement/g` with `$key = qr/\Qkey\E/i`). Checks that
# --stats writes the same result as plain conversion and that its counts are
# perl's, then prints medians and ratios.
#
#   bench/stats.sh            5 runs each (perl once)
#   bench/stats.sh --quick    3 runs each, no perl
# Uses the release build in build-bench/ (bench/run.sh makes it too).
set -euo pipefail
cd "$(dirname "$0")/.."
# shellcheck source=bench/lib/timing.sh
source bench/lib/timing.sh

runs=5 peer=1
for arg in "$@"; do
  case "$arg" in
    --quick) runs=3 peer=0 ;;
    *) echo "usage: bench/stats.sh [--quick]" >&2; exit 2 ;;
  esac
done

source bench/lib/build.sh
qem_bench_build qem2txt-cli qem-bench-workload qem-bench-copy
cli=$build/bin/qem2txt-cli
workload=$build/bench/engine/qem-bench-workload
copy=$build/bench/engine/qem-bench-copy
cores=$(nproc)
export LC_ALL=C

work=$(mktemp -d "${TMPDIR:-/tmp}/qem-stats.XXXXXX")
trap 'rm -rf "$work"' EXIT
failed=0

# Per entry with replacements: "LINE REPLACEMENTS LINES", in dictionary order.
perl_counts() {
  perl -e 'open(my $d, "<", $ARGV[0]) or die; my (@k, @r, @at); my $n = 0;
    while (<$d>) { s/\r?\n\z//; ++$n; my $i = index($_, " - "); next if $i <= 0;
      push @k, quotemeta(substr($_, 0, $i)); push @r, substr($_, $i + 3); push @at, $n; }
    my @re = map { qr/$_/i } @k; my (@count, @lines);
    open(my $t, "<", $ARGV[1]) or die; binmode $t;
    while (my $line = <$t>) { $line =~ s/\r?\n\z//;
      for my $e (0 .. $#k) { my $r = $r[$e]; my $c = ($line =~ s/$re[$e]/$r/g);
        if ($c) { $count[$e] += $c; ++$lines[$e]; } } }
    for my $e (0 .. $#k) { print "$at[$e] $count[$e] $lines[$e]\n" if $count[$e]; }' "$1" "$2"
}

printf '%-16s %-12s %10s %8s %8s %9s\n' workload tool seconds MB/s "x plain" "x limit"
for mix in occur cascade; do
  text=$work/$mix.txt dic=$work/$mix-dic.txt
  "$workload" 10000000 1000 "$mix" 1 "$text" "$dic"
  mb=$(awk -v b="$(stat -c %s "$text")" 'BEGIN {printf "%.2f", b / 1e6}')
  "$cli" -j 1 -d "$dic" -o "$work/plain.out" "$text"
  qem_time_runs "$runs" "$work/limit.out" "$copy" "$text" "$(stat -c %s "$work/plain.out")"
  limit_us=$qem_median_us
  for jobs in 1 "$cores"; do
    qem_time_runs "$runs" /dev/null "$cli" -j "$jobs" -d "$dic" -o "$work/plain.out" "$text"
    plain_us=$qem_median_us
    qem_time_runs "$runs" "$work/stats.txt" "$cli" -j "$jobs" -d "$dic" --stats -o "$work/stats.out" "$text"
    stats_us=$qem_median_us
    if ! cmp -s "$work/plain.out" "$work/stats.out"; then
      echo "FAIL: --stats wrote another result than plain conversion ($mix, -j $jobs)"
      failed=1
    fi
    for row in "plain-j$jobs $plain_us" "stats-j$jobs $stats_us"; do
      read -r tool us <<<"$row"
      awk -v w="10MB-1000-$mix" -v t="$tool" -v us="$us" -v p="$plain_us" -v l="$limit_us" -v mb="$mb" \
        'BEGIN {printf "%-16s %-12s %10.3f %8.1f %7.2fx %8.2fx\n", w, t, us / 1e6, mb / (us / 1e6), us / p, us / l}'
    done
    if [ "$mix" = occur ]; then
      awk -v s="$stats_us" -v p="$plain_us" -v j="$jobs" 'BEGIN {
        printf "goal: --stats within 2x of plain conversion, -j %s: %.2fx %s\n", j, s / p, (s <= 2 * p ? "met" : "MISSED") }'
    fi
  done
  awk '/^ *[0-9]+ +[0-9]+ +[0-9]+  /{print $1, $2, $3}' "$work/stats.txt" >"$work/ours.counts"
  if [ $peer -eq 1 ] && [ "$mix" = occur ]; then
    start=$(date +%s%N)
    perl_counts "$dic" "$text" >"$work/perl.counts"
    end=$(date +%s%N)
    awk -v w="10MB-1000-$mix" -v us="$(((end - start) / 1000))" -v p="$stats_us" -v mb="$mb" \
      'BEGIN {printf "%-16s %-12s %10.3f %8.1f %7.2fx   (perl counting, once; x --stats -j all)\n", w, "perl-count", us / 1e6, mb / (us / 1e6), us / p}'
    if ! cmp -s "$work/ours.counts" "$work/perl.counts"; then
      echo "FAIL: the counts differ from perl's ($mix)"
      failed=1
    fi
  fi
done
exit $failed
