#!/usr/bin/env bash
# Installs the npm packages of a folder of the project (its package.json, exactly as its
# package-lock.json has them) into build/NAME/node_modules, once for each version of the lock.
# Usage: scripts/npm-install.sh FOLDER NAME   (from the project's top folder)
set -euo pipefail
from=$1 to=build/$2
if [[ -d $to/node_modules ]] && cmp -s "$from/package-lock.json" "$to/installed-lock.json"; then
  exit 0
fi
mkdir -p "$to"
cp "$from/package.json" "$from/package-lock.json" "$to/"
npm ci --prefix "$to" --no-audit --no-fund --loglevel=error
cp "$from/package-lock.json" "$to/installed-lock.json"
