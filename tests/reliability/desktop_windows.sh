# Finding and waiting for the desktop program's windows, for the scripts that
# drive it on a virtual display. Its functions call fail MESSAGE, which the
# script defines.
#   window_of PID TITLE   prints the id of the visible window of process PID
#                         whose title is exactly TITLE, waiting up to 20 s
#   wait_gone PID [WINDOW]
#                         waits up to 120 s for process PID to end; an exit
#                         save on a busy disk may flush for many seconds. If
#                         WINDOW is given and still shown after 15 s, the
#                         Alt+F4 that should have closed it was lost (a busy
#                         window manager): it is sent once more

# Windows that come and go while the program starts can make a search fail:
# it is tried again.
window_of() {
  local id i
  for i in $(seq 200); do
    id=$(xdotool search --all --onlyvisible --pid "$1" --name "^$2\$" 2>/dev/null | head -1) || true
    if [ -n "$id" ]; then
      echo "$id"
      return 0
    fi
    sleep 0.1
  done
  fail "process $1 showed no window \"$2\""
}

wait_gone() {
  local pid=$1 window=${2:-} i
  for i in $(seq 2400); do
    kill -0 "$pid" 2>/dev/null || return 0
    if [ "$i" -eq 300 ] && [ -n "$window" ] &&
      xdotool search --all --onlyvisible --pid "$pid" 2>/dev/null | grep -qx "$window"; then
      echo "wait_gone: window $window of process $pid still shown after 15 s; Alt+F4 sent again" >&2
      xdotool windowactivate --sync "$window" key --clearmodifiers alt+F4 || true
    fi
    sleep 0.05
  done
  fail "process $pid did not end"
}

# skip_without_desktop_tools NAME: exits 77 (skipped) when a tool that drives
# the program on a virtual display is missing.
skip_without_desktop_tools() {
  local tool
  for tool in xvfb-run xdotool openbox; do
    if ! command -v "$tool" >/dev/null 2>&1; then
      echo "$1: skipped, $tool is missing"
      exit 77
    fi
  done
}

# print_logs: the start of each non-empty log in $work, on standard error.
print_logs() {
  local log
  for log in "$work"/*.log; do
    [ -s "$log" ] && { echo "--- $(basename "$log"):"; head -30 "$log"; } >&2
  done
  return 0
}
