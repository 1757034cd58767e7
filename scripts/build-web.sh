#!/usr/bin/env bash
# Builds the browser version into one static folder, build/web/page/, with Debian's Emscripten.
# Usage: scripts/build-web.sh [-j N]   Says nothing unless something fails.
set -euo pipefail
root=$(dirname "$(readlink -f "${BASH_SOURCE[0]}")")/..
"$root/scripts/deps.sh" web
build=$root/build/web
mkdir -p "$build"
log=$build/build.log
# The web presets (CMakePresets.json) with Emscripten's toolchain, which emcmake adds.
if ! (cd "$root" && emcmake cmake --preset web && cmake --build --preset web "$@") >"$log" 2>&1
then
  cat "$log" >&2
  echo "build-web: the build failed; its output is in $log" >&2
  exit 1
fi
