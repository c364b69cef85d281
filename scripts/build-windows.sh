#!/usr/bin/env bash
# The Windows cross build in one command: the libraries from Debian (build-windows-deps.sh,
# quick when they are there), then our code with MinGW-w64 into build-win/ (Ninja, Release
# with debug info). Extra arguments go to cmake.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/build-windows-deps.sh
cmake -S . -B build-win -G Ninja -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/mingw-w64-x86_64.cmake" \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
cmake --build build-win -j"$(nproc)"
