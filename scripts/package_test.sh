#!/bin/bash
# The Debian package `make deb` made: lintian, the menu entry, the AppStream
# metadata, every manual page and the packing (xz, dates from the changelog,
# no .comment in the binaries) checked; then installed, the game played
# headless from an empty folder (the same screens as the build's game on the
# build's data set), a level opened as the desktop opens it (its type, the
# menu entry and its editor action, the thumbnailer), the intro and the tools
# run, and the package removed and purged without a file left behind.
# Usage: scripts/package_test.sh [DEB_BUILD]   (from the project folder)
set -euo pipefail
build=$(realpath "${1:-build-deb}")
package=tak-jr
version=$(dpkg-parsechangelog -l dist/changelog -SVersion)
program_version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
tools=tak-jr-
deb=$PWD/${package}_${version}_$(dpkg --print-architecture).deb
sudo=""
[ "$(id -u)" = 0 ] || sudo=sudo
work=$(mktemp -d)
# installed, config-files, not-installed, or nothing for a package dpkg never knew
state() { dpkg-query -W -f='${db:Status-Status}' $package 2>/dev/null || true; }
present() { case $(state) in "" | not-installed) return 1 ;; esac; }
trap 'present && $sudo dpkg --purge $package >/dev/null; rm -rf "$work"' EXIT

fail() { echo "package_test: $*" >&2; exit 1; }

echo "== $(basename "$deb"): $(stat -c %s "$deb") bytes, installed $(dpkg-deb -f "$deb" Installed-Size) KiB"
echo "== lintian"
lint=0
lintian -I --pedantic --fail-on error,warning "$deb" >"$work/lintian" 2>&1 || lint=$?
grep -v '^running with root' "$work/lintian" || true
[ $lint = 0 ] || fail "lintian reports errors or warnings"

echo "== packing"
ar t "$deb" | grep -qx data.tar.xz || fail "the payload is not xz: $(ar t "$deb" | tr '\n' ' ')"
stamp=$(date -u -d "@$(dpkg-parsechangelog -l dist/changelog -STimestamp)" '+%Y-%m-%d %H:%M')
dated=$(dpkg-deb --fsys-tarfile "$deb" | tar -tv --full-time | awk '{print $4" "substr($5,1,5)}' | sort -u)
[ "$dated" = "$stamp" ] || fail "files not dated by the changelog ($stamp): $dated"

