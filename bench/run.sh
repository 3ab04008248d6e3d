#!/usr/bin/env bash
# The conversion benchmark, in one command: builds a release build in
# build-bench/, makes the workloads, converts each with qem2txt-cli (one
# thread and all cores), the reference engine, perl and GNU sed (the same
# dictionary as literal, case-insensitive, global replacements in dictionary
# order; under LC_ALL=C for Latin text, in a UTF-8 locale with `perl -CSD`
# and `use utf8` for other scripts, on the text converted to UTF-8), and
# the limit (qem-bench-copy: reading the input, copying it into a result of
# the output's size and writing that), checks that every output is
# identical and prints a table of median times, MB/s, peak memory and the
# ratios to the peers and to the limit, then the goals.
#
# Two parts: the matrix of Latin documents (1, 10, 50 MB; 10 to 10,000
# entries; the occur, sparse and cascade mixes) and the shapes at 10 MB:
# Cyrillic in UTF-8 and, the same characters, in windows-1251; full-width
# letters in 932 (double-byte keys); a 56-entry transliteration table; tiny
# dictionaries (one key that never occurs, three keys); heavy cascades.
#
#   bench/run.sh            the full set (about half an hour)
#   bench/run.sh --quick    1 and 10 MB only, fewer runs (a few minutes)
#   bench/run.sh --micro    also the Google Benchmark micro benchmarks
#   bench/run.sh --report   the table of the last run again, measuring nothing
#   bench/run.sh --shapes   only bench/shapes.sh (with --quick: its quick form)
# Then bench/shapes.sh: the dictionary shapes of real users that are hardest
# for the engine, each against perl, sed and the floor, and their goals
# (QEM_BENCH_GB=1 adds 1 GB on every core). It ends with bench/stream.sh,
# the streaming throughput and memory, and bench/stats.sh, --stats against
# plain conversion.
# The measurements are kept in build-bench/bench-results.txt.
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/lib/timing.sh
source bench/lib/peers.sh
root=$(pwd)

quick=0 micro=0 report_only=0 shapes_only=0
for arg in "$@"; do
  case "$arg" in
    --quick) quick=1 ;;
    --micro) micro=1 ;;
    --report) report_only=1 ;;
    --shapes) shapes_only=1 ;;
    *) echo "usage: bench/run.sh [--quick] [--micro] [--report] [--shapes]" >&2; exit 2 ;;
  esac
done
if [ $shapes_only -eq 1 ]; then
  exec bash bench/shapes.sh $([ $quick -eq 1 ] && echo --quick)
fi
build=${QEM_BENCH_BUILD_DIR:-$PWD/build-bench}
results=$build/bench-results.txt
declare -A seconds memory
failed=0

