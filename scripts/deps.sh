#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, when any is missing.
# Usage: scripts/deps.sh build|package|web|windows|test
#   (package: also what cpack -G DEB needs; web: the browser build; windows: the Windows build
#   and Wine; test: everything)
set -euo pipefail

# libpulse-dev: the window's output to the desktop's sound server.
build_packages=(g++ cmake ninja-build pkg-config libpng-dev libsdl2-dev libpulse-dev)
# cpack -G DEB finds the binary with file and its dependencies with dpkg-shlibdeps.
package_packages=(dpkg-dev file)
test_packages=(libgtest-dev libgmock-dev libbenchmark-dev xvfb xdotool imagemagick sox
               clang libclang-rt-14-dev clang-format clang-tidy
               desktop-file-utils appstream groff-base lintian x11-utils libxfixes-dev chromium
               pulseaudio pulseaudio-utils)
# The browser build; its test drives Debian's Chromium (above) with playwright-core, which
# the machine's own npm installs (Debian's npm would clash with its Node.js).
# The build precompresses the page's files with brotli and zopfli; ./play --web serves them
# with a small server of its own on Python's http.server (scripts/serve-web.py).
# Binaryen's wasm-dis reads the game's wasm for the functions Asyncify instruments.
web_packages=(emscripten binaryen python3 brotli zopfli)
# The Windows build: the cross compiler (its POSIX threads flavour), apt-get source's
# unpacker, zip, the icon packer, Debian's GoogleTest sources, and wine64 with Xvfb to run it.
windows_packages=(g++-mingw-w64-x86-64-posix dpkg-dev debian-archive-keyring zip icoutils
                  libgtest-dev wine64 xvfb)

wanted=("${build_packages[@]}")
case "${1:-build}" in
  build) ;;
  package) wanted+=("${package_packages[@]}") ;;
  web) wanted+=("${web_packages[@]}") ;;
  windows) wanted+=("${windows_packages[@]}") ;;
  test) wanted+=("${package_packages[@]}" "${web_packages[@]}" "${windows_packages[@]}"
                 "${test_packages[@]}") ;;
  *) echo "usage: scripts/deps.sh build|package|web|windows|test" >&2; exit 2 ;;
esac

missing=()
for package in "${wanted[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$package")
  fi
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

echo "Installing: ${missing[*]}" >&2
sudo=()
if [[ $(id -u) -ne 0 ]]; then
  sudo=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get -o DPkg::Lock::Timeout=600 update -q
"${sudo[@]}" apt-get -o DPkg::Lock::Timeout=600 install -y -q "${missing[@]}"
