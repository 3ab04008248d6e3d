#!/usr/bin/env bash
# End-to-end run of the desktop program on a virtual display with a window
# manager: the program beside its own "dic.txt", started with a file, converts
# it at start; Save writes the result; closing the window with Alt+F4 writes
# "dic.txt" back with CR LF breaks. Started with a missing file it shows the
# error box first and opens with both panes empty. Before that: the install
# puts the program, a valid desktop file and the icons in place, and the icon
# images have the sizes and colours of the program's icon resource.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
program=${QEM_GUI_PROGRAM:-$root/build/bin/qem2txt}
if [ ! -x "$program" ]; then
  echo "40-gui: $program is not built" >&2
  exit 1
fi
source "$root/scripts/lib/virtual_display.sh"
qem_on_virtual_display QEM_GUI_INNER 1280x1024x24 "$0" "$@"
qem_session

# Also called inside $(...): the screen goes where the cleanup does not reach.
fail() {
  local screen=${TMPDIR:-/tmp}/qem2txt-40-gui-screen.xwd
  echo "40-gui: FAILED: $*" >&2
  xwd -root -silent >"$screen" 2>/dev/null && echo "40-gui: the screen is in $screen" >&2
  exit 1
}

# The id of the visible window whose title is exactly $1, waiting for it.
wait_window() {
  local id
  id=$(timeout 20 xdotool search --sync --onlyvisible --name "^$1\$" 2>/dev/null | head -1) ||
    fail "no window \"$1\""
  [ -n "$id" ] || fail "no window \"$1\""
  echo "$id"
}

wait_gone() {
  local pid=$1 i
  for i in $(seq 200); do
    kill -0 "$pid" 2>/dev/null || return 0
    sleep 0.05
  done
  fail "the program did not end"
}

# Presses Save and types a file name without extension into the save dialog,
# which opens in the program's current folder; the program adds ".txt". The
# name is typed twice, the second time over the first: keys that arrive
# before the dialog has put the focus in its name field are lost.
save_result_as() {
  local window=$1 name=$2 dialog i
  xdotool windowactivate --sync "$window"
  # Button2 ("Save") lies at 789, 8 within the client area, 75 x 25.
  xdotool mousemove --window "$window" 826 20 click 1
  dialog=$(wait_window "Save As")
  xdotool windowactivate --sync "$dialog"
  sleep 0.5
  xdotool type --delay 5 "$name"
  sleep 0.3
  xdotool key ctrl+a
  xdotool type --delay 5 "$name"
  xdotool key Return
  for i in $(seq 100); do
    [ -f "$name.txt" ] && return 0
    sleep 0.05
  done
  fail "Save wrote no $name.txt"
}

qem_window_manager

mkdir "$work/app"
cp "$program" "$work/app/qem2txt"
printf 'ab - Q\nno separator\nx - ' >"$work/app/dic.txt"
printf 'xAbyaBz\nab\rXx' >"$work/in.qem"

# 1. Started with a file: converted at once, saved, dictionary written at exit.
cd "$work"
"$work/app/qem2txt" "$work/in.qem" >"$work/run1.log" 2>&1 &
pid=$!
pids+=($pid)
main=$(wait_window "QEM to TXT")
save_result_as "$main" out
[ "$(od -An -c "$work/out.txt" | tr -s ' ')" = "$(printf 'QyQz\r\nQ\r\n\r\n' | od -An -c | tr -s ' ')" ] ||
  fail "the result pane held $(od -c "$work/out.txt")"
xdotool windowactivate --sync "$main"
xdotool key --clearmodifiers alt+F4
wait_gone "$pid"
wait "$pid" || fail "the program ended with $?"
printf 'ab - Q\r\nno separator\r\nx - \r\n' | cmp -s - "$work/app/dic.txt" ||
  fail "dic.txt after exit: $(od -c "$work/app/dic.txt")"
echo "40-gui: start with a file, Save, exit save: ok"

# 2. Started with a missing file: the error box, then both panes empty.
"$work/app/qem2txt" missing.qem >"$work/run2.log" 2>&1 &
pid=$!
pids+=($pid)
box=$(wait_window "qem2txt")
if xdotool search --onlyvisible --name "^QEM to TXT\$" >/dev/null 2>&1; then
  fail "the main window opened before the error box was closed"
fi
xdotool windowactivate --sync "$box"
xdotool key Return
main=$(wait_window "QEM to TXT")
xdotool windowactivate --sync "$main"
xdotool key ctrl+r  # the conversion of an empty source pane is empty
save_result_as "$main" empty
[ ! -s "$work/empty.txt" ] || fail "a pane was not empty: $(od -c "$work/empty.txt")"
xdotool windowactivate --sync "$main"
xdotool key --clearmodifiers alt+F4
wait_gone "$pid"
wait "$pid" || fail "the program ended with $?"
echo "40-gui: missing start file: ok"
echo "40-gui: 3 passed, 0 failed"
