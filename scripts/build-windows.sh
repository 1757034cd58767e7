#!/usr/bin/env bash
# Builds the game for 64-bit Windows with Debian's mingw-w64, and packs it for players:
# build/windows/kelvara-VERSION-win64.zip. The libraries it needs (SDL2, zlib, libpng, and
# GoogleTest for the tests) are built from Debian's own source packages into
# build/windows/deps/ the first time and reused after; nothing comes from anywhere else.
#
#   scripts/build-windows.sh [-j N] [--tests]
#
# --tests builds the test programs too (./check runs them under wine64). What the build runs
# (the icon drawer, the tests) runs under Wine, in its own prefix, build/windows/wineprefix.
set -euo pipefail
root=$(dirname "$(readlink -f "${BASH_SOURCE[0]}")")/..
cd "$root"
jobs=${KELVARA_JOBS:-$(nproc)}
tests=OFF
while [[ $# -gt 0 ]]; do
  case $1 in
    -j) jobs=$2; shift 2 ;;
    -j*) jobs=${1#-j}; shift ;;
    --tests) tests=ON; shift ;;
    *) echo "usage: scripts/build-windows.sh [-j N] [--tests]" >&2; exit 2 ;;
  esac
done
scripts/deps.sh windows

out=$PWD/build/windows
deps=$out/deps
prefix=$deps/prefix
mingw=x86_64-w64-mingw32
toolchain=$PWD/cmake/mingw-w64-x86_64.cmake
KELVARA_ROOT=$PWD source scripts/wine-session.sh
# The zip is the same byte for byte from any folder at any time: its dates are the last
# commit's (or SOURCE_DATE_EPOCH's), and no path of this folder goes into what is compiled,
# the libraries included (the game's own build maps them in CMakeLists.txt).
if [[ -z ${SOURCE_DATE_EPOCH:-} ]]; then
  SOURCE_DATE_EPOCH=$(git log -1 --format=%ct 2>/dev/null) ||
    SOURCE_DATE_EPOCH=$(date -d "$(awk '/^## [0-9]/ { print $4; exit }' CHANGELOG.md)" +%s)
fi
export SOURCE_DATE_EPOCH
export CFLAGS="-O2 -ffile-prefix-map=$PWD/=" CXXFLAGS="-O2 -ffile-prefix-map=$PWD/="

# Debian's source packages, fetched with apt-get under a source list, state and cache of our
# own (the machine's apt configuration is neither read nor touched), checked against the
# archive's signed index: bookworm and bookworm-updates of the main archive.
fetch_sources() {
  local apt=$deps/apt
  mkdir -p "$apt/lists/partial" "$apt/cache/archives/partial" "$deps/src"
  local keyring=/usr/share/keyrings/debian-archive-keyring.gpg
  {
    for suite in bookworm bookworm-updates; do
      echo "deb-src [signed-by=$keyring] http://deb.debian.org/debian $suite main"
    done
  } >"$apt/sources.list"
  local options=(-q -o "Dir::Etc::SourceList=$apt/sources.list" -o Dir::Etc::SourceParts=/dev/null
                 -o "Dir::State=$apt" -o "Dir::State::Lists=$apt/lists"
                 -o "Dir::Cache=$apt/cache" -o Debug::NoLocking=1 -o APT::Sandbox::User=root)
  apt-get "${options[@]}" update >"$deps/apt.log"
  (cd "$deps/src" && apt-get "${options[@]}" source "$@" >>"$deps/apt.log" 2>&1) ||
    { cat "$deps/apt.log" >&2; echo "build-windows: apt-get source failed" >&2; exit 1; }
}

# The one folder apt-get source unpacked a package into.
source_dir() {
  local dirs=("$deps/src/$1"-[0-9]*/)
  echo "${dirs[0]%/}"
}

