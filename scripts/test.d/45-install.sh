#!/usr/bin/env bash
# The install of build/ into a scratch prefix, as README gives it: after
# building the programs alone (./run.sh does) `cmake --install` finds all it
# needs; every file in CMake's install manifest is in place and not empty,
# the programs, the example dictionary, the desktop entry, the QEM file type,
# the AppStream metainfo and the icons among them; each desktop entry passes
# desktop-file-validate, names an installed program and icon and claims the
# QEM file type, which the MIME database then gives *.qem; the metainfo
# passes appstreamcli; each installed icon is as large as its folder says;
# the icon images have the colours of the program's icon resource (16 x 16 in
# 16 colours, 32 x 32 in 256, 48 x 48 in true colour).
# QEM_BUILD_DIR names another build folder than build/ (scripts/lib/build_dir.sh).
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
cd "$root"
source scripts/lib/step_count.sh
source scripts/lib/build_dir.sh
build=$(qem_build_dir)
prefix=$(mktemp -d "${TMPDIR:-/tmp}/qem2txt-install-XXXXXX")
trap 'rm -rf "$prefix"' EXIT

check() {
  local what=$1
  shift
  if "$@"; then qem_pass "install: $what: ok"; else qem_fail "install: FAILED: $what"; fi
}

# What the programs' targets build is all the install needs: the pages and
# the changelog made again by those targets alone.
find "$build" -maxdepth 3 \( -name '*.1.gz' -o -name changelog.gz \) -delete
cmake --build "$build" --target qem2txt-cli qem2txt >/dev/null
cmake --install "$build" --prefix "$prefix" >/dev/null
manifest=$build/install_manifest.txt
mapfile -t installed <"$manifest"

all_present() {
  local file missing=0
  for file in "${installed[@]}"; do
    [ -s "$file" ] || { echo "  missing or empty: $file" >&2; missing=1; }
  done
  [ "${#installed[@]}" -gt 0 ] && [ $missing = 0 ]
}
check "the ${#installed[@]} files of the install manifest" all_present

listed() { printf '%s\n' "${installed[@]}" | grep -qx "$prefix/$1"; }
for file in bin/qem2txt bin/qem2txt-cli share/qem2txt/dic.txt share/applications/qem2txt.desktop \
  share/mime/packages/qem2txt.xml share/metainfo/org.qem2txt.qem2txt.metainfo.xml \
  share/man/man1/qem2txt.1.gz share/man/man1/qem2txt-cli.1.gz \
  share/icons/hicolor/{16x16,32x32,48x48,64x64,128x128,256x256}/apps/qem2txt.png \
  share/icons/hicolor/scalable/apps/qem2txt.svg; do
  check "$file installed" listed "$file"
done
check "bin/qem2txt is executable" test -x "$prefix/bin/qem2txt"

# A desktop entry is valid and its program and icon are installed.
entry_sound() {
  local entry=$1 program icon
  desktop-file-validate "$entry" || return 1
  program=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$entry")
  icon=$(sed -n 's/^Icon=//p' "$entry")
  [ -x "$prefix/bin/$program" ] || { echo "  Exec names $program, not installed" >&2; return 1; }
  compgen -G "$prefix/share/icons/hicolor/*/apps/$icon.png" >/dev/null ||
    { echo "  Icon names $icon, not installed" >&2; return 1; }
}
for entry in "$prefix"/share/applications/*.desktop; do
  check "${entry#"$prefix"/}" entry_sound "$entry"
done

# The desktop entry claims the QEM file type, not every text file, and the
# MIME database built from the installed type gives it to *.qem.
claims_qem() {
  grep -qx 'MimeType=text/x-qem;' "$prefix/share/applications/qem2txt.desktop"
}
check "the desktop entry claims text/x-qem alone" claims_qem
qem_type_known() {
  update-mime-database "$prefix/share/mime" &&
    grep -qx '[0-9]*:text/x-qem:\*\.qem' "$prefix/share/mime/globs2"
}
check "the MIME database gives *.qem the type text/x-qem" qem_type_known
check "the AppStream metainfo is valid" appstreamcli validate --no-net \
  "$prefix/share/metainfo/org.qem2txt.qem2txt.metainfo.xml"
check "the example dictionary is examples/dic.txt" cmp "$prefix/share/qem2txt/dic.txt" examples/dic.txt

# An installed icon is as large as the folder it is in.
sized_as_folder() {
  local image=$1 folder
  folder=$(basename "$(dirname "$(dirname "$image")")")
  [ "$(identify -format '%wx%h' "$image")" = "$folder" ]
}
for image in "$prefix"/share/icons/hicolor/*/apps/*.png; do
  check "${image#"$prefix"/} is its folder's size" sized_as_folder "$image"
done

# The images of the program's icon: SIZE:MOST-COLOURS (none: true colour).
colours_within() {
  local image=$1 size=$2 most=$3
  [ "$(identify -format '%wx%h' "$image")" = "${size}x$size" ] || return 1
  [ -z "$most" ] || [ "$(identify -format '%k' "$image")" -le "$most" ]
}
for spec in 16:16 32:256 48:; do
  size=${spec%%:*} most=${spec#*:}
  check "resources/icons/qem2txt-$size.png is ${size}x$size${most:+ in at most $most colours}" \
    colours_within "resources/icons/qem2txt-$size.png" "$size" "$most"
done

qem_summary install
