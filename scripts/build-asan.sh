#!/usr/bin/env bash
# Configures and builds into build-asan/: everything built with clang under
# AddressSanitizer and UndefinedBehaviorSanitizer (any finding aborts), and the fuzz targets
# as libFuzzer programs. Extra arguments go to cmake.
set -euo pipefail
cd "$(dirname "$0")/.."
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
  -DSORREL_SANITIZE=address,undefined -DSORREL_BUILD_FUZZ=ON "${launcher[@]}" "$@" >/dev/null
cmake --build build-asan -j"$(nproc)"
