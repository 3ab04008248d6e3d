# Sourced by the benchmark scripts: timing a command the same way in each.
# Needs $work, a scratch folder.

# qem_time_runs RUNS OUTPUT COMMAND...: runs COMMAND RUNS times (once only
# when the first run takes over ten seconds), what it prints into OUTPUT;
# sets qem_median_us, the median wall time in microseconds, and
# qem_peak_kb, the largest peak memory of the runs.
qem_time_runs() {
  local count=$1 output=$2 samples=() i start end kb
  shift 2
  qem_peak_kb=0
  for ((i = 0; i < count; i++)); do
    start=$(date +%s%N)
    /usr/bin/time -f %M -o "$work/time.txt" "$@" >"$output"
    end=$(date +%s%N)
    samples+=("$(((end - start) / 1000))")
    kb=$(tail -n 1 "$work/time.txt")
    [ "$kb" -gt "$qem_peak_kb" ] && qem_peak_kb=$kb
    [ $(((end - start) / 1000)) -gt 10000000 ] && break
  done
  qem_median_us=$(printf '%s\n' "${samples[@]}" | sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}')
}
