#!/usr/bin/env bash
# What spreading qem2txt-cli over hosts with GNU parallel and ssh costs: a big
# input through qem2txt-parallel on two hosts that are an ssh server of the
# run's own on loopback (tests/cli_engine/ssh_loopback.sh), against a single
# local run on every core, and where the time goes: parallel cutting the
# file and starting jobs here (no ssh), the same over ssh with cat for the
# conversion (ssh and the transfer both ways), one ssh connection carrying
# the whole file, and one ssh login. Best of three runs each; every converted
# output must equal the local one.
#
#   bench/parallel.sh            1 GB, blocks of 10 MB
#   bench/parallel.sh --quick    200 MB
# Uses the release build in build-bench/, brought up to date first.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

size_mb=1000
for arg in "$@"; do
  case "$arg" in
    --quick) size_mb=200 ;;
    *) echo "usage: bench/parallel.sh [--quick]" >&2; exit 2 ;;
  esac
done
for tool in parallel rsync; do
  command -v $tool >/dev/null || { echo "$tool is not installed (scripts/packages.d)" >&2; exit 2; }
done

source bench/lib/build.sh
qem_bench_build qem2txt-cli qem-bench-workload
cli=$build/bin/qem2txt-cli
workload=$build/bench/engine/qem-bench-workload
cores=$(nproc)
per_host=$(((cores + 1) / 2))
block=10M
export LC_ALL=C

work=$(mktemp -d "${TMPDIR:-/tmp}/qem-parallel.XXXXXX")
source tests/cli_engine/ssh_loopback.sh
trap 'qem_ssh_stop; rm -rf "$work"' EXIT
mkdir -m 700 "$work/ssh" "$work/home"
qem_ssh_start "$work/ssh" || { echo "no ssh server here: nothing measured" >&2; exit 2; }
export HOME=$work/home  # parallel's own notes
ssh="ssh -F $QEM_SSH_CONFIG"
hosts="$per_host/qem-host-1,$per_host/qem-host-2"

# timed NAME COMMAND...: the best wall seconds of three runs into secs[NAME]
# (the machine is shared: the best run is the one least disturbed), the
# output's checksum into sums[NAME].
declare -A secs sums
timed() {
  local name=$1 start end seconds
  shift
  secs[$name]=
  for _ in 1 2 3; do
    start=$(date +%s%N)
    "$@" >"$work/out.txt"
    end=$(date +%s%N)
    seconds=$(awk -v a="$start" -v b="$end" 'BEGIN {printf "%.2f", (b - a) / 1e9}')
    if [ -z "${secs[$name]}" ] || awk -v a="$seconds" -v b="${secs[$name]}" 'BEGIN {exit !(a < b)}'; then
      secs[$name]=$seconds
    fi
    sums[$name]=$(md5sum <"$work/out.txt" | cut -d' ' -f1)
    rm -f "$work/out.txt"
  done
}
row() {  # NAME LABEL
  printf '  %-58s %7.2f s %7.0f MB/s\n' "$2" "${secs[$1]}" \
    "$(awk -v b="$bytes" -v s="${secs[$1]}" 'BEGIN {print b / s / 1e6}')"
}

echo "Making a ${size_mb} MB occur input..."
"$workload" $((size_mb * 1000 * 1000)) 1000 occur 1 "$work/big.qem" "$work/big.dic"
bytes=$(stat -c %s "$work/big.qem")
blocks=$(((bytes + 10 * 1024 * 1024 - 1) / (10 * 1024 * 1024)))
cut_end=(--regexp --recend '[\x00-\x7F]\n')
spread=(parallel -k --block "$block" "${cut_end[@]}" --pipepart -a "$work/big.qem")

echo
echo "GNU parallel over ssh, ${size_mb} MB, occur mix, 1,000 entries ($cores cores;"
echo "two hosts on loopback with $per_host jobs each, blocks of $block: $blocks jobs)"
timed floor cat "$work/big.qem"
row floor "floor: cat file > file"
timed local "$cli" -c 1252 -d "$work/big.dic" -j "$cores" "$work/big.qem"
row local "qem2txt-cli -j $cores (one local run)"
timed here "${spread[@]}" -j "$cores" "$cli" -c 1252 -d "$work/big.dic" -j 1
row here "parallel --pipepart here, $cores jobs of -j 1 (no ssh)"
timed here_lf parallel -k --block "$block" --recend '\n' --pipepart -a "$work/big.qem" -j "$cores" \
  "$cli" -c 1252 -d "$work/big.dic" -j 1
row here_lf "  the same cut after any LF (no regular expression)"
timed nul_check sh -c "! grep -qaP '\\x00' '$work/big.qem'"
row nul_check "  the script's look for a NUL first (grep -P)"
timed stream sh -c "$ssh qem-host-1 cat <'$work/big.qem'"
row stream "one ssh connection, the whole file through cat"
timed carry "${spread[@]}" --ssh "$ssh" -S "$hosts" cat
row carry "parallel --pipepart over ssh, cat on the hosts"
timed script "$root/scripts/qem2txt-parallel" --ssh "$ssh" -S "$hosts" --cli "$cli" \
  --block "$block" -c 1252 -d "$work/big.dic" "$work/big.qem"
