#!/usr/bin/env bash
# End-to-end run of the desktop program on a virtual display with a window
# manager: the program beside its own "dic.txt", started with a file, converts
# it at start; Save writes the result; closing the window with Alt+F4 writes
# "dic.txt" back with CR LF breaks. Started with a missing file it shows the
# error box first and opens with both panes empty. (The install, the desktop
# file and the icons are checked by 45-install.sh.)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
source "$root/scripts/lib/build_dir.sh"
program=${QEM_GUI_PROGRAM:-$(qem_build_dir)/bin/qem2txt}
if [ ! -x "$program" ]; then
  echo "40-gui: $program is not built" >&2
  exit 1
fi
source "$root/scripts/lib/virtual_display.sh"
source "$root/scripts/lib/step_count.sh"
qem_on_virtual_display QEM_GUI_INNER 2048x1536x24 "$0" "$@"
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

# close_program WINDOW PID: closes the main window with Alt+F4 as a person
# would and waits for the program to end with status 0.
close_program() {
  xdotool windowactivate --sync "$1"
  xdotool key --clearmodifiers alt+F4
  wait_gone "$2"
  wait "$2" || fail "the program ended with $?"
}

# Clicks the panel button at X (client pixels, 20 down) of WINDOW and waits
# for the dialog titled TITLE, then activates it and gives it a moment.
open_dialog_by_click() {
  local window=$1 x=$2 title=$3 dialog
  xdotool windowactivate --sync "$window"
  xdotool mousemove --window "$window" "$x" 20 click 1
  dialog=$(wait_window "$title")
  xdotool windowactivate --sync "$dialog"
  sleep 0.5
}

# Presses Save and types a file name without extension into the save dialog,
# which opens in the program's current folder; the program adds ".txt". The
# name is typed twice, the second time over the first: keys that arrive
# before the dialog has put the focus in its name field are lost.
save_result_as() {
  local window=$1 name=$2 i
  # Button2 ("Save") lies at 789, 8 within the client area, 75 x 25.
  open_dialog_by_click "$window" 826 "Save As"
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

# Presses Load and types PATH into the open dialog once, as a person does,
# then Enter. The dialog must be new: a name left from an earlier Load in its
# field would be glued onto the one typed.
load_typed_path() {
  local window=$1 path=$2 i
  # Button1 ("Load") lies at 8, 8 within the client area, 75 x 25.
  open_dialog_by_click "$window" 45 "Open"
  sleep 0.3
  xdotool type --delay 10 "$path"
  sleep 0.3
  xdotool key Return
  for i in $(seq 100); do
    xdotool search --onlyvisible --name '^Open$' >/dev/null 2>&1 || return 0
    sleep 0.05
  done
  fail "the open dialog did not close after Enter on \"$path\""
}

# The windows of process $1 that are mapped, one id a line.
mapped_windows_of() {
  xdotool search --onlyvisible --pid "$1" 2>/dev/null | sort -u
}

# The screen position of a window's client area: "LEFT TOP".
client_origin() {
  xwininfo -id "$1" | awk '/Absolute upper-left X/ {x = $4} /Absolute upper-left Y/ {y = $4}
    END {print x, y}'
}

# Double-clicks at the screen point X Y, presses Ctrl+E and prints the id of
# the entry dialog once it has the keyboard.
double_click_and_edit() {
  local form2
  xdotool mousemove "$1" "$2"
  xdotool click --repeat 2 --delay 60 1
  sleep 0.3
  xdotool key ctrl+e
  form2=$(wait_window "Form2")
  xdotool windowactivate --sync "$form2"
  sleep 0.3
  echo "$form2"
}

# The colour of the screen's pixel at X Y, as "R,G,B".
selection_colour() {
  xwd -root -silent | convert xwd:- -crop "1x1+$1+$2" +repage -depth 8 txt:- |
    awk 'NR == 2 { print $2 }'
}

# The size of a window's client area: "WIDTHxHEIGHT".
window_size() {
  xwininfo -id "$1" | awk '/^  Width:/ {w = $2} /^  Height:/ {h = $2} END {print w "x" h}'
}

wait_form2_closed() {
  local i
  for i in $(seq 100); do
    xdotool search --onlyvisible --name '^Form2$' >/dev/null 2>&1 || return 0
    sleep 0.05
  done
  fail "the entry dialog did not close"
}

# A strip of Memo1's first line, inside its frame, as WIDTHxHEIGHT+LEFT+TOP at
# $1 dots per inch for a client area at $2, $3: the pane starts 41 pixels
# down (at 96 dots per inch) with a 1-pixel frame.
memo1_strip() {
  awk -v s="$1" -v l="$2" -v t="$3" 'BEGIN { s /= 96
    printf "%dx%d+%d+%d", 380 * s, 20 * s, l + 2 * s, t + 42 * s }'
}

