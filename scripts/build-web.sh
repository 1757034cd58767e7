#!/usr/bin/env bash
# Builds the browser version into one static folder, build/web/page/, with Debian's Emscripten:
# the game, the page's files, its app icons (drawn from the board's tiles by kelvara_art, which
# draws with the game's own code and so is built natively, in ./play's build folder), its
# scripts minified by terser (from npm, into build/minify), a service
# worker named after the build's content, and each file precompressed beside it (NAME.gz).
# Usage: scripts/build-web.sh [-j N]   Says nothing unless something fails.
set -euo pipefail
root=$(dirname "$(readlink -f "${BASH_SOURCE[0]}")")/..
"$root/scripts/deps.sh" web
build=$root/build/web
icons=$root/build/play/web-icons
mkdir -p "$build"
log=$build/build.log
# The play and web presets (CMakePresets.json); emcmake adds Emscripten's toolchain.
if ! (cd "$root" && scripts/npm-install.sh scripts/minify minify &&
      cmake --preset play && cmake --build build/play --target kelvara_art "$@" &&
      build/play/dist/kelvara_art web-icons "$icons" &&
      emcmake cmake --preset web -DKELVARA_WEB_ICONS="$icons" \
        -DKELVARA_WEB_TERSER="$root/build/minify/node_modules/.bin/terser" &&
      cmake --build --preset web "$@") >"$log" 2>&1
then
  cat "$log" >&2
  echo "build-web: the build failed; its output is in $log" >&2
  exit 1
fi