measure_all() {
source scripts/lib/deps.sh
qem_install_packages test

source bench/lib/build.sh
qem_bench_build qem2txt-cli qem-bench-workload qem-bench-reference qem-bench-copy bench_engine
cli=$build/bin/qem2txt-cli
workload=$build/bench/engine/qem-bench-workload
reference=$build/bench/engine/qem-bench-reference
copy=$build/bench/engine/qem-bench-copy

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

# record TAG TOOL...: a result line per tool, with the sizes of the row.
record() {
  local tag=$1 tool input output dict; shift
  input=$(stat -c %s "$row_text") output=$(stat -c %s "$work/qem.out") dict=$(stat -c %s "$row_dic")
  for tool in "$@"; do
    echo "$tag $tool ${seconds[$tag/$tool]} ${memory[$tag/$tool]} $input $output $dict" >>"$results"
  done
}

# The limit of a row: the same bytes read, copied and written.
measure_limit() {
  measure "$1/limit" $runs "$work/limit.out" "$copy" "$row_text" "$(stat -c %s "$work/qem.out")"
}

# shape TAG CODEPAGE ICONV-NAME TEXT DICTIONARY PEERS: one row of the shapes.
# PEERS is "bytes" (the peers on the bytes, under LC_ALL=C), "utf8" (the
# text is UTF-8 already; the peers in C.UTF-8) or "iconv" (the peers on the
# text converted to UTF-8, their output converted back).
shape() {
  local tag=$1 cp=$2 iconv_name=$3 peers=$6
  row_text=$4 row_dic=$5
  measure "$tag/qem-j1" $runs "$work/qem.out" "$cli" -c "$cp" -j 1 -d "$row_dic" "$row_text"
  measure "$tag/qem-j$cores" $runs "$work/qem-all.out" "$cli" -c "$cp" -j "$cores" -d "$row_dic" "$row_text"
  same_output "$work/qem.out" "$work/qem-all.out" "$tag -j $cores"
  measure_limit "$tag"
  local tools=("qem-j1" "qem-j$cores" limit)
  if [ "$peers" != none ]; then
    run_peers "$tag" "$peers" "$row_text" "$row_dic" "$iconv_name" "$work/qem.out"
    tools+=(perl sed)
  fi
  record "$tag" "${tools[@]}"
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
      row_text=$text row_dic=$dic
      measure "$tag/qem-j1" $runs "$work/qem.out" "$cli" -c 1252 -j 1 -d "$dic" "$text"
      measure "$tag/qem-j$cores" $runs "$work/qem-all.out" "$cli" -c 1252 -j "$cores" -d "$dic" "$text"
      same_output "$work/qem.out" "$work/qem-all.out" "$tag -j $cores"
      tools=("qem-j1" "qem-j$cores")
      if [ "$entries" -eq 1000 ] && [ "$mix" = occur ]; then
        measure_limit "$tag"
        tools+=(limit)
      fi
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
      record "$tag" "${tools[@]}"
    done
  done
  rm -f "$work"/*.out
done

# The shapes, at 10 MB (1 MB with --quick: the peers take minutes on 10 MB
# of UTF-8). The Cyrillic text in windows-1251 is the UTF-8 one converted:
# the same characters, the same work.
if [ $quick -eq 1 ]; then mb=1000000 ss=1MB; else mb=10000000 ss=10MB; fi
"$workload" $mb 1000 occur 1 "$work/cyr8.txt" "$work/cyr8-1000.dic" cyrillic-utf8
shape ${ss}-1000-utf8-cyrillic utf-8 UTF-8 "$work/cyr8.txt" "$work/cyr8-1000.dic" utf8
iconv -f UTF-8 -t CP1251 "$work/cyr8.txt" >"$work/cyr1.txt"
iconv -f UTF-8 -t CP1251 "$work/cyr8-1000.dic" >"$work/cyr1-1000.dic"
shape ${ss}-1000-1251-samecyr 1251 CP1251 "$work/cyr1.txt" "$work/cyr1-1000.dic" iconv
"$workload" $mb 100 occur 1 "$work/cyr8.txt" "$work/cyr8-100.dic" cyrillic-utf8
shape ${ss}-100-utf8-cyrillic utf-8 UTF-8 "$work/cyr8.txt" "$work/cyr8-100.dic" utf8
iconv -f UTF-8 -t CP1251 "$work/cyr8-100.dic" >"$work/cyr1-100.dic"
shape ${ss}-100-1251-samecyr 1251 CP1251 "$work/cyr1.txt" "$work/cyr1-100.dic" iconv
"$workload" $mb 1000 occur 1 "$work/fw.txt" "$work/fw.dic" fullwidth-932
shape ${ss}-1000-932-fullwidth 932 CP932 "$work/fw.txt" "$work/fw.dic" iconv
"$workload" $mb 56 translit 1 "$work/latin.txt" "$work/translit.dic"
shape ${ss}-56-translit 1251 CP1251 "$work/latin.txt" "$work/translit.dic" bytes
"$workload" $mb 1 never 1 "$work/latin.txt" "$work/never.dic"
shape ${ss}-1-never 1252 CP1252 "$work/latin.txt" "$work/never.dic" bytes
"$workload" $mb 3 occur 1 "$work/latin.txt" "$work/three.dic"
shape ${ss}-3-tiny 1252 CP1252 "$work/latin.txt" "$work/three.dic" bytes
"$workload" $mb 1000 cascade 1 "$work/latin.txt" "$work/cascade.dic"
shape ${ss}-1000-heavycascade 1252 CP1252 "$work/latin.txt" "$work/cascade.dic" bytes
rm -f "$work"/*.out "$work"/*.txt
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
printf '%-5s %6s %-16s %-9s %8s %8s %8s %6s %8s %8s %8s\n' \
  size entries mix tool seconds MB/s "peak MB" "mem x" "vs perl" "vs sed" "x limit"
for row in "${rows[@]}"; do
  read -r tag tool secs kb input output dict <<<"$row"
  IFS=- read -r size entries mix <<<"$tag"
  perl_s=${seconds[$tag/perl]:-} sed_s=${seconds[$tag/sed]:-} limit_s=${seconds[$tag/limit]:-}
  awk -v size="$size" -v entries="$entries" -v mix="$mix" -v tool="$tool" -v s="$secs" \
      -v kb="$kb" -v inb="$input" -v outb="$output" -v dict="$dict" -v p="$perl_s" -v q="$sed_s" \
      -v l="$limit_s" '
    function ratio(peer) { return peer == "" ? "-" : sprintf("%.1fx", peer / s) }
    BEGIN {
      lim = (l == "" || tool == "limit") ? "-" : sprintf("%.1fx", s / l)
      printf "%-5s %6s %-16s %-9s %8.3f %8.1f %8.1f %6.2f %8s %8s %8s\n", size, entries, mix, tool, s,
        inb / 1e6 / s, kb / 1024, kb * 1024 / (inb + outb + dict), ratio(p), ratio(q), lim
    }'
done

# The goals.
goal() { printf '%-74s %s\n' "$1" "$2"; }
met() { awk -v a="$1" -v b="$2" 'BEGIN {print (a + 0 >= b + 0 ? "met" : "NOT met")}'; }
faster_peer() {
  awk -v p="${seconds[$1/perl]}" -v q="${seconds[$1/sed]}" 'BEGIN {print (p < q ? p : q)}'
}
# peer_goal TAG TEXT TIMES: the row's one-thread time against the faster peer.
peer_goal() {
  [ -n "${seconds[$1/perl]:-}" ] && [ -n "${seconds[$1/qem-j1]:-}" ] || return 0
  local times
  times=$(awk -v b="$(faster_peer "$1")" -v s="${seconds[$1/qem-j1]}" 'BEGIN {printf "%.1f", b / s}')
  goal "$2: ${times}x the faster peer (goal ${3}x)" "$(met "$times" "$3")"
}
echo
peer_goal 10MB-1000-occur "10 MB, 1,000 entries, one thread" 100
ss=10MB
[ -n "${seconds[10MB-1000-utf8-cyrillic/qem-j1]:-}" ] || ss=1MB
peer_goal $ss-1000-utf8-cyrillic "UTF-8, Cyrillic keys, $ss, 1,000 entries" 100
peer_goal $ss-1000-932-fullwidth "932, double-byte keys, $ss, 1,000 entries" 100
peer_goal $ss-1000-heavycascade "heavy cascades, $ss, 1,000 entries" 100
peer_goal $ss-56-translit "transliteration table, $ss" 1
peer_goal $ss-1-never "one key that never occurs, $ss" 1
peer_goal $ss-3-tiny "three keys, $ss" 1
for pair in $ss-1000-utf8-cyrillic:$ss-1000-1251-samecyr $ss-100-utf8-cyrillic:$ss-100-1251-samecyr; do
  a=${seconds[${pair%%:*}/qem-j1]:-} b=${seconds[${pair##*:}/qem-j1]:-}
  [ -n "$a" ] && [ -n "$b" ] || continue
  times=$(awk -v a="$a" -v b="$b" 'BEGIN {printf "%.2f", a / b}')
  goal "${pair%%:*}: UTF-8 ${times}x the same characters in 1251 (goal 1.5x)" \
    "$(awk -v x="$times" 'BEGIN {print (x <= 1.5 ? "met" : "NOT met")}')"
done
if [ -n "${seconds[10MB-10000-sparse/qem-j1]:-}" ]; then
  extra=$(awk -v a="${seconds[10MB-10000-sparse/qem-j1]}" -v b="${seconds[10MB-1000-occur/qem-j1]}" \
    'BEGIN {printf "%.0f", (a / b - 1) * 100}')
  goal "9,000 never-occurring entries more: +${extra}% time (goal under 50%)" \
    "$([ "$extra" -lt 50 ] && echo met || echo NOT met)"
fi
# Every row with a limit and without cascades: within 3x of it; every
# one-thread row: memory under 3x input + output + dictionary (rows of 1 MB
# are left out: the process's fixed memory outweighs their text).
worst_limit="" worst_memory=""
for row in "${rows[@]}"; do
  read -r rtag tool secs kb input output dict <<<"$row"
  [ "$tool" = qem-j1 ] || continue
  if [ -n "${seconds[$rtag/limit]:-}" ] && [[ "$rtag" != *cascade* ]]; then
    worst_limit=$(awk -v w="$worst_limit" -v t="$rtag" -v s="$secs" -v l="${seconds[$rtag/limit]}" \
      'BEGIN {x = s / l; split(w, a, " "); print (w == "" || x > a[1]) ? sprintf("%.1f %s", x, t) : w}')
  fi
  [[ "$rtag" == 1MB-* ]] && continue
  worst_memory=$(awk -v w="$worst_memory" -v t="$rtag" -v kb="$kb" -v total="$((input + output + dict))" \
    'BEGIN {x = kb * 1024 / total; split(w, a, " "); print (w == "" || x > a[1]) ? sprintf("%.2f %s", x, t) : w}')
done
if [ -n "$worst_limit" ]; then
  read -r x t <<<"$worst_limit"
  goal "without cascades, one thread: at most ${x}x the limit ($t; goal 3x)" \
    "$(awk -v x="$x" 'BEGIN {print (x <= 3 ? "met" : "NOT met")}')"
fi
if [ -n "$worst_memory" ]; then
  read -r x t <<<"$worst_memory"
  goal "peak memory at most ${x}x input+output+dictionary ($t; goal 3x)" \
    "$(awk -v x="$x" 'BEGIN {print (x < 3 ? "met" : "NOT met")}')"
fi

# The shapes of real dictionaries, then streaming: inputs larger than
# memory, through pipes, and the thread scaling.
if [ $report_only -eq 0 ]; then
  echo
  bash bench/shapes.sh $([ $quick -eq 1 ] && echo --quick) || failed=1
  echo
  bash bench/stream.sh $([ $quick -eq 1 ] && echo --quick) || failed=1
  echo
  bash bench/stats.sh $([ $quick -eq 1 ] && echo --quick) || failed=1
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
