#!/usr/bin/env bash
# Makes docs/screenshot.png: the main window after it converted the bundled
# example at start, on a virtual display with a window manager.
# Usage: scripts/screenshot.sh [PROGRAM]   (default: build/bin/qem2txt)
# Needs xvfb, openbox, xdotool, x11-apps (xwd) and imagemagick.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
program=$(realpath "${1:-$root/build/bin/qem2txt}")
source "$root/scripts/lib/virtual_display.sh"
qem_on_virtual_display QEM_SCREENSHOT_INNER 1024x768x24 "$0" "$program"
qem_session
qem_window_manager

cp "$program" "$work/qem2txt"
cp "$root/examples/dic.txt" "$work/dic.txt"
"$work/qem2txt" "$root/examples/sample.qem" &
app=$!
window=$(timeout 20 xdotool search --sync --onlyvisible --name '^QEM to TXT$' | head -1)
xdotool windowactivate --sync "$window"
sleep 1  # let both panes paint
# The window manager's frame, with the title bar, is the top window above ours.
frame=$window
rootWindow=$(xwininfo -root | awk '/Window id:/ {print $4}')
while :; do
  parent=$(xwininfo -tree -id "$frame" | awk '/Parent window id:/ {print $4}')
  [ -z "$parent" ] || [ "$((parent))" -eq "$((rootWindow))" ] && break
  frame=$parent
done
xwd -silent -id "$frame" | convert xwd:- -strip "$root/docs/screenshot.png"
xdotool key --clearmodifiers alt+F4
wait "$app" || true
echo "Wrote docs/screenshot.png"