row script "qem2txt-parallel over ssh, -j 1 per job"
timed script_pipe sh -c "cat '$work/big.qem' | $(printf '%q ' "$root/scripts/qem2txt-parallel" --ssh "$ssh" \
  -S "$hosts" --cli "$cli" --block "$block" -c 1252 -d "$work/big.dic")"
row script_pipe "qem2txt-parallel over ssh from a pipe (head -z, --pipe)"
timed script_j2 "$root/scripts/qem2txt-parallel" --ssh "$ssh" -S "$(((per_host + 1) / 2))/qem-host-1,$(((per_host + 1) / 2))/qem-host-2" \
  --cli "$cli" --block 50M -j 2 -c 1252 -d "$work/big.dic" "$work/big.qem"
row script_j2 "qem2txt-parallel over ssh, half the jobs of -j 2, blocks 50M"

start=$(date +%s%N)
for _ in $(seq 1 20); do $ssh qem-host-1 true; done
login_ms=$(awk -v a="$start" -v b="$(date +%s%N)" 'BEGIN {printf "%.0f", (b - a) / 20 / 1e6}')

# Many files: 100 of 1 MB, each a job of its own with --each (its input sent
# and its result brought back by rsync, each over a login of its own),
# against one local run writing them into a folder.
mkdir "$work/files"
head -c $((100 * 1000 * 1000)) "$work/big.qem" | split -d -a 3 -b 1000000 --additional-suffix=.qem - "$work/files/f"
files_bytes=$((100 * 1000 * 1000))
each_s=$(
  start=$(date +%s%N)
  "$root/scripts/qem2txt-parallel" --ssh "$ssh" -S "$hosts" --cli "$cli" --each -c 1252 \
    -d "$work/big.dic" "$work/files/"*.qem
  awk -v a="$start" -v b="$(date +%s%N)" 'BEGIN {printf "%.2f", (b - a) / 1e9}'
)
cat "$work/files/"*.txt | md5sum | cut -d' ' -f1 >"$work/each.sum"
rm -f "$work/files/"*.txt
start=$(date +%s%N)
"$cli" -c 1252 -d "$work/big.dic" -j "$cores" --output-dir "$work/files-out" "$work/files/"*.qem
local_files_s=$(awk -v a="$start" -v b="$(date +%s%N)" 'BEGIN {printf "%.2f", (b - a) / 1e9}')

failed=0
[ "$(cat "$work/each.sum")" = "$(cat "$work/files-out/"*.txt | md5sum | cut -d' ' -f1)" ] ||
  { echo "  the results of --each differ from the local ones" >&2; failed=1; }
[ "${sums[carry]}" = "${sums[floor]}" ] && [ "${sums[stream]}" = "${sums[floor]}" ] || { echo "  the input carried over ssh came back changed" >&2; failed=1; }
for name in here here_lf script script_pipe script_j2; do
  [ "${sums[$name]}" = "${sums[local]}" ] || { echo "  output of $name differs from the local run" >&2; failed=1; }
done

echo
echo "Many files: 100 of 1 MB"
printf '  %-58s %7.2f s %7.0f MB/s\n' "qem2txt-cli -j $cores --output-dir (one local run)" "$local_files_s" \
  "$(awk -v b="$files_bytes" -v s="$local_files_s" 'BEGIN {print b / s / 1e6}')"
printf '  %-58s %7.2f s %7.0f MB/s\n' "qem2txt-parallel --each over ssh, 100 jobs" "$each_s" \
  "$(awk -v b="$files_bytes" -v s="$each_s" 'BEGIN {print b / s / 1e6}')"
printf '  %-58s %7.0f ms\n' "  a file's cost over ssh, $((2 * per_host)) at once" \
  "$(awk -v e="$each_s" -v p=$((2 * per_host)) 'BEGIN {print e / 100 * p * 1000}')"

echo
echo "Where the time goes"
awk -v l="${secs[local]}" -v h="${secs[here]}" -v f="${secs[here_lf]}" -v c="${secs[carry]}" \
  -v s="${secs[script]}" -v ms="$login_ms" -v n="$blocks" -v p=$((2 * per_host)) 'BEGIN {
  printf "  %-58s %7.2f s\n", "ssh and spreading over the local run (script - local)", s - l
  printf "  %-58s %7.2f s\n", "cutting and jobs here, no ssh (parallel here - local)", h - l
  printf "  %-58s %7.2f s\n", "  of it the regular expression (parallel here - cut at LF)", h - f
  printf "  %-58s %7.2f s\n", "ssh and transfer of input and output (cat over ssh)", c
  printf "  %-58s %7.0f ms\n", "one ssh login", ms
  printf "  %-58s %7.2f s\n", "logins: one per block, " p " at once (" n " x login / " p ")", n * ms / 1000 / p
}'
echo "  outputs identical to the local run: $([ $failed -eq 0 ] && echo yes || echo NO)"
echo "  load average at the end: $(cut -d' ' -f1-3 /proc/loadavg)"
exit $failed
