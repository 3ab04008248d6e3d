#!/usr/bin/env bash
# The real desktop program on a virtual display, ended in every way that is
# not the user's close, and by two instances at once:
#  1. two instances, each adding its own entry with Edit Dictionary, closed
#     one after the other and then at the same moment: both entries are in
#     "dic.txt";
#  2. SIGTERM, SIGHUP and SIGINT after an entry was added: the program ends
#     with status 0 and the exit save has written the entry;
#  3. a "dic.txt" that is a FIFO: the start shows "Cannot open file" at once
#     instead of hanging, and the exit leaves the FIFO and says so.
#   exit_requests.sh PROGRAM
# Exits 77 (skipped) when no virtual display or window tool is at hand.
set -euo pipefail
program=$1
here=$(cd "$(dirname "$0")" && pwd)
source "$here/desktop_windows.sh"
skip_without_desktop_tools exit_requests
source "$(dirname "$0")/../../scripts/lib/virtual_display.sh"
qem_on_virtual_display QEM_EXIT_REQUESTS_INNER 1280x1024x24 "$0" "$@"
qem_session
fail() {
  echo "exit_requests: FAILED: $*" >&2
  [ -n "${QEM_SCREEN_ON_FAILURE:-}" ] && xwd -root -silent >"$QEM_SCREEN_ON_FAILURE" 2>/dev/null
  print_logs
  [ -e "$work/app/dic.txt" ] && { echo "--- dic.txt:"; od -c "$work/app/dic.txt" | head; } >&2
  exit 1
}

qem_window_manager
mkdir "$work/app"
cp "$program" "$work/app/qem2txt"
cd "$work"


# Starts the program on a source file holding $1; its pid goes into $started.
start_on() {
  printf '%s' "$1" >"$work/$1.qem"
  "$work/app/qem2txt" "$work/$1.qem" >"$work/$1.log" 2>&1 &
  started=$!
  pids+=($started)
}

# In the main window $1: selects the whole source pane (the word $2) and adds
# the entry "$2 - $3" through Edit Dictionary (Ctrl+E), typing the
# replacement into the second field and pressing Enter.
add_entry() {
  local window=$1 key=$2 replacement=$3 pid dialog
  pid=$(xdotool getwindowpid "$window")
  xdotool windowactivate --sync "$window"
  xdotool key --clearmodifiers ctrl+a ctrl+e
  dialog=$(window_of "$pid" Form2)
  xdotool windowactivate --sync "$dialog"
  sleep 0.3
  xdotool key --clearmodifiers Tab
  xdotool type --delay 5 "$replacement"
  xdotool key --clearmodifiers Return
  for _ in $(seq 100); do
    [ -z "$(xdotool search --all --onlyvisible --pid "$pid" --name '^Form2$' 2>/dev/null)" ] && return 0
    sleep 0.05
  done
  fail "the entry dialog for $key did not close"
}

has_line() { tr -d '\r' <"$work/app/dic.txt" | grep -qxF -- "$1"; }

# 1. Two instances on "a - b", adding "$1 - $2" and "$3 - $4", closed one
# after the other ($5 = apart) or at the same moment ($5 = together, when one
# exit save waits for the other's and then merges): every entry is kept.
two_instances() {
  local how=$5 first second first_window second_window line
  printf 'a - b\r\n' >"$work/app/dic.txt"
  start_on "$1"
  first=$started
  first_window=$(window_of "$first" "QEM to TXT")
  start_on "$3"
  second=$started
  second_window=$(window_of "$second" "QEM to TXT")
  add_entry "$first_window" "$1" "$2"
  add_entry "$second_window" "$3" "$4"
  if [ "$how" = apart ]; then
    xdotool windowactivate --sync "$first_window" key --clearmodifiers alt+F4
    wait_gone "$first" "$first_window"
    has_line "$1 - $2" || fail "$how: the first instance's entry is not in dic.txt"
    xdotool windowactivate --sync "$second_window" key --clearmodifiers alt+F4
  else
    xdotool windowactivate --sync "$first_window" key --clearmodifiers alt+F4 \
      windowactivate --sync "$second_window" key --clearmodifiers alt+F4
  fi
  wait_gone "$first" "$first_window"
  wait_gone "$second" "$second_window"
  wait "$first" || fail "$how: the first instance ended with $?"
  wait "$second" || fail "$how: the second instance ended with $?"
  for line in "a - b" "$1 - $2" "$3 - $4"; do
    has_line "$line" || fail "$how: \"$line\" is missing from dic.txt"
  done
  [ "$(wc -l <"$work/app/dic.txt")" -eq 3 ] || fail "$how: dic.txt is not three lines"
  leftovers=$(ls -A "$work/app" | grep -v -x -e qem2txt -e dic.txt || true)
  [ -z "$leftovers" ] || fail "$how: left beside dic.txt: $leftovers"
  echo "exit_requests: two instances closed $how, both entries kept: ok"
}
two_instances one first two second apart
two_instances three third four fourth together

# 2. Each signal ends the program with its exit save.
for signal in TERM HUP INT; do
  printf 'a - b\r\n' >"$work/app/dic.txt"
  word=sig$(echo "$signal" | tr 'A-Z' 'a-z')
  start_on "$word"
  pid=$started
  window=$(window_of "$pid" "QEM to TXT")
  add_entry "$window" "$word" "by $signal"
  kill -s "$signal" "$pid"
  wait_gone "$pid"
  status=0
  wait "$pid" || status=$?
  [ "$status" -eq 0 ] || fail "SIG$signal: the program ended with status $status"
  has_line "$word - by $signal" || fail "SIG$signal: the entry added was not saved"
  has_line "a - b" || fail "SIG$signal: the old entry is gone"
  echo "exit_requests: SIG$signal ends the program with its exit save: ok"
done

# A signal while the entry dialog is up closes it as Cancel, then the window.
printf 'a - b\r\n' >"$work/app/dic.txt"
start_on modal
pid=$started
window=$(window_of "$pid" "QEM to TXT")
xdotool windowactivate --sync "$window" key --clearmodifiers ctrl+a ctrl+e
window_of "$pid" Form2 >/dev/null
kill -s TERM "$pid"
wait_gone "$pid"
wait "$pid" || fail "SIGTERM with the dialog up: the program ended with $?"
printf 'a - b\r\n' | cmp -s - "$work/app/dic.txt" || fail "SIGTERM with the dialog up changed dic.txt"
echo "exit_requests: SIGTERM with the entry dialog up: ok"

# 3. A FIFO as "dic.txt": refused at once, left alone at exit.
rm "$work/app/dic.txt"
mkfifo "$work/app/dic.txt"
"$work/app/qem2txt" >"$work/fifo.log" 2>&1 &
pid=$!
pids+=($pid)
box=$(window_of "$pid" qem2txt)
xdotool windowactivate --sync "$box" key Return
window=$(window_of "$pid" "QEM to TXT")
xdotool windowactivate --sync "$window" key --clearmodifiers alt+F4
box=$(window_of "$pid" qem2txt)  # the exit says the dictionary was not saved
xdotool windowactivate --sync "$box" key Return
wait_gone "$pid"
wait "$pid" || fail "FIFO: the program ended with $?"
[ -p "$work/app/dic.txt" ] || fail "FIFO: dic.txt is no longer the FIFO"
echo "exit_requests: a FIFO as dic.txt is refused without hanging: ok"
echo "exit_requests: 7 passed, 0 failed"
