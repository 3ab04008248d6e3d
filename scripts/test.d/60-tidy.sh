#!/usr/bin/env bash
# clang-tidy with the repository's .clang-tidy over the program's own sources
# (app/, core/, platform/, ui/) in the compile database of build/; any
# finding fails the step.
# QEM_BUILD_DIR names another build folder than build/ (scripts/lib/build_dir.sh).
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
cd "$root"
source scripts/lib/step_count.sh
source scripts/lib/build_dir.sh
build=$(qem_build_dir)
jobs=$(qem_jobs)
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

mapfile -t files < <(python3 - "$build/compile_commands.json" "$root" <<'PY'
import json, re, sys
root = re.escape(sys.argv[2])
wanted = re.compile(root + r"/(app|core|platform|ui)/.*\.cpp$")
for entry in json.load(open(sys.argv[1])):
    if wanted.match(entry["file"]):
        print(entry["file"])
PY
)
[ ${#files[@]} -gt 0 ] || { echo "tidy: no sources in $build/compile_commands.json" >&2; exit 1; }

# One log per file; a file whose check fails is listed in $out/failed.
printf '%s\n' "${files[@]}" | xargs -P "$jobs" -I{} bash -c '
  log=$2/$(echo "$1" | tr / _).log
  clang-tidy -p "$3" --quiet --extra-arg=-Wno-unknown-warning-option "$1" >"$log" 2>&1 ||
    echo "$1" >>"$2/failed"' _ {} "$out" "$build"

for file in "${files[@]}"; do
  if grep -qxF "$file" "$out/failed" 2>/dev/null; then
    qem_fail "tidy: ${file#"$root"/}:"
    grep -E 'warning:|error:' "$out/$(echo "$file" | tr / _).log" | head -20 >&2
  else
    qem_pass
  fi
done
qem_summary tidy
