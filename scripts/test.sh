#!/usr/bin/env bash
# Set-up, build and the whole test suite: what CI runs. Then the demo site in headless
# Chromium (screenshots in build/browser/) and lintian on the Debian package.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh
ctest --test-dir build --output-on-failure -j"$(nproc)"
tests/browser/run.sh build
# The Debian package, checked by lintian (the package test with piuparts:
# scripts/test-package.sh).
packaging/build-deb.sh
lintian --fail-on error,warning --pedantic build-deb/sorrel-host_*.deb
# The suite again under AddressSanitizer and UndefinedBehaviorSanitizer (clang), with the
# fuzz targets' saved inputs, then a short run of each fuzz target.
scripts/build-asan.sh
ctest --test-dir build-asan --output-on-failure -j"$(nproc)"
scripts/fuzz.sh 10
# The Windows cross build, and its tests under wine.
scripts/test-windows.sh
