# Installs the Debian packages listed in scripts/packages.d/ when any is missing.
# Usage: qem_install_packages build|test
#   build: the lists named build-*.txt (what building and running needs)
#   test:  every list (build-*.txt and test-*.txt)
# As root it uses apt-get, otherwise sudo; without either it prints the
# exact command and fails.

qem_install_packages() {
  local scope=$1 root
  root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
  local pattern='build-*.txt'
  [ "$scope" = test ] && pattern='*.txt'
  local wanted=() missing=() need_i386=0 pkg
  local list
  for list in "$root"/scripts/packages.d/$pattern; do
    [ -f "$list" ] || continue
    while read -r pkg _; do
      case "$pkg" in ''|'#'*) continue ;; esac
      wanted+=("$pkg")
    done < "$list"
  done
  for pkg in "${wanted[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed'; then
      missing+=("$pkg")
      case "$pkg" in *:i386) need_i386=1 ;; esac
    fi
  done
  [ ${#missing[@]} -eq 0 ] && return 0

  local sudo=()
  if [ "$(id -u)" -ne 0 ]; then
    if command -v sudo >/dev/null 2>&1 && sudo -n true 2>/dev/null; then
      sudo=(sudo)
    else
      echo "Missing packages. Install them with:" >&2
      [ $need_i386 -eq 1 ] && echo "  sudo dpkg --add-architecture i386" >&2
      echo "  sudo apt-get update && sudo apt-get install -y ${missing[*]}" >&2
      return 1
    fi
  fi
  echo "Installing: ${missing[*]}" >&2
  if [ $need_i386 -eq 1 ] && ! dpkg --print-foreign-architectures | grep -qx i386; then
    "${sudo[@]}" dpkg --add-architecture i386
  fi
  "${sudo[@]}" apt-get update -q >/dev/null
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -q --no-install-recommends \
    "${missing[@]}" >/dev/null
}
