# The build folders of ./test.sh and its steps, so that two runs in one
# checkout never share one: QEM_BUILD_DIR names the main build folder
# (default build/ in the checkout; a relative name is taken from the
# checkout's root, an absolute one may lie anywhere). The steps that build
# on their own put their folders beside it under a suffix:
#   sanitizers  ${QEM_BUILD_DIR}-asan
#   fuzz        ${QEM_BUILD_DIR}-fuzz
#   win32       ${QEM_BUILD_DIR}-win32 and ${QEM_BUILD_DIR}-win32host
# QEM_JOBS is how many compile and test jobs a step runs (default: the cores).
qem_checkout=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)

# qem_build_dir [SUFFIX]: the absolute name of the main build folder, or of
# the one with "-SUFFIX" beside it.
qem_build_dir() {
  local dir=${QEM_BUILD_DIR:-build}
  dir=${dir%/}
  case $dir in
    /*) ;;
    *) dir=$qem_checkout/$dir ;;
  esac
  if [ $# -gt 0 ]; then dir=$dir-$1; fi
  echo "$dir"
}

qem_jobs() {
  echo "${QEM_JOBS:-$(nproc 2>/dev/null || echo 2)}"
}
