#!/usr/bin/env bash
# Installs the Debian packages the build, the tests, the demo and the benchmarks need.
# Safe to run again; does nothing for packages that are already there.
set -euo pipefail
packages=(
  build-essential cmake ninja-build pkg-config
  libsqlite3-dev sqlite3 zlib1g-dev libjpeg62-turbo-dev libturbojpeg0-dev
  nlohmann-json3-dev libcpp-httplib-dev libcli11-dev libboost-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  libdeflate-dev libisal-dev
  hyperfine pigz gzip openssl coreutils python3 time
  unixodbc-dev tdsodbc libsqliteodbc odbc-postgresql postgresql
  clang libclang-rt-14-dev llvm
  libvips-tools imagemagick
  chromium wrk procps
  debhelper dpkg-dev lintian
)
# The browser test drives chromium with playwright-core from npm; a node that brings its own
# npm (as some node distributions do) is kept.
command -v npm >/dev/null 2>&1 || packages+=(nodejs npm)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo_cmd=""
  [ "$(id -u)" -ne 0 ] && sudo_cmd="sudo"
  $sudo_cmd apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y -qq "${missing[@]}"
fi
