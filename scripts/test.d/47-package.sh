#!/usr/bin/env bash
# The Debian package, as a packager and a user meet it: cpack -G DEB builds
# it from the build folder; lintian finds no error in it and appstreamcli
# none in its metainfo; dpkg -i installs it on this machine; an ordinary user
# converts with the installed qem2txt-cli, then starts the installed qem2txt
# on a virtual display, adds an entry and closes it: the entry is kept in
# that user's own ~/.config/qem2txt/dic.txt, made from the example at the
# first start without an error box, and nothing is written under /usr;
# dpkg -r removes it and leaves no file behind. Needs root or sudo without a
# password for dpkg; without them the step says so and checks the package
# alone. QEM_BUILD_DIR names another build folder than build/
# (scripts/lib/build_dir.sh).
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
source "$root/scripts/lib/build_dir.sh"
build=$(qem_build_dir)
source "$root/scripts/lib/step_count.sh"
source "$root/scripts/lib/virtual_display.sh"
# -ac: the ordinary user's program may draw on the root's display.
qem_on_virtual_display QEM_PACKAGE_INNER "1280x1024x24 -ac" "$0" "$@"
qem_session

check() {
  local what=$1
  shift
  if "$@"; then qem_pass "package: $what: ok"; else qem_fail "package: FAILED: $what"; fi
}

# --- the package itself --------------------------------------------------------
rm -f "$build"/qem2txt_*.deb
(cd "$build" && cpack -G DEB >"$work/cpack.log" 2>&1) || { cat "$work/cpack.log" >&2; exit 1; }
deb=$(ls "$build"/qem2txt_*.deb)
echo "package: $(basename "$deb")"

no_lintian_errors() {
  lintian "$deb" 2>&1 | grep -v 'running with root privileges' >"$work/lintian.log" || true
  cat "$work/lintian.log"
  ! grep -q '^E: ' "$work/lintian.log"
}
check "lintian finds no error" no_lintian_errors
depends_from_shlibdeps() {
  local depends
  depends=$(dpkg-deb -f "$deb" Depends)
  echo "  Depends: $depends"
  grep -q 'libqt6widgets6' <<<"$depends" && grep -q 'libicu' <<<"$depends"
}
check "dependencies from dpkg-shlibdeps" depends_from_shlibdeps
mkdir "$work/unpacked"
dpkg-deb -x "$deb" "$work/unpacked"
check "the metainfo is valid" appstreamcli validate --no-net \
  "$work/unpacked/usr/share/metainfo/org.qem2txt.qem2txt.metainfo.xml"
check "the desktop entry is valid" desktop-file-validate \
  "$work/unpacked/usr/share/applications/qem2txt.desktop"
for file in usr/bin/qem2txt usr/bin/qem2txt-cli usr/bin/qem2txt-parallel usr/share/qem2txt/dic.txt \
  usr/share/man/man1/qem2txt.1.gz usr/share/man/man1/qem2txt-cli.1.gz \
  usr/share/man/man1/qem2txt-parallel.1.gz \
  usr/share/bash-completion/completions/qem2txt-cli usr/share/zsh/vendor-completions/_qem2txt-cli \
  usr/share/fish/vendor_completions.d/qem2txt-cli.fish usr/share/mime/packages/qem2txt.xml \
  usr/share/icons/hicolor/{16x16,32x32,48x48,64x64,128x128,256x256}/apps/qem2txt.png \
  usr/share/icons/hicolor/scalable/apps/qem2txt.svg; do
  check "$file in the package" test -s "$work/unpacked/$file"
done

# --- installed on this machine ---------------------------------------------------
if [ "$(id -u)" = 0 ]; then
  as_root=()
  user_id=65534 # nobody
elif sudo -n true 2>/dev/null; then
  as_root=(sudo -n)
  user_id=$(id -u)
else
  qem_skip "package: not root and no sudo without a password: the package is not installed, run and removed here"
  qem_summary package
  exit
fi
# One install at a time on a shared machine; none over a qem2txt installed
# otherwise.
exec 9>"${TMPDIR:-/tmp}/qem2txt-package-test.lock"
flock 9
if dpkg-query -W -f='${Status}' qem2txt 2>/dev/null | grep -q installed || [ -e /usr/bin/qem2txt ]; then
  qem_skip "package: qem2txt is installed on this machine already; it is not replaced"
  qem_summary package
  exit
fi

