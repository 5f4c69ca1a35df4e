#!/bin/sh
# Renders the start menu and the level name box of tak_jr headless into
# docs/menu.png and docs/inbox.png.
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
shot $docs/menu.png
key Return
wait 100
type demo.lvl
wait 100
shot $docs/inbox.png
END
cd "$build/data"
"$build/tak_jr" --headless --script "$script" >/dev/null
