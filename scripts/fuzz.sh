#!/usr/bin/env bash
# Runs each fuzz target (or the ones named) under the sanitizers for a given time:
#   scripts/fuzz.sh [SECONDS] [TARGET...]      default 60 seconds each, every target
#   FUZZ_RUNS=10000000 scripts/fuzz.sh 0 ...   a number of runs instead of a time
# Targets are the tests/fuzz/*_fuzz.cpp programs, built by scripts/build-asan.sh. Each
# starts from its saved inputs (tests/fuzz/corpus/TARGET, never written) and keeps what it
# finds in build-asan/fuzz/TARGET. An input that breaks a target is written to
# build-asan/fuzz/TARGET-crash-*: copy it into tests/fuzz/corpus/TARGET/ once fixed, so
# that CTest replays it from then on. Prints runs and result per target; the exit code is
# 1 when any target broke.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-60}"
shift || true
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for source in tests/fuzz/*_fuzz.cpp; do targets+=("$(basename "$source" .cpp)"); done
fi
scripts/build-asan.sh >/dev/null

limit=(-max_total_time="$seconds")
[ -n "${FUZZ_RUNS:-}" ] && limit=(-runs="$FUZZ_RUNS")
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1}"
failed=0
summary=()
for target in "${targets[@]}"; do
  work="build-asan/fuzz/$target"
  mkdir -p "$work"
  log="build-asan/fuzz/$target.log"
  status=ok
  "build-asan/tests/fuzz/$target" "${limit[@]}" -timeout=10 -print_final_stats=1 \
    -artifact_prefix="build-asan/fuzz/$target-" "$work" "tests/fuzz/corpus/$target" \
    >"$log" 2>&1 || { status=BROKEN; failed=1; }
  runs="$(grep -o 'number_of_executed_units: [0-9]*' "$log" | grep -o '[0-9]*$' || echo '?')"
  summary+=("$(printf '%-26s %12s runs  %s' "$target" "$runs" "$status")")
  if [ "$status" != ok ]; then
    grep -E 'ERROR|SUMMARY|property broken|Test unit written' "$log" | head -20 >&2 || true
  fi
done
printf '%s\n' "${summary[@]}"
exit "$failed"