system_files() { find /usr /etc -xdev 2>/dev/null | sort; }
system_files >"$work/before.txt"
"${as_root[@]}" dpkg -i "$deb" >"$work/dpkg-i.log" 2>&1 || { cat "$work/dpkg-i.log" >&2; exit 1; }
removed=0
remove_package() {
  [ $removed = 1 ] || "${as_root[@]}" dpkg -r qem2txt >"$work/dpkg-r.log" 2>&1 || true
  removed=1
}
trap 'remove_package; qem_end_session' EXIT
check "dpkg -i installs it" dpkg-query -W qem2txt
check "*.qem is text/x-qem in the MIME database" grep -q '^[0-9]*:text/x-qem:\*\.qem$' \
  /usr/share/mime/globs2

# The ordinary user: a home of their own, nothing else.
home=$work/home
chmod 711 "$work"  # the user reaches their home inside it, nothing else
mkdir -p "$home/runtime"
cp "$root/examples/sample.qem" "$home/"
chmod 700 "$home/runtime"
chown -R "$user_id" "$home"
as_user() {
  if [ "$(id -u)" = 0 ]; then
    setpriv --reuid="$user_id" --regid=65534 --clear-groups env -i HOME="$home" \
      PATH=/usr/bin:/bin DISPLAY="$DISPLAY" XDG_RUNTIME_DIR="$home/runtime" LC_ALL=C "$@"
  else
    env -i HOME="$home" PATH=/usr/bin:/bin DISPLAY="$DISPLAY" XDG_RUNTIME_DIR="$home/runtime" \
      LC_ALL=C "$@"
  fi
}

# The batch command reads the example until the user's own dictionary is made.
converts_with_the_example() {
  as_user qem2txt-cli -o "$home/sample.txt" "$home/sample.qem" &&
    cmp "$home/sample.txt" "$root/examples/sample.txt" && [ ! -e "$home/.config" ]
}
check "the installed qem2txt-cli converts with the example dictionary" converts_with_the_example

# The desktop program: the first start makes the user's dictionary; an entry
# added is kept there at exit.
qem_window_manager
printf 'zulu\r\n' >"$home/word.qem"
chown "$user_id" "$home/word.qem"
as_user qem2txt "$home/word.qem" >"$work/gui.log" 2>&1 &
pid=$!
pids+=($pid)
window=$(timeout 20 xdotool search --sync --onlyvisible --name '^QEM to TXT$' | head -1) || true
gui_entry_kept() {
  [ -n "$window" ] || { echo "  no main window: $(cat "$work/gui.log")" >&2; return 1; }
  ! xdotool search --onlyvisible --name '^qem2txt$' >/dev/null 2>&1 ||
    { echo "  an error box at the first start" >&2; return 1; }
  [ -f "$home/.config/qem2txt/dic.txt" ] || { echo "  no ~/.config/qem2txt/dic.txt" >&2; return 1; }
  xdotool windowactivate --sync "$window"
  sleep 0.5
  # The source pane has the focus: its first line, "zulu", is the key.
  xdotool key ctrl+Home shift+End
  sleep 0.2
  xdotool key ctrl+e
  local form2
  form2=$(timeout 20 xdotool search --sync --onlyvisible --name '^Form2$' | head -1) || return 1
  xdotool windowactivate --sync "$form2"
  sleep 0.3
  xdotool key Tab
  xdotool type --delay 5 yankee
  xdotool key Return
  sleep 0.5
  xdotool windowactivate --sync "$window"
  xdotool key --clearmodifiers alt+F4
  local i
  for i in $(seq 100); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  kill -0 "$pid" 2>/dev/null && { echo "  the program did not end" >&2; return 1; }
  wait "$pid" || { echo "  the program ended with $?" >&2; return 1; }
  { cat "$root/examples/dic.txt"; printf 'zulu - yankee\r\n'; } >"$work/expected-dic.txt"
  cmp "$home/.config/qem2txt/dic.txt" "$work/expected-dic.txt" ||
    { od -c "$home/.config/qem2txt/dic.txt" | tail -5 >&2; return 1; }
  [ "$(stat -c %u "$home/.config/qem2txt/dic.txt")" = "$user_id" ]
}
check "the installed qem2txt keeps an entry in the user's own dictionary" gui_entry_kept
check "nothing written beside the installed programs" test ! -e /usr/bin/dic.txt
converts_with_own() {
  printf 'zulu\n' | as_user qem2txt-cli --line-break lf | grep -qx yankee
}
check "qem2txt-cli then reads the user's own dictionary" converts_with_own

remove_package
check "dpkg -r removes it" bash -c '! dpkg-query -W -f="\${Status}" qem2txt 2>/dev/null | grep -q " installed"'
system_files >"$work/after.txt"
nothing_left() {
  diff "$work/before.txt" "$work/after.txt" >&2
}
check "nothing left behind in /usr and /etc" nothing_left

qem_summary package