# Static libraries only, so the game's .exe needs no DLL beside it.
cmake_dep() {
  local name=$1 from=$2
  shift 2
  cmake -S "$from" -B "$deps/build/$name" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_PREFIX_PATH="$prefix" \
        -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_POLICY_DEFAULT_CMP0074=NEW "$@" >/dev/null
  cmake --build "$deps/build/$name" -j "$jobs" >/dev/null
  cmake --install "$deps/build/$name" >/dev/null
}

build_deps() {
  echo "build-windows: building SDL2, zlib, libpng and GoogleTest for Windows (once)" >&2
  rm -rf "$deps"
  fetch_sources zlib libpng1.6 libsdl2
  mkdir -p "$prefix/include" "$prefix/lib"

  local zlib
  zlib=$(source_dir zlib)
  (cd "$zlib" && CHOST=$mingw ./configure --static --prefix="$prefix" >/dev/null &&
     make -j "$jobs" libz.a >/dev/null && make install >/dev/null)

  cmake_dep libpng "$(source_dir libpng1.6)" -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF \
            -DPNG_EXECUTABLES=OFF -DZLIB_ROOT="$prefix" -DZLIB_LIBRARY="$prefix/lib/libz.a" \
            -DZLIB_INCLUDE_DIR="$prefix/include"
  cmake_dep sdl2 "$(source_dir libsdl2)" -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF \
            -DSDL2_DISABLE_UNINSTALL=ON
  # Debian's GoogleTest ships its sources with libgtest-dev.
  cmake_dep googletest /usr/src/googletest -Dgtest_disable_pthreads=OFF
  {
    for package in zlib libpng1.6 libsdl2; do
      grep -h '^Version:' "$deps"/src/"$package"_*.dsc | sed "s/^/$package /"
    done
    dpkg-query -W -f='googletest ${Version}\n' libgtest-dev
  } >"$deps/versions.txt"
  touch "$deps/done"
}

[[ -f $deps/done ]] || build_deps

version=$(awk '/^## [0-9]/ { print $2; exit }' CHANGELOG.md)  # the newest release: the version
# CMakePresets.json's windows build: build/windows/build.
build=$out/build
# (Without the tests the preset's test discovery setting goes unused, which is no news.)
cmake --preset windows -DKELVARA_TESTS=$tests --no-warn-unused-cli >"$out/configure.log" ||
  { cat "$out/configure.log" >&2; exit 1; }
cmake --build --preset windows -j "$jobs"

# The .exe may use only what every Windows has.
exe=$build/src/kelvara.exe
dlls=$($mingw-objdump -p "$exe" | sed -n 's/^\s*DLL Name: //p' | tr 'A-Z' 'a-z' | sort -u)
for dll in $dlls; do
  case $dll in
    advapi32.dll | gdi32.dll | imm32.dll | kernel32.dll | msvcrt.dll | ole32.dll | oleaut32.dll | \
    setupapi.dll | shell32.dll | user32.dll | version.dll | winmm.dll | api-ms-win-*) ;;
    *) echo "build-windows: kelvara.exe needs $dll, which Windows does not have" >&2; exit 1 ;;
  esac
done

# The player's zip: the game, a README for Windows, the licence and the changes.
stage=$out/kelvara-$version-win64
rm -rf "$stage" "$stage.zip"
mkdir -p "$stage"
$mingw-strip -o "$stage/kelvara.exe" "$exe"
sed 's/$/\r/' dist/windows/README.txt >"$stage/README.txt"
[[ -f LICENSE ]] && sed 's/$/\r/' LICENSE >"$stage/LICENSE.txt"
[[ -f CHANGELOG.md ]] && sed 's/$/\r/' CHANGELOG.md >"$stage/CHANGELOG.txt"
# Every file dated alike, in one order, with no extra field (-X): zip's dates are local time.
find "$stage" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +
(cd "$out" && find "kelvara-$version-win64" | LC_ALL=C sort |
   TZ=UTC zip -q -X -@ "kelvara-$version-win64.zip")
echo "build-windows: $out/kelvara-$version-win64.zip" >&2
