#!/usr/bin/env bash
# The native 32-bit Windows build, tested under Wine:
#  1. cross-builds qem2txt.exe, qem2txt-cli.exe and the test suites into build-win32/
#     (${QEM_BUILD_DIR}-win32, scripts/lib/build_dir.sh);
#  2. runs the core, engine, platform, window-logic and Windows-only suites with the ANSI code
#     page at 1252, 1251 and 932 (Wine takes it from the locale it starts with);
#  3. compares qem2txt-cli.exe with the Linux qem2txt-cli byte for byte on the
#     examples and on generated random cases;
#  4. packs the portable zip (cpack -G ZIP), unpacks it into a fresh folder
#     and runs both programs from there: qem2txt-cli.exe converts with the
#     dic.txt beside it, and qem2txt.exe is driven on a virtual display and
#     the dictionary it writes is checked.
# QEM_LINUX_BUILD names the Linux build folder to compare with (default: the
# main build folder, $QEM_BUILD_DIR or build/).
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
cd "$root"
source scripts/win32/wine-env.sh
source scripts/lib/step_count.sh
source scripts/lib/build_dir.sh

build=$(qem_build_dir win32)
linux_build=${QEM_LINUX_BUILD:-$(qem_build_dir)}
jobs=$(qem_jobs)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Wine's ANSI code page for each locale; the locale need not be installed.
declare -A locale_of=([1252]=C [1251]=ru_RU.UTF-8 [932]=ja_JP.UTF-8)

step() { echo "-- $*"; }

step "cross build ($build)"
cmake -S . -B "$build" --no-warn-unused-cli -DQEM_WARNINGS_AS_ERRORS=ON -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-mingw-i686.cmake \
  -DCMAKE_BUILD_TYPE=Release >/dev/null
# The prefix first: the build lists each suite's tests by running it under Wine.
qem_wine_prefix "$build/wineprefix"
cmake --build "$build" -j "$jobs" >/dev/null
for exe in qem2txt qem2txt-cli gui_driver case_tables; do
  [ -f "$build/bin/$exe.exe" ] || { echo "missing $build/bin/$exe.exe" >&2; exit 1; }
done

for cp in 1252 1251 932; do
  step "test suites under Wine, ANSI code page $cp"
  # Under load Wine now and again crashes a program as it exits, after its
  # test has passed: a failed test is run once more (the suites also run
  # natively, where no test is retried), and named as retried; a test that
  # fails twice fails.
  log=$work/ctest-$cp.log
  retried=0
  if ! LC_ALL=${locale_of[$cp]} ctest --test-dir "$build" -j "$jobs" --output-on-failure \
    --timeout 300 >"$log" 2>&1; then
    qem_ctest_failed "$log" >"$work/retried-$cp.txt"
    retried=$(wc -l <"$work/retried-$cp.txt")
    [ "$retried" -gt 0 ] || { cat "$log"; exit 1; }
    LC_ALL=${locale_of[$cp]} ctest --test-dir "$build" --rerun-failed --output-on-failure \
      --timeout 300 >"$work/rerun-$cp.log" 2>&1 || { cat "$log" "$work/rerun-$cp.log"; exit 1; }
    sed 's/^/retried under Wine (failed, then passed on its second run): /' "$work/retried-$cp.txt"
  fi
  grep -E 'tests passed' "$log"
  read -r passed failed skipped < <(qem_ctest_counts "$log")
  qem_ctest_skipped_names "$log" | sed 's/^/skipped: /'
  qem_add_passed $((passed + retried))
  qem_add_skipped "$skipped"
  [ "$retried" -eq 0 ] || echo "code page $cp: $retried test(s) passed only when retried"
done

