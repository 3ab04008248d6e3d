# Helpers for the scripts that drive the desktop program on a virtual
# display. Source this file, then call, in this order:
#   qem_on_virtual_display FLAG SIZE SCRIPT [ARGS...]
#       runs SCRIPT again under xvfb-run with a screen of SIZE (WxHxDEPTH)
#       and does not return; in that inner run (FLAG, a variable name, is
#       set) it returns at once
#   qem_session
#       $work: a scratch folder holding the session's XDG_RUNTIME_DIR; at exit
#       the processes listed in the array pids are killed and $work removed
#   qem_window_manager
#       starts openbox (its pid goes into pids) and gives it a moment

qem_on_virtual_display() {
  local flag=$1 size=$2
  shift 2
  [ -n "${!flag:-}" ] && return 0
  export "$flag=1"
  exec xvfb-run -a -s "-screen 0 $size" bash "$@"
}

qem_session() {
  work=$(mktemp -d)
  export XDG_RUNTIME_DIR=$work/runtime
  mkdir -m 700 "$XDG_RUNTIME_DIR"
  pids=()
  trap qem_end_session EXIT
}

qem_end_session() {
  local pid
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}

qem_window_manager() {
  openbox >/dev/null 2>&1 &
  pids+=($!)
  sleep 0.5
}
