# Sourced: sets up a Wine prefix for the Windows tests.
# qem_wine_prefix DIR -- exports WINEPREFIX=DIR and WINEDEBUG=-all and runs
# "wineboot -i" once when DIR is new. Concurrent callers wait on a lock.
qem_wine_prefix() {
  local dir
  dir=$(mkdir -p "$1" && cd "$1" && pwd)
  export WINEPREFIX=$dir WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
  (
    flock 9
    if [ ! -f "$dir/.qem-ready" ]; then
      wineboot -i >/dev/null 2>&1
      wineserver -w
      touch "$dir/.qem-ready"
    fi
  ) 9>"$dir.lock"
}