# --- the batch command: byte-identical results -----------------------------
case $linux_build in /*) ;; *) linux_build=$root/$linux_build ;; esac
linux_cli=$linux_build/bin/qem2txt-cli
if [ ! -x "$linux_cli" ]; then
  cmake -S . -B "$linux_build" -DQEM_WARNINGS_AS_ERRORS=ON >/dev/null
  cmake --build "$linux_build" -j "$jobs" --target qem2txt-cli >/dev/null
fi
win_cli=$build/bin/qem2txt-cli.exe

# compare_cli DIR CODE-PAGE: converts DIR/in/* with DIR/dic.txt by both commands.
compare_cli() {
  local dir=$1 cp=$2
  mkdir -p "$dir/linux" "$dir/win"
  (cd "$dir" && LC_ALL=${locale_of[$cp]:-C} "$linux_cli" -c "$cp" -d dic.txt --output-dir linux in/* \
    >linux.out 2>linux.err; echo $? >linux.rc)
  # Relative names: Wine maps the working folder to a drive.
  (cd "$dir" && LC_ALL=${locale_of[$cp]:-C} wine "$win_cli" -c "$cp" -d dic.txt \
    --output-dir win in/* >win.out 2>win.err; echo $? >win.rc)
  local inputs results
  inputs=$(ls "$dir/in" | wc -l)
  results=$(ls "$dir/win" | wc -l)
  if [ "$(cat "$dir/win.rc")" != 0 ] || [ "$results" != "$inputs" ]; then
    echo "qem2txt-cli.exe failed in $dir (code page $cp):" >&2
    cat "$dir/win.err" >&2
    return 1
  fi
  if ! cmp -s "$dir/linux.rc" "$dir/win.rc" || ! diff -r "$dir/linux" "$dir/win" >/dev/null; then
    echo "qem2txt-cli differs in $dir (code page $cp):" >&2
    diff -r "$dir/linux" "$dir/win" >&2 || true
    cat "$dir/linux.err" "$dir/win.err" >&2
    return 1
  fi
}

step "qem2txt-cli.exe against qem2txt-cli: examples"
mkdir -p "$work/examples/in"
cp examples/dic.txt "$work/examples/"
cp examples/*.qem "$work/examples/in/"
compare_cli "$work/examples" 1252
cmp "$work/examples/win/sample.txt" examples/sample.txt
qem_pass

cases=0
for cp in 1252 1251 932 utf-8; do
  step "qem2txt-cli.exe against qem2txt-cli: random cases, code page $cp"
  python3 tests/win32/random_cases.py "$work/random-$cp" "$cp" 12 8 20261222
  for set in "$work/random-$cp"/set*; do
    compare_cli "$set" "$cp"
    cases=$((cases + $(ls "$set/in" | wc -l)))
  done
done
echo "qem2txt-cli: $cases random cases byte-identical"
qem_add_passed "$cases"

# --- the batch command's refusals ---------------------------------------------
step "qem2txt-cli.exe: a dictionary that is not text, two results that are one file"
refusals=$work/refusals
mkdir -p "$refusals/out"
printf 'xa\n' >"$refusals/a.qem"
printf 'xa\n' >"$refusals/b.qem"
printf '\xff\xfea\0 \0-\0 \0b\0\r\0\n\0' >"$refusals/utf16.txt"
printf 'a - b\r\n' >"$refusals/dic.txt"
printf 'old\n' >"$refusals/out/a.txt"
ln "$refusals/out/a.txt" "$refusals/out/b.txt"
status=0
(cd "$refusals" && wine "$win_cli" -d utf16.txt a.qem >utf16.out 2>utf16.err) || status=$?
if [ "$status" != 1 ] || ! tr -d '\r' <"$refusals/utf16.err" |
  grep -qxF "qem2txt-cli: dictionary utf16.txt is UTF-16 text; save it in the code page"; then
  echo "qem2txt-cli.exe took a UTF-16 dictionary (status $status):" >&2
  cat "$refusals/utf16.err" >&2
  exit 1
fi
status=0
(cd "$refusals" && wine "$win_cli" -d dic.txt --output-dir out a.qem b.qem >link.out 2>link.err) ||
  status=$?
if [ "$status" != 2 ] || [ "$(cat "$refusals/out/a.txt")" != old ] ||
  ! grep -qF "are the same file" "$refusals/link.err"; then
  echo "qem2txt-cli.exe wrote two results into one file (status $status):" >&2
  cat "$refusals/link.err" >&2
  exit 1
fi
qem_pass "qem2txt-cli.exe: a UTF-16 dictionary refused (status 1), two results through a hard link refused (status 2)"

# --- case rules: the system's tables against the Linux stand-in --------------
step "case tables: Windows API against the Linux stand-in"
host_build=$(qem_build_dir win32host)
cmake -S . -B "$host_build" -DQEM_WARNINGS_AS_ERRORS=ON -DQEM_BUILD_CASE_TABLES=ON >/dev/null
cmake --build "$host_build" -j "$jobs" --target case_tables >/dev/null
# "code page:language:Wine locale"; the ANSI ones go through the ANSI calls.
tables="1252::C 1251:ru:ru_RU.UTF-8 1251:ru:C 932:ja:ja_JP.UTF-8 932:ja:C 1250::C 1253:el:C
        1254::C 1254:tr:C koi8-r:ru:C utf-8::C utf-8:tr:C"
differences=$work/case-differences.txt
: >"$differences"
for table in $tables; do
  IFS=: read -r cp lang loc <<<"$table"
  "$host_build/bin/case_tables" "$cp" $lang >"$work/linux-table.txt"
  LC_ALL=$loc wine "$build/bin/case_tables.exe" "$cp" $lang | tr -d '\r' >"$work/win-table.txt"
  paste -d' ' "$work/linux-table.txt" "$work/win-table.txt" |
    awk -v name="$cp/${lang:-root} in $loc" '$1 != $4 { print name ": line mismatch " $0; next }
      $2 != $5 || $3 != $6 { print name ": " $1 " linux " $2 " " $3 ", windows " $5 " " $6 }' \
    >>"$differences"
done
# The known differences are explained in docs/win32.md.
if ! diff -u tests/win32/case_table_differences.txt "$differences"; then
  echo "case tables differ from the known differences (above)" >&2
  exit 1
fi
qem_pass "case tables: $(wc -l <"$differences") known differences, the rest identical"

# --- the portable zip ----------------------------------------------------------
step "the portable zip, unpacked into a fresh folder"
rm -f "$build"/qem2txt-*-win32.zip
(cd "$build" && cpack -G ZIP >"$work/cpack.log" 2>&1) || { cat "$work/cpack.log" >&2; exit 1; }
zip=$(realpath "$build"/qem2txt-*-win32.zip)
mkdir "$work/unzipped"
(cd "$work/unzipped" && cmake -E tar xf "$zip")
gui=$(ls -d "$work"/unzipped/qem2txt-*-win32)
for file in qem2txt.exe qem2txt-cli.exe dic.txt readme.txt; do
  [ -s "$gui/$file" ] || { echo "the zip holds no $file" >&2; exit 1; }
done
[ "$(ls "$gui" | wc -l)" = 4 ] || { echo "the zip holds more: $(ls "$gui")" >&2; exit 1; }
cmp "$gui/dic.txt" examples/dic.txt
grep -q 'qem2txt-cli.exe --help' "$gui/readme.txt"
# Run from there without -d, the batch command reads the dic.txt beside it.
cp examples/sample.qem "$gui/"
(cd "$gui" && LC_ALL=C wine qem2txt-cli.exe -o unzipped.txt sample.qem)
cmp "$gui/unzipped.txt" examples/sample.txt
rm "$gui/unzipped.txt"
qem_pass "the zip: qem2txt.exe, qem2txt-cli.exe, dic.txt and readme.txt; qem2txt-cli.exe converts with its dic.txt"

# --- the desktop program, from the unpacked zip --------------------------------
step "qem2txt.exe on a virtual display"
cp "$build/bin/gui_driver.exe" "$gui/"
cp examples/sample.txt "$gui/expected.txt"
key='^Dept'
replacement='department head'
# A prefix of its own: a Wine server that the test suites started has a
# desktop without a display. The driver starts the program itself, so that
# both share one desktop.
qem_wine_prefix "$build/wineprefix-gui"
drive() {
  (cd "$gui" && timeout 300 xvfb-run -a -s "-screen 0 1024x768x24" wine gui_driver.exe "$@") |
    tr -d '\r' | tee -a "$work/driver.log"
}
if ! drive --missing-file qem2txt.exe missing.qem; then
  echo "qem2txt.exe started with a missing file failed under the driver" >&2
  exit 1
fi
if ! drive expected.txt "$key" "$replacement" qem2txt.exe sample.qem; then
  echo "qem2txt.exe failed under the driver" >&2
  exit 1
fi
wineserver -w
# The exit wrote the dictionary: the old lines, then the new one, every line with CR LF.
expected_dic=$work/expected-dic.txt
python3 - "$root/examples/dic.txt" "$expected_dic" "$key - $replacement" <<'PY'
import re, sys
lines = re.split(rb"\r\n|\r|\n", open(sys.argv[1], "rb").read())
if lines and lines[-1] == b"":
    lines.pop()
lines.append(sys.argv[3].encode())
open(sys.argv[2], "wb").write(b"".join(line + b"\r\n" for line in lines))
PY
if ! cmp "$gui/dic.txt" "$expected_dic"; then
  echo "dic.txt after the run is not as expected" >&2
  diff <(od -c "$expected_dic") <(od -c "$gui/dic.txt") | tail -n 20 >&2
  exit 1
fi
# The session ends with an entry added: the exit save has run by the time
# WM_ENDSESSION returns, although the process is then ended without more.
cp examples/dic.txt "$gui/dic.txt"
if ! drive --end-session qem2txt.exe sample.qem "$key" "session end"; then
  echo "qem2txt.exe failed under the driver at the end of the session" >&2
  exit 1
fi
wineserver -w
if ! tr -d '\r' <"$gui/dic.txt" | grep -qxF -- "$key - session end"; then
  echo "the end of the session lost the entry added" >&2
  exit 1
fi
# The session ends with a message due at exit ("dic.txt" cannot be read): no
# box waits, the message goes to standard error, the program ends itself.
rm -f "$gui/dic.txt"
mkdir "$gui/dic.txt"
if ! drive --end-session-message qem2txt.exe sample.qem session-errors.txt; then
  echo "qem2txt.exe waited at the end of the session with a message due" >&2
  exit 1
fi
wineserver -w
rmdir "$gui/dic.txt"
# Two instances, each adding its own entry, closed at once: both entries kept.
cp examples/dic.txt "$gui/dic.txt"
if ! drive --two-instances qem2txt.exe sample.qem '^Dept' "first instance" '^Pls' "second instance"; then
  echo "two instances of qem2txt.exe failed under the driver" >&2
  exit 1
fi
wineserver -w
for line in '^Dept - first instance' '^Pls - second instance'; do
  if ! tr -d '\r' <"$gui/dic.txt" | grep -qxF -- "$line"; then
    echo "two instances: \"$line\" is missing from dic.txt" >&2
    exit 1
  fi
done
qem_pass "qem2txt.exe: error box at start, conversion at start, ReConvert, Save, entry dialog, dic.txt written with CR LF, exit save at the end of the session, a message due then on standard error without a box, two instances"
qem_add_passed "$(grep -c '^ok:' "$work/driver.log")"
qem_summary win32