# Grabs the screen's rectangle WIDTHxHEIGHT+LEFT+TOP as a plain grey PGM image.
grab_grey() {
  xwd -root -silent | convert xwd:- -crop "$1" +repage -colorspace Gray -depth 8 -compress none pgm:-
}

# start_program LOG ARGS...: starts the program with ARGS (and the
# environment given with the call), sets pid and main, and activates the
# main window.
start_program() {
  local log=$1
  shift
  "$work/app/qem2txt" "$@" >"$log" 2>&1 &
  pid=$!
  pids+=($pid)
  main=$(wait_window "QEM to TXT")
  xdotool windowactivate --sync "$main"
  sleep 0.5
}

# What is drawn is what the pane measures, at $1 dots per inch: a double-click
# on the pixels where a word is drawn selects that word as the edit box the
# windows are designed on does, a run of non-blanks, here without the blanks
# after it (Edit Dictionary takes it as the key), and End draws the caret just after
# the line's last glyph.
check_pane_drawing() {
  local dpi=$1 pid main left top strip words band caret ink i form2
  printf 'alpha ^bravo charlie delta ^info\r\n' >"$work/words.qem"
  printf '^info - information\r\n' >"$work/app/dic.txt"
  QT_FONT_DPI=$dpi start_program "$work/words-$dpi.log" "$work/words.qem"
  read -r left top < <(client_origin "$main")
  strip=$(memo1_strip "$dpi" "$left" "$top")
  local x0=${strip#*+}
  local y0=${x0#*+}
  x0=${x0%+*}
  grab_grey "$strip" >"$work/words-$dpi.pgm"
  awk -v words=5 -f "$root/tests/gui/screen_line.awk" "$work/words-$dpi.pgm" >"$work/words-$dpi.txt" ||
    fail "no line of five words drawn in Memo1 at $dpi dpi"
  band=($(awk '$1 == "band" {print $2, $3}' "$work/words-$dpi.txt"))
  words=($(awk '$1 == "word" {print $2, $3}' "$work/words-$dpi.txt"))
  [ ${#words[@]} = 10 ] || fail "words at $dpi dpi: $(cat "$work/words-$dpi.txt")"
  # The third word, "charlie", in the middle of its glyphs: add mode for
  # "charlie" (the blank after it stays out); X as its replacement.
  form2=$(double_click_and_edit $((x0 + (words[4] + words[5]) / 2)) $((y0 + (band[0] + band[1]) / 2)))
  xdotool key Tab
  xdotool type --delay 5 X
  xdotool key Return
  wait_form2_closed
  # The second word, "^bravo", inside the line: add mode for "^bravo", Y.
  xdotool windowactivate --sync "$main"
  form2=$(double_click_and_edit $((x0 + words[2] + 1)) $((y0 + (band[0] + band[1]) / 2)))
  xdotool key Tab
  xdotool type --delay 5 Y
  xdotool key Return
  wait_form2_closed
  # The fifth word, "^info", on the left half of its "^": edit mode for the
  # entry "^info - information", the keyboard in the replacement field.
  xdotool windowactivate --sync "$main"
  form2=$(double_click_and_edit $((x0 + words[8] + 1)) $((y0 + (band[0] + band[1]) / 2)))
  xdotool key End
  xdotool type --delay 5 '!'
  xdotool key Return
  wait_form2_closed
  xdotool windowactivate --sync "$main"
  sleep 0.3
  # End, then frames until the blinking caret has been seen on and off.
  xdotool key End
  sleep 0.2
  : >"$work/caret-$dpi.pgm"
  for i in $(seq 12); do
    grab_grey "$strip" >>"$work/caret-$dpi.pgm"
    sleep 0.1
  done
  awk -f "$root/tests/gui/screen_line.awk" "$work/caret-$dpi.pgm" >"$work/caret-$dpi.txt" ||
    fail "nothing drawn in Memo1 after End at $dpi dpi"
  ink=($(awk '$1 == "ink" {print $2, $3}' "$work/caret-$dpi.txt"))
  caret=($(awk '$1 == "blink" {print $2, $3}' "$work/caret-$dpi.txt"))
  [ ${#caret[@]} = 2 ] || fail "no caret seen after End at $dpi dpi: $(cat "$work/caret-$dpi.txt")"
  # The caret sits after the last glyph's ink, within a few pixels of it.
  awk -v c="$(((caret[0] + caret[1]) / 2))" -v e="${ink[1]}" -v s="$dpi" \
    'BEGIN { exit !(c >= e - 1 && c <= e + 3 * s / 96 + 1) }' ||
    fail "after End the caret is drawn at $(((caret[0] + caret[1]) / 2)), the last glyph ends at ${ink[1]} ($dpi dpi)"
  close_program "$main" "$pid"
  printf '^info - information!\r\ncharlie - X\r\n^bravo - Y\r\n' | cmp -s - "$work/app/dic.txt" ||
    fail "double-clicks on \"charlie\" and \"^info\" at $dpi dpi gave the entries $(od -c "$work/app/dic.txt")"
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
close_program "$main" "$pid"
printf 'ab - Q\r\nno separator\r\nx - \r\n' | cmp -s - "$work/app/dic.txt" ||
  fail "dic.txt after exit: $(od -c "$work/app/dic.txt")"
qem_pass "40-gui: start with a file, Save, exit save: ok"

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
close_program "$main" "$pid"
qem_pass "40-gui: missing start file: ok"

# 3. A first argument that looks like one of Qt's own options names the file.
printf 'ab' >"$work/-reverse"
"$work/app/qem2txt" -reverse >"$work/run3.log" 2>&1 &
pid=$!
pids+=($pid)
main=$(wait_window "QEM to TXT")
save_result_as "$main" dashed
[ "$(od -An -c "$work/dashed.txt" | tr -s ' ')" = "$(printf 'Q\r\n' | od -An -c | tr -s ' ')" ] ||
  fail "started with -reverse, the result pane held $(od -c "$work/dashed.txt")"
close_program "$main" "$pid"
qem_pass "40-gui: a first argument that looks like an option: ok"

# 5. Two Loads in a row, each path typed into a fresh open dialog: both load;
#    no name completion list is left over the main window; after a click in
#    the source pane its caret is drawn.
printf 'a - A\r\nb - B\r\n' >"$work/app/dic.txt"
mkdir "$work/other"
printf 'a' >"$work/a.qem"
printf 'b b' >"$work/other/b.qem"
"$work/app/qem2txt" >"$work/run5.log" 2>&1 &
pid=$!
pids+=($pid)
main=$(wait_window "QEM to TXT")
before=$(mapped_windows_of "$pid")
for path in "$work/a.qem" "$work/other/b.qem"; do
  load_typed_path "$main" "$path"
  sleep 0.5
  if xdotool search --onlyvisible --name '^qem2txt$' >/dev/null 2>&1; then
    fail "the path typed into the open dialog, $path, did not load (an error box is up)"
  fi
  [ "$(mapped_windows_of "$pid")" = "$before" ] ||
    fail "after Load of $path windows are left mapped: $(mapped_windows_of "$pid" | tr '\n' ' ')(at first: $(echo $before))"
  # A click in the source pane, right of its first line: the caret blinks there.
  read -r left top < <(client_origin "$main")
  xdotool mousemove $((left + 300)) $((top + 50)) click 1
  sleep 0.3
  strip=$(memo1_strip 96 "$left" "$top")
  : >"$work/caret-load.pgm"
  for i in $(seq 12); do
    grab_grey "$strip" >>"$work/caret-load.pgm"
    sleep 0.1
  done
  awk -f "$root/tests/gui/screen_line.awk" "$work/caret-load.pgm" | grep -q '^blink ' ||
    fail "after Load of $path and a click the source pane's caret is not drawn"
  [ "$path" = "$work/a.qem" ] && save_result_as "$main" first
done
save_result_as "$main" second
close_program "$main" "$pid"
[ "$(od -An -c "$work/first.txt" | tr -s ' ')" = "$(printf 'A\r\n' | od -An -c | tr -s ' ')" ] ||
  fail "the first Load gave $(od -c "$work/first.txt")"
[ "$(od -An -c "$work/second.txt" | tr -s ' ')" = "$(printf 'B B\r\n' | od -An -c | tr -s ' ')" ] ||
  fail "the second Load gave $(od -c "$work/second.txt" 2>&1)"
qem_pass "40-gui: two Loads with typed paths, no list left open, the caret drawn: ok"

# 6. Without a display: one line saying so, exit status 1, no abort.
for display in unset :917; do
  rc=0
  if [ "$display" = unset ]; then
    env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$work/app/qem2txt" >"$work/nodisplay.out" 2>&1 || rc=$?
  else
    env -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM DISPLAY=$display "$work/app/qem2txt" >"$work/nodisplay.out" 2>&1 || rc=$?
  fi
  [ "$rc" = 1 ] || fail "without a display (DISPLAY $display) the program ended with $rc: $(cat "$work/nodisplay.out")"
  [ "$(wc -l <"$work/nodisplay.out")" = 1 ] && grep -q '^qem2txt: no display could be opened' "$work/nodisplay.out" ||
    fail "without a display (DISPLAY $display) the program said: $(cat "$work/nodisplay.out")"
done
qem_pass "40-gui: without a display one line and exit 1: ok"

# 7. A 40 MB file whose result grows past 64 MiB converts whole and is saved
#    byte for byte as the batch command converts it: the panes hold 1 GiB.
printf '^info - information\r\n^mtg - meeting\r\n' >"$work/app/dic.txt"
head -c 40000000 < <(yes '^info ^mtg x') >"$work/big.qem"
"$work/app/qem2txt" "$work/big.qem" >"$work/run7.log" 2>&1 &
pid=$!
pids+=($pid)
for i in $(seq 400); do
  if xdotool search --onlyvisible --name '^qem2txt$' >/dev/null 2>&1; then
    fail "an error box came up for a 40 MB file whose result is 70 MB"
  fi
  xdotool search --onlyvisible --name '^QEM to TXT$' >/dev/null 2>&1 && break
  sleep 0.1
done
main=$(wait_window "QEM to TXT")
save_result_as "$main" big
close_program "$main" "$pid"
"$(dirname "$program")/qem2txt-cli" -d "$work/app/dic.txt" -o "$work/big-cli.txt" "$work/big.qem"
[ "$(stat -c %s "$work/big-cli.txt")" -gt $((64 << 20)) ] || fail "the batch result is not over 64 MiB"
cmp -s "$work/big.txt" "$work/big-cli.txt" ||
  fail "the saved result of the 40 MB file ($(stat -c %s "$work/big.txt") bytes) is not the batch command's ($(stat -c %s "$work/big-cli.txt"))"
rm -f "$work/big.qem" "$work/big.txt" "$work/big-cli.txt"
qem_pass "40-gui: a result over 64 MiB converted whole and saved: ok"

# 8. The entry dialog is never smaller than designed and comes back at its
#    designed size; a selection in the source pane is drawn inactive while
#    the pane has lost the keyboard, active again when it has it back.
printf 'alpha bravo\r\n' >"$work/words8.qem"
: >"$work/app/dic.txt"
start_program "$work/run8.log" "$work/words8.qem"
read -r left top < <(client_origin "$main")
# "alpha" starts 2 pixels into Memo1's first line (41 down, 1-pixel frame).
xdotool mousemove $((left + 12)) $((top + 49))
xdotool click --repeat 2 --delay 60 1
sleep 0.3
active=$(selection_colour $((left + 4)) $((top + 45)))
xdotool key Tab  # the keyboard goes to Load
sleep 0.3
inactive=$(selection_colour $((left + 4)) $((top + 45)))
xdotool key shift+Tab
sleep 0.3
again=$(selection_colour $((left + 4)) $((top + 45)))
[ "$active" != "$inactive" ] ||
  fail "the selection keeps its active colour ($active) after the pane lost the keyboard"
[ "$again" = "$active" ] || fail "the selection is drawn $again, not $active, with the keyboard back"
xdotool key ctrl+e
form2=$(wait_window "Form2")
[ "$(window_size "$form2")" = "332x112" ] || fail "the entry dialog opened at $(window_size "$form2")"
xdotool windowsize --sync "$form2" 120 40 2>/dev/null || xdotool windowsize "$form2" 120 40
sleep 0.5
read -r w h < <(window_size "$form2" | tr x ' ')
[ "$w" -ge 332 ] && [ "$h" -ge 112 ] || fail "the entry dialog was made ${w}x$h, smaller than designed"
xdotool windowsize "$form2" 600 300
sleep 0.5
xdotool windowactivate --sync "$form2"
xdotool key alt+F4  # the close box: cancel
wait_form2_closed
xdotool windowactivate --sync "$main"
sleep 0.2
xdotool key ctrl+e
form2=$(wait_window "Form2")
sleep 0.3
[ "$(window_size "$form2")" = "332x112" ] ||
  fail "after a resize the entry dialog came back at $(window_size "$form2")"
xdotool windowactivate --sync "$form2"
xdotool key alt+F4
wait_form2_closed
close_program "$main" "$pid"
qem_pass "40-gui: the entry dialog at its designed size, the selection drawn inactive: ok"

# 9. Each designed caption clear of its button's edges at 120 dots per inch,
#    in the font that stands in for the designed one.
QT_FONT_DPI=120 start_program "$work/run9.log"
read -r left top < <(client_origin "$main")
for button in "Load 8 75" "Edit 88 113" "ReConvert 208 97" "Reload 336 97"; do
  read -r name x width <<<"$button"
  # The button's middle rows, 2 pixels in from each side (the bevel).
  crop=$(awk -v s=1.25 -v l="$left" -v t="$top" -v x="$x" -v w="$width" 'BEGIN {
    printf "%dx%d+%d+%d", (w - 4) * s, 11 * s, l + (x + 2) * s, t + 15 * s }')
  grab_grey "$crop" >"$work/button-$name.pgm"
  ink=($(awk -v dark=110 -f "$root/tests/gui/screen_line.awk" "$work/button-$name.pgm" | awk '$1 == "ink" {print $2, $3}'))
  [ ${#ink[@]} = 2 ] || fail "no caption drawn on the $name button at 120 dpi"
  crop_width=${crop%%x*}
  # At least 2 more pixels (at 96 dpi) clear on each side.
  [ "${ink[0]}" -ge 2 ] && [ "${ink[1]}" -le $((crop_width - 3)) ] ||
    fail "the $name caption reaches its button's edges at 120 dpi: ink ${ink[*]} of $crop_width"
done
close_program "$main" "$pid"
qem_pass "40-gui: every caption clear of its button's edges at 120 dpi: ok"

# 10. On a 1366 x 900 screen at Xft.dpi 192 (the design scaled twice over is
#     1748 x 1202) the main window lies within the work area, Save with it.
small=$work/small-display
Xvfb -displayfd 3 -screen 0 1366x900x24 -nolisten tcp 3>"$small" >/dev/null 2>&1 &
pids+=($!)
for i in $(seq 100); do [ -s "$small" ] && break; sleep 0.05; done
[ -s "$small" ] || fail "no second virtual display"
(
  export DISPLAY=:$(cat "$small")
  openbox >/dev/null 2>&1 &
  echo $! >"$work/small-wm.pid"
  sleep 0.5
  xprop -root -format RESOURCE_MANAGER 8s -set RESOURCE_MANAGER $'Xft.dpi:\t192\n'
  "$work/app/qem2txt" >"$work/run10.log" 2>&1 &
  echo $! >"$work/small-program.pid"
  main=$(wait_window "QEM to TXT")
  sleep 0.5
  read -r ax ay aw ah < <(xprop -root _NET_WORKAREA | sed 's/.*= //; s/,//g' | awk '{print $1, $2, $3, $4}')
  read -r x y w h < <(xwininfo -id "$main" -frame 2>/dev/null | awk '/Absolute upper-left X/ {x = $4}
    /Absolute upper-left Y/ {y = $4} /^  Width:/ {w = $2} /^  Height:/ {h = $2} END {print x, y, w, h}')
  read -r cx cy < <(client_origin "$main")
  read -r cw ch < <(window_size "$main" | tr x ' ')
  [ "$cx" -ge "$ax" ] && [ "$cy" -ge "$ay" ] && [ $((cx + cw)) -le $((ax + aw)) ] &&
    [ $((cy + ch)) -le $((ay + ah)) ] ||
    fail "at 192 dpi the main window's client area ${cw}x$ch+$cx+$cy passes the work area ${aw}x$ah+$ax+$ay"
  # Save lies 85 pixels (at 96 dpi) left of the client area's right edge.
  save_right=$((cx + cw - 10 * 2))
  [ "$save_right" -le $((ax + aw)) ] || fail "at 192 dpi Save ends at $save_right, off the screen"
  xdotool windowactivate --sync "$main"
  xdotool key --clearmodifiers alt+F4
  program_pid=$(cat "$work/small-program.pid")
  wait_gone "$program_pid"
  kill "$(cat "$work/small-wm.pid")" 2>/dev/null || true
)
qem_pass "40-gui: within the work area of a small screen at 192 dpi: ok"

# 4. Double-click and End where the glyphs are drawn, at three resolutions.
for dpi in 96 100 192; do
  check_pane_drawing "$dpi"
  qem_pass "40-gui: double-click on a drawn word and End at $dpi dpi: ok"
done
qem_summary gui
