#!/usr/bin/env bash
# The conversion benchmark, in one command: builds a release build in
# build-bench/, makes the workloads, converts each with qem2txt-cli (one
# thread and all cores), the reference engine, perl and GNU sed (the same
# dictionary as literal, case-insensitive, global replacements in dictionary
# order, under LC_ALL=C), checks that every output is identical and prints a
# table of median times, MB/s, peak memory and the ratios to the peers,
# then the goals.
#
#   bench/run.sh            the full set (about a quarter of an hour)
#   bench/run.sh --quick    1 and 10 MB only, fewer runs
#   bench/run.sh --micro    also the Google Benchmark micro benchmarks
#   bench/run.sh --report   the table of the last run again, measuring nothing
# The measurements are kept in build-bench/bench-results.txt.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

quick=0 micro=0 report_only=0
for arg in "$@"; do
  case "$arg" in
    --quick) quick=1 ;;
    --micro) micro=1 ;;
    --report) report_only=1 ;;
    *) echo "usage: bench/run.sh [--quick] [--micro] [--report]" >&2; exit 2 ;;
  esac
done
build=$(pwd)/build-bench
results=$build/bench-results.txt
declare -A seconds memory
failed=0

measure_all() {
source scripts/lib/deps.sh
qem_install_packages test

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DQEM_BUILD_GUI=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" \
  --target qem2txt-cli qem-bench-workload qem-bench-reference bench_engine >/dev/null
cli=$build/bin/qem2txt-cli
workload=$build/bench/engine/qem-bench-workload
reference=$build/bench/engine/qem-bench-reference

work=$(mktemp -d "${TMPDIR:-/tmp}/qem-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT

if [ $quick -eq 1 ]; then
  sizes=(1 10); runs=3; peer_runs=1
else
  sizes=(1 10 50); runs=5; peer_runs=3
fi
entry_counts=(10 100 1000 10000)
mixes=(occur sparse cascade)
cores=$(nproc)
export LC_ALL=C

# The peers' scripts from a dictionary: lines split at the first " - ",
# lines without a key left out (they never convert anything).
perl_script() {
  perl -ne 's/\r?\n\z//; my $i = index($_, " - "); next if $i <= 0;
    my ($k, $r) = (substr($_, 0, $i), substr($_, $i + 3));
    $k =~ s/([\\\/])/\\$1/g; $r =~ s/([\\\/\$\@])/\\$1/g;
    print "s/\\Q$k\\E/$r/gi;\n";' "$1"
}
sed_script() {
  perl -ne 's/\r?\n\z//; my $i = index($_, " - "); next if $i <= 0;
    my ($k, $r) = (substr($_, 0, $i), substr($_, $i + 3));
    $k =~ s/([\\\/.*\[\]^\$])/\\$1/g; $r =~ s/([\\\/&])/\\$1/g;
    print "s/$k/$r/gI\n";' "$1"
}

# measure NAME RUNS OUTPUT COMMAND...: the median seconds and the peak KB of
# RUNS runs into seconds[NAME] and memory[NAME] (one run when the first takes
# over ten seconds). OUTPUT keeps what the command printed.
measure() {
  local name=$1 count=$2 output=$3; shift 3
  local samples=() peak=0 i start end kb
  for ((i = 0; i < count; i++)); do
    start=$(date +%s%N)
    /usr/bin/time -f %M -o "$work/time.txt" "$@" >"$output"
    end=$(date +%s%N)
    samples+=("$(( (end - start) / 1000 ))")
    kb=$(tail -n 1 "$work/time.txt")
    [ "$kb" -gt "$peak" ] && peak=$kb
    [ $(( (end - start) / 1000 )) -gt 10000000 ] && break
  done
  local median
  median=$(printf '%s\n' "${samples[@]}" | sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}')
  seconds[$name]=$(awk -v us="$median" 'BEGIN {printf "%.4f", us / 1e6}')
  memory[$name]=$peak
}

same_output() {
  if ! cmp -s "$1" "$2"; then
    echo "OUTPUT DIFFERS: $3 ($(cmp "$1" "$2" 2>&1 | head -n 1))" >&2
    failed=1
  fi
}

# Peers run where the straightforward algorithm stays within a few minutes.
peers_for() {
  local size=$1 entries=$2 mix=$3
  [ "$size" -eq 1 ] && [ "$entries" -le 1000 ] && return 0
  [ "$size" -eq 10 ] && [ "$entries" -eq 1000 ] && [ "$mix" = occur ] && return 0
  return 1
}

{
  echo "# $(nproc) cores ($(uname -m)); medians of $runs runs ($peer_runs for the peers)"
} >"$results"
for size in "${sizes[@]}"; do
  for entries in "${entry_counts[@]}"; do
    for mix in "${mixes[@]}"; do
      tag=${size}MB-${entries}-$mix
      text=$work/$size.qem dic=$work/$tag.dic
      "$workload" $((size * 1000000)) "$entries" "$mix" 1 "$text" "$dic"
      measure "$tag/qem-j1" $runs "$work/qem.out" "$cli" -c 1252 -j 1 -d "$dic" "$text"
      measure "$tag/qem-j$cores" $runs "$work/qem-all.out" "$cli" -c 1252 -j "$cores" -d "$dic" "$text"
      same_output "$work/qem.out" "$work/qem-all.out" "$tag -j $cores"
      tools=("qem-j1" "qem-j$cores")
      if peers_for "$size" "$entries" "$mix"; then
        perl_script "$dic" >"$work/script.pl"
        sed_script "$dic" >"$work/script.sed"
        measure "$tag/reference" $peer_runs "$work/ref.out" "$reference" "$dic" "$text"
        measure "$tag/perl" $peer_runs "$work/perl.out" perl -p "$work/script.pl" "$text"
        measure "$tag/sed" $peer_runs "$work/sed.out" sed -f "$work/script.sed" "$text"
        same_output "$work/qem.out" "$work/ref.out" "$tag reference"
        same_output "$work/qem.out" "$work/perl.out" "$tag perl"
        same_output "$work/qem.out" "$work/sed.out" "$tag sed"
        tools+=(reference perl sed)
      fi
      # The never-occurring keys change nothing: the output is that of the
      # dictionary with only the others.
      [ "$mix" = occur ] && [ "$entries" -lt 10000 ] && cp "$work/qem.out" "$work/$tag.out"
      fewer=$work/${size}MB-$((entries / 10))-occur.out
      if [ "$mix" = sparse ] && [ -f "$fewer" ]; then
        same_output "$work/qem.out" "$fewer" "$tag against $((entries / 10)) entries"
      fi
      input=$(stat -c %s "$text") output=$(stat -c %s "$work/qem.out") dict=$(stat -c %s "$dic")
      for tool in "${tools[@]}"; do
        echo "$tag $tool ${seconds[$tag/$tool]} ${memory[$tag/$tool]} $input $output $dict" \
          >>"$results"
      done
    done
  done
  rm -f "$work"/*.out
done
}

[ $report_only -eq 1 ] || measure_all
rows=()
while read -r tag tool secs kb rest; do
  case "$tag" in '#'*) heading=${tag#\#}" $tool $secs $kb $rest"; continue ;; esac
  rows+=("$tag $tool $secs $kb $rest")
  seconds[$tag/$tool]=$secs
  memory[$tag/$tool]=$kb
done <"$results"

echo
echo "Conversion benchmark on$heading"
printf '%-8s %7s %-8s %-10s %9s %9s %9s %6s %9s %9s\n' \
  size entries mix tool seconds MB/s "peak MB" "mem x" "vs perl" "vs sed"
for row in "${rows[@]}"; do
  read -r tag tool secs kb input output dict <<<"$row"
  IFS=- read -r size entries mix <<<"$tag"
  perl_s=${seconds[$tag/perl]:-} sed_s=${seconds[$tag/sed]:-}
  awk -v size="$size" -v entries="$entries" -v mix="$mix" -v tool="$tool" -v s="$secs" \
      -v kb="$kb" -v inb="$input" -v outb="$output" -v dict="$dict" -v p="$perl_s" -v q="$sed_s" '
    function ratio(peer) { return peer == "" ? "-" : sprintf("%.1fx", peer / s) }
    BEGIN {
      printf "%-8s %7s %-8s %-10s %9.3f %9.1f %9.1f %6.2f %9s %9s\n", size, entries, mix, tool, s,
        inb / 1e6 / s, kb / 1024, kb * 1024 / (inb + outb + dict), ratio(p), ratio(q)
    }'
done

# The goals.
goal() { printf '%-62s %s\n' "$1" "$2"; }
echo
tag=10MB-1000-occur
if [ -n "${seconds[$tag/perl]:-}" ]; then
  best=$(awk -v p="${seconds[$tag/perl]}" -v q="${seconds[$tag/sed]}" 'BEGIN {print (p < q ? p : q)}')
  speedup=$(awk -v b="$best" -v s="${seconds[$tag/qem-j1]}" 'BEGIN {printf "%.0f", b / s}')
  goal "10 MB, 1,000 entries, one thread: ${speedup}x the faster peer (goal 100x)" \
    "$([ "$speedup" -ge 100 ] && echo met || echo NOT met)"
  extra=$(awk -v a="${seconds[10MB-10000-sparse/qem-j1]}" -v b="${seconds[$tag/qem-j1]}" \
    'BEGIN {printf "%.0f", (a / b - 1) * 100}')
  goal "9,000 never-occurring entries more: +${extra}% time (goal under 50%)" \
    "$([ "$extra" -lt 50 ] && echo met || echo NOT met)"
  for row in "${rows[@]}"; do
    read -r rtag tool secs kb input output dict <<<"$row"
    [ "$rtag" = "$tag" ] && [ "$tool" = qem-j1 ] || continue
    times=$(awk -v kb="$kb" -v t="$((input + output + dict))" 'BEGIN {printf "%.2f", kb * 1024 / t}')
    goal "peak memory ${times}x input+output+dictionary (goal under 3x)" \
      "$(awk -v x="$times" 'BEGIN {print (x < 3 ? "met" : "NOT met")}')"
  done
fi

if [ $micro -eq 1 ] && [ $report_only -eq 0 ]; then
  echo
  "$build/bench/engine/bench_engine" --benchmark_min_time=0.2
fi

if [ $failed -ne 0 ]; then
  echo "Some outputs differ." >&2
  exit 1
fi
echo "Every output identical."
