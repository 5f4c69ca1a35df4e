#!/bin/sh
# Renders the start menu and the level name box of tak_jr headless into
# docs/menu.png and docs/inbox.png, and the editor's two modes on bau.lvl into
# docs/editor.png and docs/wesen.png (those two at twice the size: needs
# ImageMagick's convert); the whole demo level, drawn by lvltool render in the
# build, goes at half size into docs/demo_level.png.
# Usage: docs/render.sh [BUILD_DIR]   (default: build, with tak_jr and its data built)
set -e
docs=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$docs/../build}" && pwd)
script=$(mktemp)
trap 'rm -f "$script"' EXIT
cat >"$script" <<END
key Down
key Down
key Down
key Down
wait 100
shot menu.png
key Return
wait 100
type demo.lvl
wait 100
shot inbox.png
END
cd "$build/data"
# Shots go into the data directory and never replace a file there.
rm -f menu.png inbox.png editor.png wesen.png
"$build/tak_jr" --headless --script "$script" >/dev/null
mv menu.png inbox.png "$docs/"

# The editor: "LEVEL LADEN" bau.lvl, "LEVEL EDITIEREN", the cursor on the
# floor; then "MODUS -> WESEN", "WESEN SELECT" "PLATTFORM", Tab to the
# platform and the pointer pushed down to the floor;
# leaving without saving.
cat >"$script" <<END
key Down
key Down
key Down
key Return
key Down
key Return
type bau.lvl
key Return
key Down
key Down
key Down
key Return
$(for i in 1 2 3 4 5 6 7 8 9; do echo "key Down"; done)
$(for i in 1 2 3 4 5 6; do echo "key Right"; done)
wait 1000
shot editor.png
key Space
key Up
key Up
key Return
key Space
key Down
key Down
key Down
key Return
key Down
key Return
key Tab
wait 1000
mouse 0 100
wait 1000
shot wesen.png
key Space
key Up
key Return
key Up
key Return
key Down
key Return
key Up
key Return
wait 5000
button none
END
"$build/tak_jr" --headless --script "$script" >/dev/null
for shot in editor wesen; do
  convert "$shot.png" -scale 200% "$docs/$shot.png"
  rm -f "$shot.png"
done
convert "$build/data/demo.png" -scale 50% "$docs/demo_level.png"
