#!/usr/bin/env bash
# The manual page says what the program does: the options --help lists, with the same values,
# the exit statuses the program ends with, and the files a save makes.
# Usage: manual_test.sh options|status|files BINARY MANUAL_PAGE
#        manual_test.sh changelog MADE_CHANGELOG DEBIAN_CHANGELOG
set -euo pipefail

what=$1 binary=$2 page=$3
work=$(mktemp -d "${TMPDIR:-/tmp}/kelvara-manual.XXXXXX")
trap 'rm -rf "$work"' EXIT

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# The page's text of one section (.SH NAME), its requests kept, "\-" read as "-".
section() {
  awk -v name="$1" '/^\.SH / { on = ($0 == ".SH " name || $0 == ".SH \"" name "\"") ; next }
                    on' "$page" | sed 's/\\-/-/g'
}

# Each option of --help's option lines as "NAME VALUE" ("-h, --help" as "-h --help"), the
# value up to its first "|", sorted.
help_options() {
  sed -E -n 's/^  (-{1,2}[a-z][a-z-]*(, --[a-z][a-z-]*)?)( [^ ]+)?( +[^ ].*)?$/\1\3/p' |
    sed 's/,//; s/|.*//' | LC_ALL=C sort
}

# Each option the page's OPTIONS section tags (the line after .TP), in the same form.
page_options() {
  section OPTIONS | awk 'tag { print; tag = 0 } /^\.TP/ { tag = 1 }' |
    sed -E 's/^\.[A-Z]+ //; s/\\f[BIRP]//g; s/"//g; s/, / /; s/  +/ /g; s/ +$//; s/\|.*//' |
    LC_ALL=C sort
}

# Every option word in a text.
option_words() { grep -o -- '-\{1,2\}[a-z][a-z-]*' | LC_ALL=C sort -u; }

case $what in
  options)
    help=$("$binary" --help)
    [[ $("$binary" -h) == "$help" ]] || fail "-h does not print --help"
    wide=$(awk 'length > 79 { print length ": " $0 }' <<<"$help")
    [[ -z $wide ]] || fail "--help is wider than 79 columns:"$'\n'"$wide"
    options=$(help_options <<<"$help")
    [[ $(wc -l <<<"$options") -ge 14 ]] || fail "--help's option lines are not read: $options"
    diff -u <(echo "$options") <(page_options) ||
      fail "the manual page's OPTIONS and --help differ (- --help, + the page)"
    # The synopsis shows the usage lines' options, and --help is read as the test reads it:
    # an option added to --help alone is found.
    diff -u <(sed -n '/^Usage:/,/^$/p' <<<"$help" | option_words) \
      <(section SYNOPSIS | option_words) ||
      fail "the manual page's SYNOPSIS and --help's usage differ"
    extra=$(printf '%s\n  --fast                play faster\n' "$help" | help_options)
    ! diff -q <(echo "$extra") <(page_options) >/dev/null ||
      fail "an option added to --help alone goes unnoticed"
    ;;

  status)
    # The statuses the page lists, and for each the cases it names, as the program ends them.
    # (130 and 143, the end by SIGINT and SIGTERM, are the window's test's: tests/sdl.)
    [[ $(section "EXIT STATUS" | sed -n '/^\.TP/{n;s/^\.B //p}' | xargs) == "0 1 2 130 143" ]] ||
      fail "EXIT STATUS does not list 0, 1, 2, 130 and 143"
    cd "$work"
    touch file
    while IFS='|' read -r status arguments; do
      eval "set -- $arguments"
      set +e
      "$binary" "$@" >/dev/null 2>&1 </dev/null
      got=$?
      set -e
      [[ $got == "$status" ]] || fail "kelvara $arguments: status $got, not $status"
    done <<'CASES'
0|--headless
0|--help
0|-h
0|--version
0|--headless --script /dev/null --screenshot shot.png --dump dump.bin
1|--headless --dump /dev/full
1|--headless --screenshot /dev/full
2|--bogus
2|-x
2|--time
2|--time 25:00:00
2|--headless --script missing.txt
2|--headless --dump file/dump.bin
2|--headless --screenshot missing/shot.png
2|--headless --trace file/trace.txt
2|--headless --record missing/game.txt
0|--headless --script /dev/null --stop-at-move 0 --dump dump.bin
2|--headless --script /dev/null --stop-at-move 1 --dump dump.bin
2|--stop-at-move 1
2|--headless --stop-at-move -1
CASES
    # ... and says of 1 and 2 what these cases are.
    text=$(section "EXIT STATUS" | tr '\n' ' ')
    for words in "full disk" "dump or screenshot" "trace, recording, dump or screenshot path" \
                 "unknown option"; do
      grep -q "$words" <<<"$text" || fail "EXIT STATUS does not say \"$words\""
    done
    ;;

  files)
    # A save leaves KELVAR.GM alone in the folder; the page names it, and the temporary
    # name a save may give the new file before it is renamed.
    mkdir "$work/saves"
    (cd "$work" && "$binary" --headless --save-dir saves --script - <<<$'key h\nkey v\nkey y\n' \
      >/dev/null) || fail "the save's run failed"
    [[ $(ls -A "$work/saves") == KELVAR.GM ]] || fail "a save left: $(ls -A "$work/saves")"
    text=$(section FILES | sed 's/\\f[BIRP]//g; s/\\%//g' | tr '\n' ' ')
    for words in "./KELVAR.GM" "DIR/KELVAR.GM" "KELVAR.GM.saving-" "has no name until it is whole"; do
      grep -qF "$words" <<<"$(sed -E 's/\.[A-Z]+ //g; s/"//g; s/ +//g' <<<"$text")${text}" ||
        fail "FILES does not say \"$words\""
    done
    ;;

  changelog)
    # (Here $binary is the changelog the build made, and $page debian/changelog.)
    diff -u "$page" "$binary" ||
      fail "debian/changelog is not the one made from CHANGELOG.md; after a change there," \
        "copy $binary to debian/changelog"
    ;;

  *)
    fail "unknown test $what"
    ;;
esac
