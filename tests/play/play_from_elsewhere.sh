#!/usr/bin/env bash
# Usage: play_from_elsewhere.sh PATH/TO/play
set -euo pipefail
play=$1
here=$(mktemp -d)
trap 'rm -rf "$here"' EXIT
cd "$here"
printf 'key h\nkey v\nkey y\n' >input.script
status=0
"$play" --headless --script input.script --screenshot end.png --dump end.bin \
    >out.txt 2>err.txt || status=$?
fail() { echo "play_from_elsewhere: $*" >&2; cat err.txt >&2; exit 1; }
[[ $status -eq 0 ]] || fail "status $status"
[[ ! -s out.txt && ! -s err.txt ]] || fail "play said something: $(cat out.txt)"
for file in end.png end.bin KELVAR.GM; do
  [[ -f $file ]] || fail "$file is not in the directory play was called from"
done
[[ $(stat -c %s end.bin) -eq 128000 ]] || fail "the dump is not whole"
echo "play_from_elsewhere: ok"
