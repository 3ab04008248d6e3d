# Counting for the steps of ./test.sh: a step records each check it ran and
# ends with the line "STEP: N passed, N failed", which ./test.sh adds up.
qem_passed=0
qem_failed=0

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

# qem_fail MESSAGE: one check failed; the step goes on.
qem_fail() {
  qem_failed=$((qem_failed + 1))
  echo "$*" >&2
}

# qem_summary STEP: the closing line; fails when a check failed.
qem_summary() {
  echo "$1: $qem_passed passed, $qem_failed failed"
  [ "$qem_failed" -eq 0 ]
}

# qem_ctest_counts LOG: "PASSED FAILED" from a ctest log's summary line
# ("100% tests passed, 0 tests failed out of 551"); a skipped test (listed
# as "(Skipped)" among the tests that did not run) counts in neither.
qem_ctest_counts() {
  local skipped
  skipped=$(qem_ctest_skipped "$1")
  sed -n 's/^[0-9]*% tests passed, \([0-9]*\) tests\{0,1\} failed out of \([0-9]*\)$/\2 \1/p' "$1" |
    tail -1 | awk -v s="$skipped" '{ print $1 - $2 - s, $2 }'
}

# qem_ctest_skipped LOG: how many tests the ctest log lists as skipped.
qem_ctest_skipped() {
  grep -c '^[[:space:]]*[0-9]* - .* (Skipped)$' "$1" || true
}
