#!/usr/bin/env bash
# Builds the Debian package sorrel-host_<version>_<arch>.deb into build-deb/ (installs under
# /usr, configuration in /etc/sorrel, the unit in /usr/lib/systemd/system).
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build-deb -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
  -DSORREL_BUILD_TESTS=OFF "$@" >/dev/null
cmake --build build-deb -j"$(nproc)"
(cd build-deb && cpack -G DEB)
ls build-deb/*.deb
