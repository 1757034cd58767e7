#!/usr/bin/env bash
# What an installed game looks like to a desktop and to a packager.
# Usage: install_test.sh tree|uninstall|desktop|options|save-dir|window|deb BUILD_DIR SOURCE_DIR VERSION APP_ID
# Exit status 77 marks a test skipped (ctest's SKIP_RETURN_CODE).
set -euo pipefail

what=$1 build=$2 source=$3 version=$4 id=$5
work=$(mktemp -d "${TMPDIR:-/tmp}/kelvara-install.XXXXXX")
trap 'rm -rf "$work"' EXIT
# A test stopped from outside still cleans up (and removes the package it installed).
trap 'exit 1' TERM INT HUP

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# Every file of the install tree, under the prefix, and nothing else.
expected_files() {
  cat <<EOF
games/kelvara
share/applications/$id.desktop
share/bash-completion/completions/kelvara
share/doc/kelvara/README.md
share/icons/hicolor/128x128/apps/$id.png
share/icons/hicolor/16x16/apps/$id.png
share/icons/hicolor/24x24/apps/$id.png
share/icons/hicolor/256x256/apps/$id.png
share/icons/hicolor/32x32/apps/$id.png
share/icons/hicolor/48x48/apps/$id.png
share/icons/hicolor/64x64/apps/$id.png
share/icons/hicolor/scalable/apps/$id.svg
share/man/man6/kelvara.6.gz
share/metainfo/$id.metainfo.xml
EOF
}

# An install, a removal and cpack each keep their lists in the build folder (CMake's
# install_manifest.txt, the lists of install_manifests.cmake, cpack's _CPack_Packages and the
# package), so the tests that run them side by side take turns with the build folder; the rest
# of each test runs beside the others.
in_turn() {
  (flock 9 && "$@") 9>"$build/install-test.lock"
}

# The install tree; with "debian", the Debian package's own files too (the component debian).
install_tree() {
  DESTDIR="$work/root" in_turn cmake --install "$build" --prefix /usr >"$work/install.log" ||
    { cat "$work/install.log" >&2; fail "cmake --install failed"; }
  if [[ ${1:-} == debian ]]; then
    DESTDIR="$work/root" in_turn cmake --install "$build" --prefix /usr --component debian \
      >>"$work/install.log" || { cat "$work/install.log" >&2; fail "cmake --install failed"; }
  fi
}

files_under() {
  (cd "$1" && find . -type f -o -type l | sed 's|^\./||' | LC_ALL=C sort)
}

# The game's words for the coin call, where a run without a script stops.
runs_to_coin_prompt() {
  local binary=$1
  local trace
  trace=$(cd "$work" && "$binary" --headless --trace -) || fail "$binary --headless failed"
  grep -q 'FLIP COIN?' <<<"$trace" || fail "$binary --headless did not reach the coin prompt"
  [[ $(tail -1 <<<"$trace") == *"exit 0" ]] || fail "$binary --headless did not end with status 0"
}

