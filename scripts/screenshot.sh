#!/usr/bin/env bash
# Makes the screenshots in docs/, on a virtual display with a window manager:
#   docs/screenshot.png        the main window after it converted the bundled
#                              example at start
#   docs/screenshot-error.png  the error box of a start with a missing file
#   docs/screenshot-form2.png  the entry dialog in edit mode, drawn by Qt
#                              itself (the Qt test that checks its drawing
#                              keeps it): under Xvfb, dialogs that Qt maps over
#                              the main window stay black in screen grabs
# Usage: scripts/screenshot.sh [PROGRAM]   (default: build/bin/qem2txt)
# Needs xvfb, openbox, xdotool, x11-apps (xwd), x11-utils and imagemagick.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
program=$(realpath "${1:-$root/build/bin/qem2txt}")
source "$root/scripts/lib/virtual_display.sh"
qem_on_virtual_display QEM_SCREENSHOT_INNER 1024x768x24 "$0" "$program"
qem_session
qem_window_manager

# The window manager's frame around a window: the top window above it.
grab_framed() {
  local frame=$1 rootWindow parent
  rootWindow=$(xwininfo -root | awk '/Window id:/ {print $4}')
  while :; do
    parent=$(xwininfo -tree -id "$frame" | awk '/Parent window id:/ {print $4}')
    [ -z "$parent" ] || [ "$((parent))" -eq "$((rootWindow))" ] && break
    frame=$parent
  done
  xwd -silent -id "$frame" | convert xwd:- -strip "$2"
}

cp "$program" "$work/qem2txt"
cp "$root/examples/dic.txt" "$work/dic.txt"
"$work/qem2txt" "$root/examples/sample.qem" &
app=$!
window=$(timeout 20 xdotool search --sync --onlyvisible --name '^QEM to TXT$' | head -1)
xdotool windowactivate --sync "$window"
sleep 1  # let both panes paint
grab_framed "$window" "$root/docs/screenshot.png"
xdotool key --clearmodifiers alt+F4
wait "$app" || true
echo "Wrote docs/screenshot.png"

(cd "$work" && ./qem2txt missing.qem) &
app=$!
box=$(timeout 20 xdotool search --sync --onlyvisible --name '^qem2txt$' | head -1)
sleep 1
grab_framed "$box" "$root/docs/screenshot-error.png"
xdotool windowactivate --sync "$box"
xdotool key Return
window=$(timeout 20 xdotool search --sync --onlyvisible --name '^QEM to TXT$' | head -1)
xdotool windowactivate --sync "$window"
xdotool key --clearmodifiers alt+F4
wait "$app" || true
echo "Wrote docs/screenshot-error.png"

QT_QPA_PLATFORM=offscreen QEM_SCREENSHOT_DIR="$root/docs" "$root/build/tests/qt/ui_qt_test" \
  --gtest_filter=EntryDialog.TheReadOnlyKeyFieldIsDrawnReadOnly >/dev/null
echo "Wrote docs/screenshot-form2.png"
