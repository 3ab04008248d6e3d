#!/usr/bin/env bash
# The real desktop program on a virtual display, ended in every way that is
# not the user's close, and by two instances at once:
#  1. two instances, each adding its own entry with Edit Dictionary, closed
#     one after the other and then at the same moment: both entries are in
#     "dic.txt";
#  2. SIGTERM, SIGHUP and SIGINT after an entry was added: the program ends
#     with status 0 and the exit save has written the entry;
#     One SIGTERM also ends it when a message is due at exit: the message
#     goes to standard error. Two instances adding the same key, or
#     changing the same entry: the last one's line stays, once, and its exit
#     says so (a box, or standard error after SIGTERM);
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


# Starts the program on a source file holding $1, named $2 (default $1)
# with its log beside it; its pid goes into $started.
start_on() {
  local name=${2:-$1}
  printf '%s' "$1" >"$work/$name.qem"
  "$work/app/qem2txt" "$work/$name.qem" >"$work/$name.log" 2>&1 &
  started=$!
  pids+=($started)
}

# In the main window $1: selects the whole source pane (the word $2) and adds
# the entry "$2 - $3" through Edit Dictionary (Ctrl+E), typing the
# replacement into the second field and pressing Enter. With $4 = edit the
# key has an entry: the dialog opens on the replacement, selected whole, and
# the typing replaces it.
add_entry() {
  local window=$1 key=$2 replacement=$3 mode=${4:-add} pid dialog
  pid=$(xdotool getwindowpid "$window")
  xdotool windowactivate --sync "$window"
  xdotool key --clearmodifiers ctrl+a ctrl+e
  dialog=$(window_of "$pid" Form2)
  xdotool windowactivate --sync "$dialog"
  sleep 0.3
  [ "$mode" = edit ] || xdotool key --clearmodifiers Tab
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

# One SIGTERM with a message due at exit ("dic.txt" cannot be read): the
# message goes to standard error and the program ends; no box waits.
rm -rf "$work/app/dic.txt"
mkdir "$work/app/dic.txt"
printf 'x' >"$work/due.qem"
"$work/app/qem2txt" "$work/due.qem" >"$work/due.log" 2>&1 &
pid=$!
pids+=($pid)
box=$(window_of "$pid" qem2txt)  # the start's "Cannot open file"
xdotool windowactivate --sync "$box" key Return
window_of "$pid" "QEM to TXT" >/dev/null
kill -s TERM "$pid"
for _ in $(seq 200); do kill -0 "$pid" 2>/dev/null || break; sleep 0.05; done
if kill -0 "$pid" 2>/dev/null; then
  fail "one SIGTERM with a message due did not end the program (a box waits: $(xdotool search --all --onlyvisible --pid "$pid" --name . getwindowname %@ 2>/dev/null | tr '\n' ' '))"
fi
status=0
wait "$pid" || status=$?
[ "$status" -eq 0 ] || fail "SIGTERM with a message due: the program ended with status $status"
grep -qxF "qem2txt: Dictionary not saved: cannot open file $work/app/dic.txt." "$work/due.log" ||
  fail "SIGTERM with a message due: the message is not on standard error"
[ -d "$work/app/dic.txt" ] || fail "SIGTERM with a message due: dic.txt was replaced"
rmdir "$work/app/dic.txt"
echo "exit_requests: one SIGTERM with a message due ends the program, the message on standard error: ok"

# Two instances that both add the same new key (closed by the user), or both
# change the same entry (the second ended by SIGTERM): the one ended last
# puts its line over the other's and says so, in a box after the user's
# close, on standard error after SIGTERM; never a second line with that key.
for how in close TERM; do
  if [ "$how" = close ]; then
    printf 'a - b\r\n' >"$work/app/dic.txt"
    what="adding one key"
  else
    printf 'a - b\r\nsame - old\r\n' >"$work/app/dic.txt"
    what="changing one entry"
  fi
  start_on same same-first
  first=$started
  first_window=$(window_of "$first" "QEM to TXT")
  start_on same same-second
  second=$started
  second_window=$(window_of "$second" "QEM to TXT")
  mode=add
  [ "$how" = close ] || mode=edit
  add_entry "$first_window" same "first" "$mode"
  add_entry "$second_window" same "second" "$mode"
  xdotool windowactivate --sync "$first_window" key --clearmodifiers alt+F4
  wait_gone "$first" "$first_window"
  has_line "same - first" || fail "$what: the first instance's line is not in dic.txt"
  if [ "$how" = close ]; then
    xdotool windowactivate --sync "$second_window" key --clearmodifiers alt+F4
    box=$(window_of "$second" qem2txt)
    xdotool windowactivate --sync "$box" key Return
  else
    kill -s TERM "$second"
  fi
  wait_gone "$second"
  wait "$second" || fail "$what: the second instance ended with $?"
  [ "$(tr -d '\r' <"$work/app/dic.txt" | grep -c '^same - ')" -eq 1 ] ||
    fail "$what: not exactly one line with the key"
  has_line "same - second" || fail "$what: the last line is not the second's"
  has_line "a - b" || fail "$what: the old entry is gone"
  if [ "$how" = TERM ]; then
    grep -qF "qem2txt: Dictionary saved to $work/app/dic.txt; entries changed elsewhere since the start now hold this run's change: same (was \"same - first\")" \
      "$work/same-second.log" || fail "$what: the conflict is not on standard error"
  fi
  echo "exit_requests: two instances $what, the second ended by $how: one line, said: ok"
done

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
echo "exit_requests: 10 passed, 0 failed"
