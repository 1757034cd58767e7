# Sourced by the Windows build and its tests: Wine in a prefix of the build's own
# (build/windows/wineprefix, made on the first start, which takes some seconds), quiet, its
# server kept up while they run and stopped when they end. The server and Wine's own services
# start here, apart from any build step or test, so that none of them holds a step's output
# open and makes it wait.
export WINEPREFIX=${KELVARA_ROOT:?}/build/windows/wineprefix WINEDEBUG=-all WINEARCH=win64
wine64=/usr/lib/wine/wine64
wineserver=/usr/lib/wine/wineserver
mkdir -p "$(dirname "$WINEPREFIX")"
"$wineserver" -p </dev/null >/dev/null 2>&1 || true  # (one may be up already)
"$wine64" cmd /c exit </dev/null >/dev/null 2>&1
trap '"$wineserver" -k 2>/dev/null || true' EXIT
