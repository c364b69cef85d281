#!/usr/bin/env bash
# The Windows tests: builds the cross build (scripts/build-windows.sh) and runs its test
# programs under wine in a throw-away wine prefix (build-win/wineprefix, made fresh each run).
# Installs wine from Debian when it is missing.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-packages.sh wine wine64
scripts/build-windows.sh "$@"

export WINEPREFIX=$PWD/build-win/wineprefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
rm -rf "$WINEPREFIX"
echo "wine: making a fresh prefix"
wine wineboot -i >/dev/null 2>&1
wineserver -w

echo "wine: the platform seams"
wine build-win/tests/windows/windows_seams_test.exe
wineserver -w

# The DLLs registered and driven as pages drive them, and their answers against those of
# sorrel-host invoke (the Linux build, made when missing).
[ -x build/sorrel-host ] || scripts/build.sh
tests/windows/com_test.sh build-win build/sorrel-host

# The DLLs against PostgreSQL through wine's odbc32, unixODBC and psqlODBC: the page test on
# both databases, texts beyond the ANSI code page both ways, the pages' OLE DB string mapped
# to a driver registered under a Windows SQL Server driver's name.
tests/windows/database_server_test.sh build-win build/sorrel-host

# A short run of the long-running host (the DLLs created, called and released cycle after
# cycle, memory and handles checked) on both databases; the long runs take a cycle count.
scripts/long-run-windows.sh 150 embedded postgres