tree=$work/tree
dpkg-deb -x "$deb" "$tree"
for binary in "$tree"/usr/games/*; do
  ! readelf -S "$binary" | grep -q '\.comment' || fail "$(basename "$binary") keeps its .comment section"
done
[ -z "$(ls "$tree"/usr/bin 2>/dev/null)" ] || fail "programs in /usr/bin: $(ls "$tree"/usr/bin)"
[ -f "$tree/usr/share/doc/$package/README" ] || fail "no README in the doc folder"
echo "== desktop entry, AppStream metadata"
desktop-file-validate "$tree"/usr/share/applications/*.desktop
level_type=application/x-tak-jr-level
grep -qx "MimeType=$level_type;" "$tree"/usr/share/applications/*.desktop || fail "the menu entry opens no level"
grep -qx 'Keywords\[de\]=.*' "$tree"/usr/share/applications/*.desktop || fail "no German keywords"
grep -q "<mediatype>$level_type</mediatype>" "$tree"/usr/share/metainfo/*.metainfo.xml ||
  fail "the AppStream metadata names no level type"
appstreamcli validate --no-net --pedantic "$tree"/usr/share/metainfo/*.metainfo.xml

echo "== manual pages"
# Each renders without a warning and names every option its program's --help names.
for page in "$tree"/usr/share/man/man[16]/*.gz; do
  warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$page" 2>&1 >/dev/null)
  [ -z "$warnings" ] || fail "$(basename "$page"): $warnings"
  program=$(basename "$page" | cut -d. -f1)
  text=$(LC_ALL=C.UTF-8 MANWIDTH=200 man -E UTF-8 -l "$page" 2>/dev/null)
  for option in $("$build/$program" --help | grep -o -- '--[a-z]\+' | sort -u); do
    grep -q -- "$option" <<<"$text" || fail "$(basename "$page") lacks $option"
  done
done

echo "== installed"
$sudo dpkg -i "$deb" >/dev/null
files=$(dpkg-query -L $package)
data=/usr/share/games/tak-jr

# The game from an empty folder, and from the installed data set itself:
# the shots land in the user's data directory, nothing else is written.
script=$work/play.script
cat >"$script" <<'EOF'
shot menu.png
key Down
key Down
key Down
key Down
key Return
type demo.lvl
key Return
wait 200
press Right
wait 1500
release Right
shot game.png
key Escape
EOF
play() {  # HOME FOLDER PROGRAM
  (cd "$2" && HOME=$1 XDG_DATA_HOME= SDL_AUDIODRIVER=dummy "$3" --headless --script "$script" >/dev/null) ||
    fail "$3 in $2 ended with $?"
}
mkdir -p "$work/home" "$work/empty" "$work/build-home" "$work/data-home"
play "$work/home" "$work/empty" /usr/games/tak_jr
[ -z "$(ls -A "$work/empty")" ] || fail "the game wrote into the folder it was started in: $(ls -A "$work/empty")"
LUMA_DATA=$build/data play "$work/build-home" "$work/empty" "$build/tak_jr"
for shot in menu.png game.png; do
  cmp -s "$work/home/.local/share/luma_dat/$shot" "$work/build-home/.local/share/luma_dat/$shot" ||
    fail "the installed game's $shot differs from the build's"
done
cmp -s "$work/home/.local/share/luma_dat/menu.png" "$work/home/.local/share/luma_dat/game.png" &&
  fail "the game never left the start menu"
play "$work/data-home" $data /usr/games/tak_jr
[ -f "$work/data-home/.local/share/luma_dat/game.png" ] || fail "a game started in $data wrote its shot elsewhere"
printf 'key Return\nwait 3000\nkey Return\nwait 3000\n' >"$work/intro.script"
(cd "$work/empty" && HOME=$work/home SDL_AUDIODRIVER=dummy /usr/games/auftakt --headless --script "$work/intro.script" >/dev/null) ||
  fail "auftakt ended with $?"

echo "== a level as the desktop opens it"
# Entry's Exec (or its editor action's) for FILE, run headless with a script.
entry=/usr/share/applications/org.example.tak_jr.desktop
exec_line() { sed -n "/^\[$1\]/,/^\[/s/^Exec=//p" $entry; }
open_level() {  # SECTION SCRIPT FILE
  local command
  command=$(exec_line "$1" | sed "s|^\([^ ]*\)|\1 --headless --script $2|; s|%f|'$3'|")
  (cd "$work/empty" && HOME=$work/home XDG_DATA_HOME= SDL_AUDIODRIVER=dummy sh -c "$command" >/dev/null) ||
    fail "$command ended with $?"
}
mkdir -p "$work/post"
cp $data/demo.lvl "$work/post/"
[ "$(xdg-mime query filetype "$work/post/demo.lvl")" = "$level_type" ] ||
  fail "the MIME database calls demo.lvl $(xdg-mime query filetype "$work/post/demo.lvl")"
[ "$(xdg-mime query default $level_type)" = "$(basename $entry)" ] ||
  fail "levels open with '$(xdg-mime query default $level_type)'"
printf 'wait 300\nshot opened.png\npress Escape\nwait 60\nrelease Escape\nwait 100\nkey Up\nkey Return\n' >"$work/open.script"
open_level "Desktop Entry" "$work/open.script" "$work/post/demo.lvl"
cmp -s "$work/home/.local/share/luma_dat/opened.png" "$work/home/.local/share/luma_dat/menu.png" &&
  fail "the menu entry did not play the level"
printf 'wait 300\nshot edited.png\nkey Up\nkey Return\nwait 100\nkey Up\nkey Return\n' >"$work/edit.script"
open_level "Desktop Action editor" "$work/edit.script" "$work/post/demo.lvl"
cmp -s "$work/home/.local/share/luma_dat/edited.png" "$work/home/.local/share/luma_dat/menu.png" &&
  fail "the editor action showed the start menu"
[ "$(ls "$work/post")" = demo.lvl ] || fail "written beside the level: $(ls "$work/post")"
thumbnailer=$(sed -n 's/^Exec=//p' /usr/share/thumbnailers/org.example.tak_jr.thumbnailer)
(cd "$work/empty" && HOME=$work/home sh -c "$(sed "s|%i|'$work/post/demo.lvl'|; s|%o|'$work/thumb.png'|; s|%s|128|" <<<"$thumbnailer")") ||
  fail "the thumbnailer ended with $?"
width=$(od -An -tu4 --endian=big -j16 -N4 "$work/thumb.png" | tr -d ' ')
[ "$width" = 128 ] || fail "the thumbnail is $width pixels wide, not 128"

$sudo dpkg --verify $package || fail "installed files changed"
[ "$(find $data -type f | sort)" = "$(grep "^$data/" <<<"$files" | while read -r f; do [ -f "$f" ] && echo "$f"; done | sort)" ] ||
  fail "files in $data that the package does not own"
for program in /usr/games/tak_jr /usr/games/auftakt /usr/games/${tools}tilecut /usr/games/${tools}lvltool \
  /usr/games/${tools}pictool; do
  name=$(basename $program)
  [ "$($program --version)" = "${name#"$tools"} $program_version" ] || fail "$program --version: $($program --version)"
done

echo "== removed"
$sudo dpkg -r $package >/dev/null
# A file of the package, or an empty directory nobody else owns, is left over.
left=$(while read -r path; do
  if [ -f "$path" ] || [ -L "$path" ]; then echo "$path"
  elif [ -d "$path" ] && [ -z "$(ls -A "$path")" ] && ! dpkg-query -S "$path" >/dev/null 2>&1; then echo "$path"
  fi
done <<<"$files")
[ -z "$left" ] || fail "left behind after dpkg -r: $left"
# dpkg -r leaves only configuration files behind, and this package has none.
if present; then $sudo dpkg --purge $package >/dev/null; fi
present && fail "still $(state) after purge"
echo "package_test: all passed"
