#!/usr/bin/env bash
# The Debian package as an administrator meets it, on throw-away bookworm roots:
#   1. builds the package, and an older build of the same tree (version ...~previous) to
#      upgrade from, or takes the older package given;
#   2. lintian: no error and no warning (the package's overrides carry their reasons);
#   3. piuparts: installs, removes and purges the package, and upgrades to it from the older
#      build (served from a local repository), in roots of its own; fails on any file left
#      behind;
#   4. the service in a root of its own, as its unit runs it: installs the older build,
#      makes the demo database, edits the configuration, upgrades, starts
#      `sorrel-host serve` with the unit's user, group and UMask, then checks /health, a
#      GetDoc written into the document folder and fetched through /files/, the demo site's
#      document list in headless Chromium, the debug log shared with root's `invoke`, that
#      other users read nothing, SIGTERM's exit 0, the edit kept, removal and purge.
# Needs root (chroots). The bookworm base (debootstrap minbase, a few minutes) is kept in
# build-deb/package-test/ for later runs. SORREL_DEBIAN_MIRROR names another mirror.
#   scripts/test-package.sh [OLDER_DEB]   OLDER_DEB: upgrade from this package instead (a
#                                         released one) of an older build of this tree
set -euo pipefail
cd "$(dirname "$0")/.."
mirror="${SORREL_DEBIAN_MIRROR:-http://deb.debian.org/debian}"
scripts/install-packages.sh lintian piuparts debootstrap dpkg-dev curl chromium
work="$(pwd)/build-deb/package-test"
mkdir -p "$work"
arch="$(dpkg --print-architecture)"

step() { echo; echo "== $*"; }

step "build: the package and an older build to upgrade from"
version="$(dpkg-parsechangelog -l packaging/debian/changelog -S Version)"
if [ -n "${1:-}" ]; then
  old_deb="$1"
else
  previous="${version}~previous"
  packaging/build-deb.sh "$previous" >/dev/null
  old_deb="build-deb/sorrel-host_${previous}_${arch}.deb"
fi
packaging/build-deb.sh >/dev/null
deb="build-deb/sorrel-host_${version}_${arch}.deb"
ls -l "$deb" "$old_deb"

step "lintian"
lintian --fail-on error,warning --pedantic --display-info "$deb" "build-deb/sorrel-host-dbgsym_${version}_${arch}.deb"
echo "lintian: no error, no warning"

step "the bookworm base"
base="$work/bookworm-base.tgz"
if [ ! -f "$base" ]; then
  rm -rf "$work/base-root"
  start=$(date +%s)
  debootstrap --variant=minbase bookworm "$work/base-root" "$mirror" >"$work/debootstrap.log" 2>&1 \
    || { tail -20 "$work/debootstrap.log"; exit 1; }
  tar -C "$work/base-root" -czf "$base" .
  rm -rf "$work/base-root"
  echo "debootstrap: $(( $(date +%s) - start )) s"
fi
ls -l "$base"

step "piuparts: install, remove, purge; upgrade from the older build"
repo="$work/repo"
rm -rf "$repo" && mkdir -p "$repo"
cp "$old_deb" "$repo/"
(cd "$repo" && dpkg-scanpackages --multiversion . /dev/null > Packages 2>/dev/null)
piuparts --basetgz "$base" -d bookworm -m "$mirror" --bindmount "$repo" \
  --extra-repo "deb [trusted=yes] file://$repo ./" "$deb" > "$work/piuparts.log" 2>&1 \
  || { grep -E "ERROR|FAIL" "$work/piuparts.log" | tail -30; echo "piuparts failed: $work/piuparts.log"; exit 1; }
grep -E "PASS|upgrade|Installing|Purging" "$work/piuparts.log" | grep -v DEBUG | tail -12

step "the service in a throw-away root"
tests/package/service_in_root.sh "$base" "$old_deb" "$deb"
