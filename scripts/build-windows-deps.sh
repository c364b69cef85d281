#!/usr/bin/env bash
# Builds the libraries of the Windows cross build from Debian, as static MinGW-w64 archives
# under build-win/deps/{include,lib}: zlib comes ready from libz-mingw-w64-dev; SQLite,
# libjpeg-turbo and libdeflate are compiled from Debian's source packages (apt-get source;
# a deb-src entry is added when the machine has none). Nothing of them enters the
# repository. A library already in the prefix is not built again, so a rerun is quick.
# Installs the Debian packages it needs itself (as root, or through sudo).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
deps=${SORREL_WIN_DEPS:-$root/build-win/deps}
sources=$deps/src
toolchain=$root/cmake/mingw-w64-x86_64.cmake
triple=x86_64-w64-mingw32
jobs=$(nproc)

sudo_cmd=""
[ "$(id -u)" -ne 0 ] && sudo_cmd="sudo"

# apt-get source needs deb-src lines; Debian's images ship only deb lines.
ensure_deb_src() {
  apt-cache showsrc sqlite3 2>/dev/null | grep -q '^Package:' && return
  local codename
  codename=$(. /etc/os-release && echo "$VERSION_CODENAME")
  $sudo_cmd tee /etc/apt/sources.list.d/sorrel-deb-src.sources >/dev/null <<EOF
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: $codename $codename-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg

Types: deb-src
URIs: http://deb.debian.org/debian-security
Suites: $codename-security
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
EOF
  $sudo_cmd apt-get update -qq
}

# Unpacks Debian's source of package into $sources/package (once) and prints its folder.
debian_source() {
  local package=$1
  if [ ! -d "$sources/$package" ]; then
    local work=$sources/.get-$package
    rm -rf "$work" && mkdir -p "$work"
    # -q: apt-get as root warns that the download is not sandboxed; that is expected here.
    (cd "$work" && apt-get source -qq "$package" >/dev/null 2>&1 ||
      (cd "$work" && apt-get source "$package"))
    local unpacked
    unpacked=$(find "$work" -mindepth 1 -maxdepth 1 -type d | head -n 1)
    mv "$unpacked" "$sources/$package"
    rm -rf "$work"
  fi
  echo "$sources/$package"
}

# A CMake project of a Debian source, built and installed into the prefix. (Absolute install
# folders: libjpeg-turbo takes relative ones as relative to the working folder.)
cmake_dependency() {
  local source=$1 build=$2
  shift 2
  cmake -S "$source" -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$deps" -DCMAKE_INSTALL_LIBDIR=lib \
    -DCMAKE_POSITION_INDEPENDENT_CODE=ON -Wno-dev "$@" >/dev/null
  cmake --build "$build" -j"$jobs" >/dev/null
  cmake --install "$build" >/dev/null
}

build_zlib() {
  [ -f "$deps/lib/libz.a" ] && return
  echo "deps: zlib (libz-mingw-w64-dev)"
  cp /usr/$triple/include/zlib.h /usr/$triple/include/zconf.h "$deps/include/"
  cp /usr/$triple/lib/libz.a "$deps/lib/"
}

build_libdeflate() {
  [ -f "$deps/lib/libdeflate.a" ] && return
  echo "deps: libdeflate (Debian source)"
  local source
  source=$(debian_source libdeflate)
  if [ -f "$source/CMakeLists.txt" ]; then  # releases from 1.15 on
    cmake_dependency "$source" "$deps/build/libdeflate" \
      -DLIBDEFLATE_BUILD_SHARED_LIB=OFF -DLIBDEFLATE_BUILD_GZIP=OFF -DLIBDEFLATE_BUILD_TESTS=OFF
    [ -f "$deps/lib/libdeflate.a" ] || cp "$deps/lib/libdeflatestatic.a" "$deps/lib/libdeflate.a"
  else  # its own Makefile, which names the Windows archive libdeflatestatic.lib
    local build=$deps/build/libdeflate
    rm -rf "$build" && mkdir -p "$deps/build" && cp -r "$source" "$build"
    make -C "$build" -j"$jobs" CC=$triple-gcc-posix AR=$triple-ar libdeflatestatic.lib >/dev/null
    cp "$build/libdeflatestatic.lib" "$deps/lib/libdeflate.a"
    cp "$build/libdeflate.h" "$deps/include/"
  fi
}

build_libjpeg_turbo() {
  [ -f "$deps/lib/libjpeg.a" ] && return
  echo "deps: libjpeg-turbo (Debian source)"
  local source
  source=$(debian_source libjpeg-turbo)
  cmake_dependency "$source" "$deps/build/libjpeg-turbo" \
    -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_TURBOJPEG=OFF -DWITH_JAVA=OFF \
    -DCMAKE_ASM_NASM_COMPILER=nasm -DCMAKE_INSTALL_BINDIR="$deps/bin" \
    -DCMAKE_INSTALL_DOCDIR="$deps/doc" -DCMAKE_INSTALL_MANDIR="$deps/man" \
    -DCMAKE_INSTALL_INCLUDEDIR="$deps/include" -DCMAKE_INSTALL_LIBDIR="$deps/lib"
}

# Options of Debian's own libsqlite3 that the code relies on (column metadata for editable
# result sets, math functions in statements), plus its thread-safe default.
sqlite_options=(
  -DSQLITE_THREADSAFE=1 -DSQLITE_ENABLE_COLUMN_METADATA -DSQLITE_ENABLE_MATH_FUNCTIONS
  -DSQLITE_DEFAULT_FOREIGN_KEYS=0 -DSQLITE_ENABLE_UPDATE_DELETE_LIMIT=1
  -DSQLITE_LIKE_DOESNT_MATCH_BLOBS -DSQLITE_MAX_SCHEMA_RETRY=25 -DSQLITE_USE_URI=1
  -DSQLITE_MAX_VARIABLE_NUMBER=250000 -DSQLITE_SECURE_DELETE -DSQLITE_ENABLE_DBSTAT_VTAB
  -DSQLITE_OMIT_LOAD_EXTENSION
)

build_sqlite() {
  [ -f "$deps/lib/libsqlite3.a" ] && return
  echo "deps: SQLite (Debian source)"
  local source build=$deps/build/sqlite
  source=$(debian_source sqlite3)
  mkdir -p "$build"
  # The source is the full tree: the amalgamation is made by its own tools, natively.
  if [ ! -f "$build/sqlite3.c" ]; then
    (cd "$build" && "$source/configure" --disable-tcl >/dev/null && make -j"$jobs" sqlite3.c >/dev/null)
  fi
  $triple-gcc-posix -O2 "${sqlite_options[@]}" -c "$build/sqlite3.c" -o "$build/sqlite3.o"
  $triple-ar rcs "$deps/lib/libsqlite3.a" "$build/sqlite3.o"
  cp "$build/sqlite3.h" "$build/sqlite3ext.h" "$deps/include/"
}

scripts/install-packages.sh g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix libz-mingw-w64-dev \
  mingw-w64-tools binutils-mingw-w64-x86-64 nasm dpkg-dev cmake ninja-build make gcc tcl
mkdir -p "$deps/include" "$deps/lib" "$sources"
ensure_deb_src
build_zlib
build_libdeflate
build_libjpeg_turbo
build_sqlite
echo "deps: ready in $deps"
