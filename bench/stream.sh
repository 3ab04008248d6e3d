#!/usr/bin/env bash
# The streaming benchmark: qem2txt-cli on an input far larger than its
# memory use, from a file and through a pipe, on one thread and on every
# core, against the floor of reading and writing the same bytes; then the
# thread scaling on 60 MB. Checks that every output is identical and prints
# throughput, peak memory and the goals.
#
#   bench/stream.sh            2 GB (and 60 MB for the threads)
#   bench/stream.sh --quick    500 MB
# Called by bench/run.sh; uses its release build in build-bench/.
set -euo pipefail
cd "$(dirname "$0")/.."

size_mb=2000
for arg in "$@"; do
  case "$arg" in
    --quick) size_mb=500 ;;
    *) echo "usage: bench/stream.sh [--quick]" >&2; exit 2 ;;
  esac
done

source bench/lib/build.sh
qem_bench_build qem2txt-cli qem-bench-workload
cli=$build/bin/qem2txt-cli
workload=$build/bench/engine/qem-bench-workload
cores=$(nproc)
export LC_ALL=C

work=$(mktemp -d "${TMPDIR:-/tmp}/qem-stream.XXXXXX")
trap 'rm -rf "$work"' EXIT

# run NAME COMMAND...: seconds and peak KB of one run into last_s / last_kb,
# the output's checksum into sums[NAME].
declare -A sums
run() {
  local name=$1; shift
  local start end
  start=$(date +%s%N)
  /usr/bin/time -f %M -o "$work/time.txt" "$@" >"$work/out.txt"
  end=$(date +%s%N)
  last_s=$(awk -v a="$start" -v b="$end" 'BEGIN {printf "%.3f", (b - a) / 1e9}')
  last_kb=$(tail -n 1 "$work/time.txt")
  sums[$name]=$(md5sum <"$work/out.txt" | cut -d' ' -f1)
  rm -f "$work/out.txt"
}

# best NAME RUNS COMMAND...: the fastest of RUNS runs into best_s / best_kb.
best() {
  local name=$1 count=$2; shift 2
  local i
  best_s=; best_kb=0
  for ((i = 0; i < count; i++)); do
    run "$name" "$@"
    if [ -z "$best_s" ] || awk -v a="$last_s" -v b="$best_s" 'BEGIN {exit !(a < b)}'; then
      best_s=$last_s
    fi
    if [ "$last_kb" -gt "$best_kb" ]; then best_kb=$last_kb; fi
  done
}

row() {  # NAME SECONDS KB BYTES
  printf '%-34s %8.2f s %9.0f MB/s %8.0f MB peak\n' "$1" "$2" \
    "$(awk -v b="$4" -v s="$2" 'BEGIN {print b / s / 1e6}')" "$(awk -v k="$3" 'BEGIN {print k / 1024}')"
}

goal() { printf '  %-72s %s\n' "$1" "$2"; }

echo "Making a ${size_mb} MB occur input..."
"$workload" $((size_mb * 1000 * 1000)) 1000 occur 1 "$work/big.qem" "$work/big.dic"
bytes=$(stat -c %s "$work/big.qem")
conv=("$cli" -c 1252 -d "$work/big.dic")

echo
echo "Streaming, ${size_mb} MB, occur mix, 1,000 entries ($cores cores)"
best floor 3 cat "$work/big.qem"
row "floor: cat file > pipe" "$best_s" "$best_kb" "$bytes"
best j1 1 "${conv[@]}" -j 1 "$work/big.qem"
j1_s=$best_s
row "qem2txt-cli -j 1 file" "$best_s" "$best_kb" "$bytes"
best jn 3 "${conv[@]}" -j "$cores" "$work/big.qem"
jn_s=$best_s jn_kb=$best_kb
row "qem2txt-cli -j $cores file" "$best_s" "$best_kb" "$bytes"
best pipe 3 sh -c "cat '$work/big.qem' | $(printf '%q ' "${conv[@]}") -j $cores"
pipe_s=$best_s pipe_kb=$best_kb
row "cat file | qem2txt-cli -j $cores" "$best_s" "$best_kb" "$bytes"
best lf 1 "${conv[@]}" -j "$cores" --line-break lf "$work/big.qem"
row "qem2txt-cli -j $cores --line-break lf" "$best_s" "$best_kb" "$bytes"

failed=0
for name in jn pipe; do
  if [ "${sums[$name]}" != "${sums[j1]}" ]; then
    echo "  output of $name differs from -j 1" >&2
    failed=1
  fi
done

# A 60 MB slice for the thread scaling (the cut may split a line: that does
# not matter here).
head -c $((60 * 1000 * 1000)) "$work/big.qem" >"$work/slice.qem"
slice=$(stat -c %s "$work/slice.qem")

echo
echo "Threads, 60 MB of the same input"
declare -A thread_s
for j in 1 2 4 8 $cores; do
  if [ "$j" -gt "$cores" ] || [ -n "${thread_s[$j]:-}" ]; then continue; fi
  best "t$j" 3 "${conv[@]}" -j "$j" "$work/slice.qem"
  thread_s[$j]=$best_s
  row "qem2txt-cli -j $j" "$best_s" "$best_kb" "$slice"
  if [ "${sums[t$j]}" != "${sums[t1]}" ]; then
    echo "  output of -j $j differs from -j 1" >&2
    failed=1
  fi
done

echo
echo "Goals"
gbs=$(awk -v b="$bytes" -v s="$jn_s" 'BEGIN {printf "%.2f", b / s / 1e9}')
goal "${size_mb} MB at -j $cores: $gbs GB/s (goal >= 1 GB/s)" \
  "$(awk -v x="$gbs" 'BEGIN {print (x >= 1 ? "met" : "NOT met")}')"
peak=$(( (jn_kb > pipe_kb ? jn_kb : pipe_kb) / 1024 ))
goal "peak memory $peak MB (goal under 256 MB)" "$([ "$peak" -lt 256 ] && echo met || echo NOT met)"
slower=
prev=
for j in 1 2 4 8 $cores; do
  if [ -z "${thread_s[$j]:-}" ]; then continue; fi
  if [ -n "$prev" ] && awk -v a="${thread_s[$j]}" -v b="${thread_s[$prev]}" \
    'BEGIN {exit !(a > b * 1.05)}'; then
    slower="$slower -j $j slower than -j $prev;"
  fi
  prev=$j
done
goal "60 MB: -j N never slower than -j N/2 (5% noise allowed)" \
  "$([ -z "$slower" ] && echo met || echo "NOT met:$slower")"
scale=$(awk -v a="${thread_s[1]}" -v b="${thread_s[$cores]}" 'BEGIN {printf "%.1f", a / b}')
want=$(awk -v c="$cores" 'BEGIN {printf "%.1f", c * 8 / 15}')
goal "60 MB: -j $cores ${scale}x -j 1 (goal ${want}x, 8x on 15 cores)" \
  "$(awk -v x="$scale" -v w="$want" 'BEGIN {print (x >= w ? "met" : "NOT met")}')"
goal "outputs identical for every -j, file and pipe" "$([ $failed -eq 0 ] && echo met || echo NOT met)"
echo "  (-j 1 on ${size_mb} MB: $(awk -v b="$bytes" -v s="$j1_s" 'BEGIN {printf "%.0f", b / s / 1e6}') MB/s, the engine's single-thread speed on this mix)"
exit $failed
