#!/usr/bin/env bash
# Builds the Debian package into build-deb/: sorrel-host_<version>_<arch>.deb and its debug
# symbols, sorrel-host-dbgsym_<version>_<arch>.deb. debhelper makes it from packaging/debian/
# (dpkg-buildpackage -b), on a copy of the sources in build-deb/source/ whose build folder
# is kept, so that a rebuild compiles only what changed. Prints the package's path.
#   packaging/build-deb.sh [VERSION]   VERSION in place of the changelog's (an older build
#                                      for the upgrade test of scripts/test-package.sh)
set -euo pipefail
cd "$(dirname "$0")/.."
version="${1:-}"
scripts/install-packages.sh dpkg-dev debhelper

out=build-deb
stage="$out/source"
mkdir -p "$stage"
for entry in CMakeLists.txt cmake src site packaging README.md debian; do rm -rf "${stage:?}/$entry"; done
cp -a CMakeLists.txt cmake src site packaging README.md "$stage/"
cp -a packaging/debian "$stage/debian"
if [ -n "$version" ]; then
  sed -i "1s/^sorrel-host ([^)]*)/sorrel-host ($version)/" "$stage/debian/changelog"
fi
version="$(cd "$stage" && dpkg-parsechangelog -S Version)"

# The build dependencies that debian/control names and this machine lacks.
if ! (cd "$stage" && dpkg-checkbuilddeps >/dev/null 2>&1); then
  sudo_cmd=""
  [ "$(id -u)" -ne 0 ] && sudo_cmd="sudo"
  $sudo_cmd apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get build-dep -y -qq -o DPkg::Lock::Timeout=600 "./$stage" >/dev/null
fi
# -nc: no "debian/rules clean" first, which would delete the kept build folder.
(cd "$stage" && DEB_BUILD_OPTIONS="parallel=$(nproc) ${DEB_BUILD_OPTIONS:-}" \
  dpkg-buildpackage -b -nc -us -uc >../build.log 2>&1) || { tail -40 "$out/build.log"; exit 1; }
ls "$out/sorrel-host_${version}_$(dpkg --print-architecture).deb"
