#!/usr/bin/env bash
# The concurrency test with a longer load than CI's: CLIENTS sorrel-host processes for
# SECONDS seconds against one database (default 16 for 20 s). Needs a build (scripts/build.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
SORREL_HOST="$PWD/build/sorrel-host" \
SORREL_CONCURRENCY_CLIENTS="${1:-16}" SORREL_CONCURRENCY_SECONDS="${2:-20}" \
  build/tests/host_tests --gtest_filter='ConcurrencyTest.*'
