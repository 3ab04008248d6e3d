#!/usr/bin/env bash
# The dictionary shapes that real users keep and that are hardest for the
# engine, each converted by qem2txt-cli (whole process, one thread unless
# said) against perl, GNU sed and the floor of reading and writing the same
# bytes (qem-bench-copy), with every output checked identical. Prints one
# table, stamped with the commit and the machine, then the goals.
#
#   bench/shapes.sh [--quick] [SHAPE...]
#
# SHAPE (default: all, in this order):
#   shorthand  1,000 ^codes whose phrases hold other codes (2-3 deep), 2 MB of
#              English-like lines with 1-4 codes each
#   steno      50,000 chords of 2-6 letters to words holding other chords,
#              10 MB of chords and spaces (the peers, at 50,000 substitutions
#              a line, on the first 300 lines)
#   prefix     keys "a" x 100 down to "a", to "[n]", on 10 MB of runs of a/A
#   sweep      the same with 10, 25, 50, 100 and 200 keys: linear in keys?
#   translit   a Cyrillic-to-Latin table in UTF-8 (nearly every character
#              replaced) against the same table and text in windows-1251
#   cascade    the heavy cascades of bench/run.sh (1,000 entries), 10 MB
#   parallel   the heavy cascades on every core against one thread, 100 MB
#              (QEM_BENCH_GB=1: 1 GB), and on 2, 4 and 8 threads
#   kana       932 kana/kanji text whose output grows 33-fold: ns per
#              replacement
# --quick: 2 MB texts (50 MB for parallel) and single runs.
# Uses the release build of bench/run.sh (build-bench/, or
# $QEM_BENCH_BUILD_DIR), brought up to date first.
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/lib/timing.sh
source bench/lib/peers.sh

all=(shorthand steno prefix sweep translit cascade parallel kana)
quick=0 chosen=()
for arg in "$@"; do
  case "$arg" in
    --quick) quick=1 ;;
    -h | --help) sed -n '2,/^set -euo/p' "$0" | sed '$d; s/^# \{0,1\}//'; exit 0 ;;
    *)
      [[ " ${all[*]} " == *" $arg "* ]] || { echo "shapes.sh: no shape '$arg' (${all[*]})" >&2; exit 2; }
      chosen+=("$arg")
      ;;
  esac
