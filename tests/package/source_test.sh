#!/usr/bin/env bash
# cpack's source tarball holds the checkout under kelvara-VERSION-Source/ and nothing else:
# no usr/ (the binary package's prefix), no build folder, no .git.
# Usage: source_test.sh BUILD_DIR VERSION
set -euo pipefail
build=$1 version=$2
work=$(mktemp -d "${TMPDIR:-/tmp}/kelvara-source.XXXXXX")
trap 'rm -rf "$work"' EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}
cpack --config "$build/CPackSourceConfig.cmake" -G TGZ -B "$work" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log" >&2; fail "cpack failed"; }
top=kelvara-$version-Source
tar -tzf "$work/$top.tar.gz" >"$work/list"
outside=$(grep -v "^$top/" "$work/list" || true)
[[ -z $outside ]] || fail "entries outside $top/: $(head -5 <<<"$outside")"
for path in CMakeLists.txt CHANGELOG.md LICENSE AUTHORS debian/control debian/copyright \
            src/main.cpp; do
  grep -qx "$top/$path" "$work/list" || fail "the tarball lacks $path"
done
! grep -E "^$top/(usr|build[^/]*|[.]git)/" "$work/list" | head -3 | grep . ||
  fail "the tarball holds the above"
