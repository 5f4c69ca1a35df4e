#!/bin/sh
# Renders docs/tiled.png: the demo level written as a map by lvltool totmx and
# open in the map editor Tiled, in a real window under Xvfb: the map view at
# 100 % with the first platform selected (its fields in the properties panel,
# arrows to its switch and range), the layers and the tile set panel beside it.
# Tiled runs with a throwaway configuration and keeps its window's size and
# panels from one run to the next: a first run sizes the window, closes the
# project panel and quits; the second opens the view its session file gives
# (zoom, centre, current layer). Dialogs and tips are answered with Escape.
# Needs Xvfb, xdotool, tiled and ImageMagick's import and convert.
# Usage: docs/tiled_shot.sh [BUILD_DIR]   (default: build, with lvltool and its data built)
set -eu
docs=$(cd "$(dirname "$0")" && pwd)
BUILD=$(cd "${1:-$docs/../build}" && pwd)
. "$docs/../scripts/xvfb.sh"
start_xvfb tiled_shot tiled import convert

# The window, the centre of the view in map pixels, and places in the window:
# the project panel's close button, and the platform at 664,326 on the map
# (the view's centre is at 552,375 in the window).
width=1200 height=700
centre_x=600 centre_y=150
project_close="251 31"
platform="$((552 + 664 - centre_x)) $((375 + 326 - centre_y))"

export XDG_CONFIG_HOME="$WORK/config" XDG_CACHE_HOME="$WORK/cache" XDG_RUNTIME_DIR="$WORK/run" LUMA_DATA="$BUILD/data"
mkdir -m 700 "$XDG_RUNTIME_DIR"
mkdir -p "$WORK/map" "$XDG_DATA_HOME/tiled"
"$BUILD/lvltool" totmx "$BUILD/data/demo.lvl" "$WORK/map/demo.tmx"

session() {
  cat >"$XDG_DATA_HOME/tiled/default.tiled-session" <<END
{
    "activeFile": "$WORK/map/demo.tmx",
    "fileStates": {
        "$WORK/map/demo.tmx": {
            "scale": 1,
            "selectedLayer": 4,
            "viewCenter": { "x": $centre_x, "y": $centre_y }
        }
    },
    "openFiles": [ "$WORK/map/demo.tmx" ]
}
END
}

# Tiled on demo.tmx ($GAME), its main window ($WINDOW) focused, other windows
# sent Escape.
start_tiled() {
  session
  (cd "$WORK/map" && exec tiled demo.tmx >>"$WORK/tiled.out" 2>&1) &
  GAME=$!
  WINDOW=$(timeout 30 xdotool search --sync --onlyvisible --pid "$GAME" --name 'demo\.tmx' 2>/dev/null | head -n 1)
  [ -n "$WINDOW" ] || { echo "tiled_shot: no Tiled window within 30 s" >&2; cat "$WORK/tiled.out" >&2; exit 1; }
  sleep 2
  for window in $(xdotool search --onlyvisible --pid "$GAME" 2>/dev/null); do
    [ "$window" = "$WINDOW" ] || xdotool key --window "$window" Escape
  done
  xdotool windowfocus --sync "$WINDOW" 2>/dev/null || true
}

# A click at X Y in the window.
click() {
  xdotool mousemove --window "$WINDOW" "$1" "$2" click 1
  sleep 0.5
}

start_tiled
xdotool windowmove "$WINDOW" 0 0 windowsize --sync "$WINDOW" "$width" "$height"
sleep 1
# shellcheck disable=SC2086
click $project_close
xdotool key ctrl+q
for _ in $(seq 100); do kill -0 "$GAME" 2>/dev/null || break; sleep 0.1; done
kill -0 "$GAME" 2>/dev/null && { echo "tiled_shot: Tiled does not quit" >&2; exit 1; }
GAME=

start_tiled
# shellcheck disable=SC2086
click $platform
xdotool mousemove --window "$WINDOW" "$width" "$height"
sleep 1
import -window "$WINDOW" "$WORK/shot.png"
convert "$WORK/shot.png" -strip "$docs/tiled.png"
