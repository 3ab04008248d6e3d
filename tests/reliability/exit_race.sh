#!/usr/bin/env bash
# Two instances of the desktop program, each holding its own version of a
# large dictionary, are closed at the same moment, several times over:
# "dic.txt" must afterwards be one of the two versions, complete, with
# nothing else left beside it. (Neither changed anything in its run, so the
# first, finding the file changed on disk by the second's start, leaves it.)
#   exit_race.sh PROGRAM [ROUNDS]
# Exits 77 (skipped) when no virtual display or window tool is at hand.
set -euo pipefail
program=$1
here=$(cd "$(dirname "$0")" && pwd)
rounds=${2:-5}
source "$here/desktop_windows.sh"
skip_without_desktop_tools exit_race
source "$(dirname "$0")/../../scripts/lib/virtual_display.sh"
qem_on_virtual_display QEM_RACE_INNER 1280x1024x24 "$0" "$@"
qem_session
fail() {
  echo "exit_race: FAILED: $*" >&2
  print_logs
  exit 1
}

qem_window_manager

mkdir "$work/app"
cp "$program" "$work/app/qem2txt"
# Two versions of about 8 MB each, as the exit save writes them (CR LF).
for version in 1 2; do
  awk -v v="$version" 'BEGIN { for (i = 0; i < 150000; i++)
    printf "key%d of version %d - the replacement of entry %d in version %d\r\n", i, v, i, v }' \
    >"$work/version$version"
done


declare -A won=([1]=0 [2]=0)
cd "$work"
for round in $(seq "$rounds"); do
  # Each instance loads the dictionary as it is when it starts.
  cp "$work/version1" "$work/app/dic.txt"
  "$work/app/qem2txt" >"$work/first.log" 2>&1 &
  first=$!
  pids+=($first)
  first_window=$(window_of "$first" "QEM to TXT")
  cp "$work/version2" "$work/app/dic.txt"
  "$work/app/qem2txt" >"$work/second.log" 2>&1 &
  second=$!
  pids+=($second)
  second_window=$(window_of "$second" "QEM to TXT")

  # Both exits at once: each save is under way before the other ends. The
  # order of the two closes alternates from round to round.
  order=("$first_window" "$second_window")
  [ $((round % 2)) -eq 0 ] && order=("$second_window" "$first_window")
  xdotool windowactivate --sync "${order[0]}" key --clearmodifiers alt+F4 \
    windowactivate --sync "${order[1]}" key --clearmodifiers alt+F4
  wait_gone "$first" "$first_window"
  wait_gone "$second" "$second_window"
  wait "$first" || fail "round $round: the first instance ended with $?"
  wait "$second" || fail "round $round: the second instance ended with $?"

  if cmp -s "$work/app/dic.txt" "$work/version1"; then
    won[1]=$((won[1] + 1))
  elif cmp -s "$work/app/dic.txt" "$work/version2"; then
    won[2]=$((won[2] + 1))
  else
    fail "round $round: dic.txt is neither version ($(wc -c <"$work/app/dic.txt") bytes)"
  fi
  leftovers=$(ls -A "$work/app" | grep -v -x -e qem2txt -e dic.txt || true)
  [ -z "$leftovers" ] || fail "round $round: left beside dic.txt: $leftovers"
done
echo "exit_race: $rounds rounds, dic.txt complete every time (first won ${won[1]}, second ${won[2]})"