done
[ ${#chosen[@]} -gt 0 ] || chosen=("${all[@]}")

source bench/lib/build.sh
qem_bench_build qem2txt-cli qem-bench-workload qem-bench-copy
cli=$build/bin/qem2txt-cli
workload=$build/bench/engine/qem-bench-workload
copy=$build/bench/engine/qem-bench-copy
make_shape=bench/make_shapes.py

work=$(mktemp -d "${TMPDIR:-/tmp}/qem-shapes.XXXXXX")
trap 'rm -rf "$work"' EXIT
export LC_ALL=C
cores=$(nproc)
declare -A seconds memory
failed=0
goals=()

if [ $quick -eq 1 ]; then
  mb=2000000 runs=1 peer_runs=1 parallel_mb=50
else
  mb=10000000 runs=3 peer_runs=1 parallel_mb=100
fi
[ "${QEM_BENCH_GB:-0}" = 1 ] && parallel_mb=1000

row() {  # SHAPE TOOL INPUT-BYTES
  local tag=$1 tool=$2 bytes=$3
  local s=${seconds[$tag/$tool]} p=${seconds[$tag/perl]:-} q=${seconds[$tag/sed]:-} l=${seconds[$tag/limit]:-}
  awk -v tag="$tag" -v tool="$tool" -v s="$s" -v b="$bytes" -v kb="${memory[$tag/$tool]}" \
    -v p="$p" -v q="$q" -v l="$l" '
    function ratio(peer) { return peer == "" || tool == "perl" || tool == "sed" || tool == "limit" ? "-" : sprintf("%.1fx", peer / s) }
    BEGIN {
      lim = (l == "" || tool == "limit") ? "-" : sprintf("%.1fx", s / l)
      printf "%-22s %-9s %9.3f %9.1f %8.1f %9s %9s %8s\n", tag, tool, s, b / 1e6 / s, kb / 1024,
        ratio(p), ratio(q), lim
    }'
}

goal() { goals+=("$(printf '%-78s %s' "$1" "$2")"); }
at_least() { awk -v a="$1" -v b="$2" 'BEGIN {print (a + 0 >= b + 0 ? "met" : "NOT met")}'; }
at_most() { awk -v a="$1" -v b="$2" 'BEGIN {print (a + 0 <= b + 0 ? "met" : "NOT met")}'; }
times() { awk -v a="$1" -v b="$2" 'BEGIN {printf "%.1f", a / b}'; }

# convert TAG CODEPAGE TEXT DICTIONARY [JOBS]: qem2txt-cli and the floor.
convert() {
  local tag=$1 cp=$2 text=$3 dic=$4 jobs=${5:-1}
  measure "$tag/qem-j$jobs" $runs "$work/$tag.qem.out" "$cli" -c "$cp" -j "$jobs" -d "$dic" "$text"
  measure "$tag/limit" $runs "$work/limit.out" "$copy" "$text" "$(stat -c %s "$work/$tag.qem.out")"
  rm -f "$work/limit.out"
}

# shape TAG CODEPAGE TEXT DICTIONARY MODE [ICONV-NAME]: one whole row.
shape() {
  local tag=$1 cp=$2 text=$3 dic=$4 mode=$5 name=${6:-}
  convert "$tag" "$cp" "$text" "$dic"
  run_peers "$tag" "$mode" "$text" "$dic" "$name" "$work/$tag.qem.out"
  local bytes tool
  bytes=$(stat -c %s "$text")
  for tool in qem-j1 perl sed limit; do row "$tag" "$tool" "$bytes"; done
}

peer_goal() {  # TAG WHAT TIMES
  local x
  x=$(times "${seconds[$1/perl]}" "${seconds[$1/qem-j1]}")
  goal "$2: ${x}x perl (goal ${3}x)" "$(at_least "$x" "$3")"
}

echo "Dictionary shapes on $(bench_stamp)"
echo "medians of $runs runs ($peer_runs for the peers); whole processes"
echo
printf '%-22s %-9s %9s %9s %8s %9s %9s %8s\n' shape tool seconds MB/s "peak MB" "vs perl" "vs sed" "x floor"

for name in "${chosen[@]}"; do
  case $name in
    shorthand)
      python3 "$make_shape" shorthand "$work/sh.txt" "$work/sh.dic" 2000000
      shape shorthand 1252 "$work/sh.txt" "$work/sh.dic" bytes
      peer_goal shorthand "shorthand, 1,000 codes, 2 MB" 100
      ;;
    steno)
      python3 "$make_shape" steno "$work/st.txt" "$work/st.dic" "$mb"
      convert steno 1252 "$work/st.txt" "$work/st.dic"
      row steno qem-j1 "$(stat -c %s "$work/st.txt")"
      row steno limit "$(stat -c %s "$work/st.txt")"
      head -n 300 "$work/st.txt" >"$work/st300.txt"
      shape steno-300-lines 1252 "$work/st300.txt" "$work/st.dic" bytes
      x=$(awk -v s="${seconds[steno/qem-j1]}" -v b="$(stat -c %s "$work/st.txt")" 'BEGIN {printf "%.1f", b / 1e6 / s}')
      goal "stenography, 50,000 chords: $x MB/s (goal 25 MB/s)" "$(at_least "$x" 25)"
      rm -f "$work"/st*
      ;;
    prefix)
      python3 "$make_shape" prefix "$work/pf.txt" "$work/pf.dic" "$mb" 100
      shape prefix-100 1252 "$work/pf.txt" "$work/pf.dic" bytes
      peer_goal prefix-100 "longest-first prefix keys, 100 keys" 10
      ;;
    sweep)
      bytes=$mb
      keys_list=(10 25 50 100 200)
      for keys in "${keys_list[@]}"; do
        python3 "$make_shape" prefix "$work/sw.txt" "$work/sw.dic" "$bytes" "$keys"
        convert "sweep-$keys" 1252 "$work/sw.txt" "$work/sw.dic"
        row "sweep-$keys" qem-j1 "$(stat -c %s "$work/sw.txt")"
      done
      # How much faster than the keys the time grows, at worst, from one
      # count to the next (1.0: in proportion; the fixed costs make it less).
      worst=$(for ((i = 1; i < ${#keys_list[@]}; i++)); do
        a=${keys_list[i - 1]} b=${keys_list[i]}
        awk -v ta="${seconds[sweep-$a/qem-j1]}" -v tb="${seconds[sweep-$b/qem-j1]}" -v a="$a" -v b="$b" \
          'BEGIN {printf "%.2f\n", (tb / ta) / (b / a)}'
      done | sort -n | tail -n 1)
      goal "prefix keys 10 to 200: time grows at most ${worst}x as fast as the keys (goal 1.2)" \
        "$(at_most "$worst" 1.2)"
      rm -f "$work"/sw* "$work"/sweep-*
      ;;
    translit)
      python3 "$make_shape" translit "$work/tr8.txt" "$work/tr8.dic" "$mb"
      shape translit-utf8 utf-8 "$work/tr8.txt" "$work/tr8.dic" utf8
      iconv -f UTF-8 -t CP1251 "$work/tr8.txt" >"$work/tr1.txt"
      iconv -f UTF-8 -t CP1251 "$work/tr8.dic" >"$work/tr1.dic"
      shape translit-1251 1251 "$work/tr1.txt" "$work/tr1.dic" iconv CP1251
      x=$(times "${seconds[translit-utf8/qem-j1]}" "${seconds[translit-1251/qem-j1]}")
      goal "transliteration: UTF-8 ${x}x the time of the same in 1251 (goal 1.5x)" "$(at_most "$x" 1.5)"
      rm -f "$work"/tr*
      ;;
    cascade)
      "$workload" "$mb" 1000 cascade 1 "$work/hc.txt" "$work/hc.dic"
      shape heavy-cascade 1252 "$work/hc.txt" "$work/hc.dic" bytes
      peer_goal heavy-cascade "heavy cascades, 1,000 entries" 100
      rm -f "$work"/hc*
      ;;
    parallel)
      "$workload" $((parallel_mb * 1000000)) 1000 cascade 1 "$work/pl.txt" "$work/pl.dic"
      bytes=$(stat -c %s "$work/pl.txt")
      tag=parallel-${parallel_mb}MB
      convert "$tag" 1252 "$work/pl.txt" "$work/pl.dic" 1
      row "$tag" qem-j1 "$bytes"
      row "$tag" limit "$bytes"
      for jobs in 2 4 8 "$cores"; do
        [ "$jobs" -le "$cores" ] || continue
        measure "$tag/qem-j$jobs" $runs "$work/pl-j.out" "$cli" -c 1252 -j "$jobs" -d "$work/pl.dic" "$work/pl.txt"
        same_output "$work/$tag.qem.out" "$work/pl-j.out" "$tag: -j $jobs"
        row "$tag" "qem-j$jobs" "$bytes"
        x=$(times "${seconds[$tag/qem-j1]}" "${seconds[$tag/qem-j$jobs]}")
        need=$(awk -v j="$jobs" 'BEGIN {printf "%.1f", 2 * j / 3}')
        [ "$jobs" = "$cores" ] && need=$(awk -v n="$need" 'BEGIN {print (n > 10 ? n : 10)}')
        goal "$parallel_mb MB, $jobs threads: ${x}x one thread (goal ${need}x)" "$(at_least "$x" "$need")"
      done
      rm -f "$work"/pl*
      ;;
    kana)
      count=$(python3 "$make_shape" kana "$work/kn.txt" "$work/kn.dic")
      shape kana-932 932 "$work/kn.txt" "$work/kn.dic" iconv CP932
      grow=$(times "$(stat -c %s "$work/kana-932.qem.out")" "$(stat -c %s "$work/kn.txt")")
      ns=$(awk -v s="${seconds[kana-932/qem-j1]}" -v n="$count" 'BEGIN {printf "%.0f", s * 1e9 / n}')
      goal "932 kana/kanji, output ${grow}x the input, $count replacements: $ns ns each (goal 100)" \
        "$(at_most "$ns" 100)"
      ;;
  esac
  rm -f "$work"/*.qem.out
done

echo
printf '%s\n' "${goals[@]}"
if [ $failed -ne 0 ]; then
  echo "Some outputs differ." >&2
  exit 1
fi
echo "Every output identical."