case $what in
  tree)
    install_tree
    diff -u <(expected_files | LC_ALL=C sort) <(files_under "$work/root/usr") ||
      fail "the install tree differs from the table"
    [[ -x $work/root/usr/games/kelvara ]] || fail "the binary is not executable"
    runs_to_coin_prompt "$work/root/usr/games/kelvara"
    # Another prefix, given at configure time or at install time, moves the whole tree.
    DESTDIR="$work/other" in_turn cmake --install "$build" --prefix /opt/kelvara >/dev/null
    [[ -x $work/other/opt/kelvara/games/kelvara && -n $(ls "$work/other/opt/kelvara/share/metainfo") ]] ||
      fail "--prefix /opt/kelvara was not honoured"
    ;;

  uninstall)
    # The README's steps, with a temporary folder standing for the machine's root: an install
    # under the build's prefix (/usr/local), then a packager's under a DESTDIR. The removal
    # takes exactly the first install's files and leaves the packager's tree whole.
    prefix=$(sed -n 's/^CMAKE_INSTALL_PREFIX:PATH=//p' "$build/CMakeCache.txt")
    machine=$work/machine$prefix
    # The machine has an empty games/ already, as Debian's /usr/local has, and another
    # program's menu entry.
    mkdir -p "$machine/games" "$machine/share/applications"
    touch "$machine/share/applications/other.desktop"
    DESTDIR=$work/machine in_turn cmake --install "$build" --strip >/dev/null
    DESTDIR=$work/stage in_turn cmake --install "$build" --strip --prefix /usr >/dev/null
    DESTDIR=$work/machine in_turn cmake -P "$build/uninstall.cmake" >"$work/removal.log" 2>&1 ||
      { cat "$work/removal.log" >&2; fail "the removal failed"; }
    diff -u <(expected_files | sed "s|^|$machine/|" | LC_ALL=C sort) \
      <(sed -n 's/^-- Removing: \(.*[^/]\)$/\1/p' "$work/removal.log" | LC_ALL=C sort) ||
      fail "the removal took other files than the install's"
    # Of the folders the install made none is left; those that were there stay.
    diff -u <(printf '%s\n' games share share/applications share/applications/other.desktop) \
      <(cd "$machine" && find . -mindepth 1 | sed 's|^\./||' | LC_ALL=C sort) ||
      fail "the removal left the machine otherwise than it was"
    diff -u <(expected_files | LC_ALL=C sort) <(files_under "$work/stage/usr") ||
      fail "the removal took files of the packager's tree"
    # Nothing is left to remove there, and it says so; the packager's tree goes the same way.
    if DESTDIR=$work/machine in_turn cmake -P "$build/uninstall.cmake" >"$work/again.log" 2>&1; then
      fail "a second removal succeeded"
    fi
    tr -s ' \n' ' ' <"$work/again.log" |
      grep -q "was not installed under $machine from this build" ||
      fail "a second removal says: $(cat "$work/again.log")"
    DESTDIR=$work/stage in_turn cmake -DPREFIX=/usr -P "$build/uninstall.cmake" >/dev/null
    [[ -z $(find "$work/stage" -type f -o -type l) ]] || fail "-DPREFIX=/usr left files"
    ;;

  desktop)
    install_tree debian
    share=$work/root/usr/share
    desktop-file-validate "$share/applications/$id.desktop" || fail "desktop-file-validate"
    appstreamcli validate --no-net "$share/metainfo/$id.metainfo.xml" || fail "appstreamcli validate"
    # The metainfo names the entry it launches, and the entry the icon the window carries.
    grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$share/metainfo/$id.metainfo.xml" ||
      fail "the metainfo does not launch $id.desktop"
    grep -qx "Icon=$id" "$share/applications/$id.desktop" || fail "the entry's icon is not $id"
    grep -qx "StartupWMClass=$id" "$share/applications/$id.desktop" ||
      fail "the entry does not name the window's class"
    grep -q "<release version=\"$version\"" "$share/metainfo/$id.metainfo.xml" ||
      fail "the metainfo's release is not $version"
    # The terms are MIT's: the metainfo says so, and the copyright file carries LICENSE's text.
    grep -q '<project_license>MIT</project_license>' "$share/metainfo/$id.metainfo.xml" ||
      fail "the metainfo's project licence is not MIT"
    copyright=$share/doc/kelvara/copyright
    grep -qx "Copyright: $(sed -n 's/^Copyright (c) //p' "$source/LICENSE")" "$copyright" ||
      fail "the copyright file's copyright line is not LICENSE's"
    diff -u <(tail -n +5 "$source/LICENSE") <(awk '
      text { sub(/^ /, ""); if ($0 == ".") $0 = ""; print }
      /^License: MIT$/ && ++seen == 2 { text = 1 }' "$copyright") ||
      fail "the copyright file's MIT text differs from LICENSE"
    # The Debian changelog holds CHANGELOG.md's releases, newest first, the newest this one.
    zcat "$share/doc/kelvara/changelog.gz" >"$work/changelog"
    diff -u <(sed -n 's/^## \([0-9][0-9.]*\) - .*/\1/p' "$source/CHANGELOG.md") \
      <(dpkg-parsechangelog -l "$work/changelog" --all --format rfc822 | sed -n 's/^Version: //p') ||
      fail "the Debian changelog's releases are not CHANGELOG.md's"
    [[ $(dpkg-parsechangelog -l "$work/changelog" -S Version) == "$version" ]] ||
      fail "the Debian changelog's newest release is not $version"
    warnings=$(zcat "$share/man/man6/kelvara.6.gz" | groff -man -ww -z 2>&1)
    [[ -z $warnings ]] || fail "the manual page renders with warnings: $warnings"
    for size in 16 24 32 48 64 128 256; do
      icon=$share/icons/hicolor/${size}x${size}/apps/$id.png
      [[ $(identify -format '%m %wx%h' "$icon") == "PNG ${size}x${size}" ]] ||
        fail "$icon is not a PNG of $size x $size: $(identify "$icon")"
    done
    # The scalable icon draws the same picture as the largest one.
    convert -background none "$share/icons/hicolor/scalable/apps/$id.svg" -resize 256x256 \
      "$work/scalable.png"
    # (compare's status says only whether the pictures differ at all)
    difference=$(compare -metric RMSE "$work/scalable.png" \
      "$share/icons/hicolor/256x256/apps/$id.png" null: 2>&1 || true)
    difference=$(sed 's/.*(\(.*\))/\1/' <<<"$difference")
    awk -v d="$difference" 'BEGIN { exit !(d < 0.08) }' ||
      fail "the scalable icon differs from the 256 px one (RMSE $difference)"
    ;;

  options)
    # --help, the manual page and the completion list the same options, and --version the
    # version the package carries.
    binary=$build/src/kelvara
    [[ $("$binary" --version) == "kelvara $version" ]] || fail "--version says $("$binary" --version)"
    options_in() { grep -o -- '--[a-z][a-z-]*' | LC_ALL=C sort -u; }
    help=$("$binary" --help | options_in)
    [[ -n $help ]] || fail "--help lists no option"
    diff -u <(echo "$help") <(sed 's/\\-/-/g' "$build/dist/kelvara.6" | options_in) ||
      fail "the manual page and --help list different options"
    diff -u <(echo "$help") <(options_in <"$source/data/kelvara.bash-completion") ||
      fail "the bash completion and --help list different options"
    # The completion completes them, and their values after a space or an "=". What it gives
    # is what bash puts in place of the word's end after its last word-break character ("=" is
    # one by default, "@" too, though bash hands "@" on with the text), so each case says
    # that for the default COMP_WORDBREAKS and for one without "=".
    mkdir "$work/saves" "$work/shots" && touch "$work/shot.png" "$work/shot.txt"
    complete_line() {
      (cd "$work" && bash -c "source '$source/data/kelvara.bash-completion'
        $2; COMP_LINE='$1'; COMP_POINT=\${#COMP_LINE}
        _kelvara; printf '%s\n' \"\${COMPREPLY[@]}\" | LC_ALL=C sort | xargs")
    }
    while IFS='|' read -r line by_default without_equals; do
      words=$(complete_line "$line" :)
      [[ $words == "$by_default" ]] ||
        fail "completing \"$line\" gives \"$words\", not \"$by_default\""
      words=$(complete_line "$line" 'COMP_WORDBREAKS=${COMP_WORDBREAKS//=}')
      [[ $words == "$without_equals" ]] ||
        fail "completing \"$line\" without \"=\" as a word break gives \"$words\"," \
          "not \"$without_equals\""
    done <<'CASES'
kelvara --sc|--screenshot --script|--screenshot --script
kelvara --headless --no|--no-mouse|--no-mouse
kelvara --save-dir sa|saves|saves
kelvara --save-dir |@data saves shots|@data saves shots
kelvara --save-dir @d|@data|@data
kelvara --save-dir=|@data saves shots|--save-dir=@data --save-dir=saves --save-dir=shots
kelvara --save-dir=@d|@data|@data
kelvara --save-dir=s|saves shots|--save-dir=saves --save-dir=shots
kelvara --screenshot sh|shot.png shots|shot.png shots
kelvara --screenshot=sh|shot.png shots|--screenshot=shot.png --screenshot=shots
kelvara --time=|
kelvara --volume |
kelvara --headless=|
CASES
    ;;

  save-dir)
    binary=$build/src/kelvara
    # Saves (or loads, with l) right after the coin call, in the folder $1 relative to $work.
    play() {
      local folder=$1 key=${2:-v}
      shift 2 || shift
      (cd "$work" && env "$@" "$binary" --headless --save-dir "$folder" --trace trace.txt \
        --script - <<<$'key h\nkey '"$key"$'\nkey y\n') || fail "--save-dir $folder: status $?"
    }
    saved() { grep -q "GAME SAVED..." "$work/trace.txt"; }
    private_folder() { [[ $(stat -c %a "$1") == 700 ]] || fail "$1 is not private: $(stat -c %a "$1")"; }

    # A missing folder is made at the save, private; the other file names stay in the
    # current directory, and a load finds the game there again.
    play new/games
    saved || fail "no save into a missing folder"
    [[ $(stat -c %s "$work/new/games/KELVAR.GM") == 373 ]] || fail "no 373-byte game in new/games"
    [[ ! -e $work/KELVAR.GM && -f $work/trace.txt ]] || fail "a file went to the wrong folder"
    private_folder "$work/new" && private_folder "$work/new/games"
    play new/games l
    grep -q "GAME RESTORED..." "$work/trace.txt" || fail "the game saved in new/games does not load"
    play elsewhere l
    grep -q "NO GAME SAVED ON DISK" "$work/trace.txt" || fail "a load from an empty folder"
    [[ ! -e $work/elsewhere ]] || fail "a load made the folder"

    # @data: $XDG_DATA_HOME/kelvara, or ~/.local/share/kelvara where it is unset or relative.
    play @data v XDG_DATA_HOME="$work/data"
    [[ -f $work/data/kelvara/KELVAR.GM ]] || fail "@data is not \$XDG_DATA_HOME/kelvara"
    for data_home in relative ""; do
      rm -rf "$work/home"
      play @data v XDG_DATA_HOME="$data_home" HOME="$work/home"
      [[ -f $work/home/.local/share/kelvara/KELVAR.GM ]] ||
        fail "@data with XDG_DATA_HOME=\"$data_home\" is not ~/.local/share/kelvara"
      private_folder "$work/home/.local/share"
    done
    [[ ! -e $work/@data ]] || fail "@data was taken as a folder's name"
    play ./@data
    [[ -f $work/@data/KELVAR.GM ]] || fail "./@data is not the folder @data"

    # A folder that takes no file: the game says so and goes on.
    touch "$work/file"
    for folder in /proc "$work/file/games"; do
      play "$folder"
      grep -q '"CANNOT SAVE GAME TO DISK"' "$work/trace.txt" || fail "a save into $folder"
    done
    message=$("$binary" --headless --save-dir= 2>&1) && fail "--save-dir= is taken"
    [[ $message == "kelvara: --save-dir needs a folder name" ]] || fail "--save-dir=: $message"
    ;;

  window)
    # The window carries the menu entry's id as its class and the icon, for task switchers.
    for tool in Xvfb xdotool xprop; do
      command -v $tool >/dev/null || { echo "SKIP: $tool is missing"; exit 77; }
    done
    Xvfb -displayfd 3 -screen 0 800x600x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
    xvfb=$!
    for _ in $(seq 600); do [[ -s $work/display ]] && break; sleep 0.1; done
    export DISPLAY=:$(cat "$work/display")
    SDL_AUDIODRIVER=dummy "$build/src/kelvara" &
    game=$!
    # The game ends on SIGTERM with 143, as a shell shows a program ended by it.
    trap 'kill $game; wait $game || true; kill $xvfb; wait; rm -rf "$work"' EXIT
    # xdotool's search can end at once with nothing found, as when a window it looks at goes
    # away under it: it is asked again until it finds the game's window.
    window=
    deadline=$((SECONDS + 60))
    while [[ -z $window ]] && ((SECONDS < deadline)); do
      window=$(timeout 20 xdotool search --sync --name '^Kelvara$' | head -1) || true
      [[ -n $window ]] || sleep 0.1
    done
    [[ -n $window ]] || fail "no window named Kelvara"
    # The icon comes a moment after the window. (xprop's output is taken whole: grep -q
    # would stop reading it half-way.)
    has_icon() { [[ $(xprop -id "$window" _NET_WM_ICON) == *"Icon (64 x 64)"* ]]; }
    for _ in $(seq 600); do
      has_icon && break
      sleep 0.1
    done
    has_icon || fail "the window has no 64 px icon"
    class=$(xprop -id "$window" WM_CLASS)
    [[ $class == "WM_CLASS(STRING) = \"$id\", \"$id\"" ]] || fail "the window's class: $class"
    ;;

  deb)
    # Made as the README says, from the checkout: the package and cpack's work folder go into
    # the build folder, and cpack has nothing to warn about.
    # The package is looked at in a copy of its own, so the next test's cpack can make it anew.
    made=$build/kelvara_${version}_$(dpkg --print-architecture).deb
    deb=$work/$(basename "$made")
    make_package() {
      (cd "$source" && cpack -G DEB --config "$build/CPackConfig.cmake") || return 1
      if [[ -f $made ]]; then cp "$made" "$deb"; fi
    }
    in_turn make_package >"$work/cpack.log" 2>&1 ||
      { cat "$work/cpack.log" >&2; fail "cpack -G DEB failed"; }
    ! grep -i -B3 -A3 warning "$work/cpack.log" || fail "cpack warns"
    [[ -f $deb ]] || fail "no $(basename "$made") in $build"
    [[ ! -e $source/_CPack_Packages && -z $(find "$source" -maxdepth 1 -name '*.deb') ]] ||
      fail "cpack left files in the checkout"
    [[ $(dpkg-deb -f "$deb" Section) == games ]] || fail "the section is not games"
    depends=$(dpkg-deb -f "$deb" Depends)
    libraries=(libc6 libpng16-16)
    # A build without the window host links neither SDL nor the sound server's library.
    if grep -q '^KELVARA_SDL:BOOL=ON$' "$build/CMakeCache.txt"; then
      libraries+=(libsdl2-2.0-0 libpulse0)
    fi
    for library in "${libraries[@]}"; do
      grep -q "\b$library\b" <<<"$depends" || fail "Depends lacks $library: $depends"
    done
    # Not a tag, down to the informational and pedantic ones: the binary is hardened as
    # Debian's are and stripped of its .comment notes too.
    lintian -I --pedantic "$deb" >"$work/lintian.log" 2>&1 || true
    tags=$(grep -v '^running with root' "$work/lintian.log" || true)
    if [[ -n ${KELVARA_UNHARDENED:-} ]]; then
      tags=$(grep -v -E ': hardening-no-(bindnow|fortify-functions|relro|pie)' <<<"$tags" || true)
    fi
    [[ -z $tags ]] || fail "lintian -I --pedantic reports: $tags"
    install_tree debian
    diff -u <(files_under "$work/root") \
      <(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { sub(/^\.\//, "", $6); print $6 }' | LC_ALL=C sort) ||
      fail "the package's files differ from the install tree"

    # Installed for real, then removed: only as root, only where no kelvara package is
    # installed already, and one test at a time on this machine.
    [[ $(id -u) -eq 0 ]] || { echo "SKIP: the package is installed only as root"; exit 77; }
    exec 9>/run/lock/kelvara-deb-test.lock
    flock -n 9 || { echo "SKIP: another package test is installing"; exit 77; }
    if dpkg-query -W -f='${Status}' kelvara 2>/dev/null | grep -q "ok installed"; then
      echo "SKIP: a kelvara package is installed on this machine already"
      exit 77
    fi
    dpkg-query -W -f='${Package}\n' | LC_ALL=C sort >"$work/before"
    # What apt will install for the package, asked before: only these go again with it, so a
    # package that something else installs meanwhile on this machine is never taken away.
    mapfile -t pulled < <(apt-get install -s -q "$deb" 2>/dev/null |
      awk '/^Inst / && $2 != "kelvara" {print $2}')
    remove() {
      export DEBIAN_FRONTEND=noninteractive
      apt-get -o DPkg::Lock::Timeout=600 purge -y -q kelvara >/dev/null 2>&1 || true
      if ((${#pulled[@]})); then
        apt-get -o DPkg::Lock::Timeout=600 purge -y -q "${pulled[@]}" >/dev/null 2>&1 || true
      fi
      dpkg-query -W -f='${Package}\n' | LC_ALL=C sort >"$work/after"
    }
    trap 'remove; rm -rf "$work"' EXIT
    DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 install -y -q "$deb" \
      >"$work/apt.log" 2>&1 || { cat "$work/apt.log" >&2; fail "apt-get install failed"; }
    [[ $(/usr/games/kelvara --version) == "kelvara $version" ]] || fail "installed --version"
    runs_to_coin_prompt /usr/games/kelvara
    remove
    trap 'rm -rf "$work"' EXIT
    [[ ! -e /usr/games/kelvara ]] || fail "the package's binary is still there after removal"
    # Nothing the machine had is gone, and nothing the package brought is left.
    missing=$(comm -23 "$work/before" "$work/after")
    [[ -z $missing ]] || fail "packages gone after the removal: $missing"
    left=$(comm -12 "$work/after" <(printf '%s\n' kelvara "${pulled[@]}" | LC_ALL=C sort))
    [[ -z $left ]] || fail "packages left after the removal: $left"
    ;;

  *)
    fail "unknown test $what"
    ;;
esac
