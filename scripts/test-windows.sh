#!/usr/bin/env bash
# The Windows DLLs under wine: the cross build (scripts/build-windows.sh), the Linux build
# (its sorrel-host makes the demo database and gives the answers to compare with), then
# tests/windows/com_test.sh in a throw-away WINEPREFIX under build-win/.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/build-windows.sh
[ -x build/sorrel-host ] || scripts/build.sh
tests/windows/com_test.sh build-win build/sorrel-host
