# Counting for the steps of ./test.sh: a step records each check it ran and
# ends with the line "STEP: N passed, N failed, N skipped", which ./test.sh
# adds up. A skipped check is neither passed nor failed: it did not run.
qem_passed=0
qem_failed=0
qem_skipped=0

# qem_pass [MESSAGE]: one check passed (MESSAGE printed when given).
qem_pass() {
  qem_passed=$((qem_passed + 1))
  [ $# -eq 0 ] || echo "$*"
}

# qem_add_passed N: N checks passed at once (a suite's count).
qem_add_passed() {
  qem_passed=$((qem_passed + $1))
}

# qem_add_failed N: N checks failed at once.
qem_add_failed() {
  qem_failed=$((qem_failed + $1))
}

# qem_add_skipped N: N checks did not run (a suite's count).
qem_add_skipped() {
  qem_skipped=$((qem_skipped + $1))
}

# qem_skip MESSAGE: one check did not run, and why.
qem_skip() {
  qem_skipped=$((qem_skipped + 1))
  echo "skipped: $*"
}

# qem_fail MESSAGE: one check failed; the step goes on.
qem_fail() {
  qem_failed=$((qem_failed + 1))
  echo "$*" >&2
}

# qem_summary STEP: the closing line; fails when a check failed.
qem_summary() {
  echo "$1: $qem_passed passed, $qem_failed failed, $qem_skipped skipped"
  [ "$qem_failed" -eq 0 ]
}

# qem_ctest_counts LOG: "PASSED FAILED SKIPPED" from a ctest log: its summary
# line ("100% tests passed, 0 tests failed out of 551") counts a skipped test
# as passed; the tests listed under "The following tests did not run:" are
# taken out of the passed ones.
qem_ctest_counts() {
  local skipped
  skipped=$(qem_ctest_skipped "$1")
  sed -n 's/^[0-9]*% tests passed, \([0-9]*\) tests\{0,1\} failed out of \([0-9]*\)$/\2 \1/p' "$1" |
    tail -1 | awk -v skipped="$skipped" '{ print $1 - $2 - skipped, $2, skipped }'
}

# qem_ctest_skipped LOG: how many tests the ctest log lists as skipped (or
# disabled) among the tests that did not run.
qem_ctest_skipped() {
  qem_ctest_skipped_names "$1" | wc -l
}

# qem_ctest_skipped_names LOG: their names, one a line.
qem_ctest_skipped_names() {
  awk '/^The following tests did not run:/ { listing = 1; next }
       listing && /^[ \t]+[0-9]+ - .* \((Skipped|Disabled)\)$/ {
         sub(/^[ \t]+[0-9]+ - /, ""); sub(/ \([A-Za-z ]+\)$/, ""); print; next }
       listing && /^[ \t]+[0-9]+ - / { next }
       { listing = 0 }' "$1"
}

# qem_ctest_failed LOG: the names of the tests that failed, one a line.
qem_ctest_failed() {
  awk '/^The following tests FAILED:/ { listing = 1; next }
       listing && /^[ \t]+[0-9]+ - / {
         sub(/^[ \t]+[0-9]+ - /, ""); sub(/ \([A-Za-z ]+\)$/, ""); print; next }
       { listing = 0 }' "$1"
}
