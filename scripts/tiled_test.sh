#!/bin/bash
# The demo level's source, levels/demo.tmx, has sheets that show the data
# set's tile sets. Levels go through the real Tiled, headless: each level of
# the data set goes out as a map (lvltool totmx), Tiled reads it and writes it
# again as TMX and as JSON, and both come back (lvltool fromtmx) as the level
# byte for byte. An edit made in Tiled's JSON (a cell painted, the hero moved)
# arrives, and Tiled's own drawing of a layer (tmxrasterizer) equals lvltool
# render of the same layer pixel for pixel.
# Usage: scripts/tiled_test.sh [BUILD_DIR]
set -euo pipefail
BUILD=$(cd "${1:-build}" && pwd)
SOURCE=$(cd "$(dirname "$0")/.." && pwd)
LVLTOOL="$BUILD/lvltool"
DATA="$BUILD/data"
export QT_QPA_PLATFORM=offscreen
WORK=$(mktemp -d /tmp/tiled_test.XXXXXX)
export XDG_RUNTIME_DIR="$WORK/run" XDG_CONFIG_HOME="$WORK/config" XDG_DATA_HOME="$WORK/home"
mkdir -p -m 700 "$XDG_RUNTIME_DIR"
trap 'rm -rf "$WORK"' EXIT
cd "$WORK"

fail() { echo "tiled_test: $*" >&2; exit 1; }
step() { echo "tiled_test: $*"; }
tiled_export() { tiled --export-map "$@" 2>tiled.err || { cat tiled.err >&2; fail "tiled --export-map $*"; }; }

# The sheets beside the demo level's map show the data set's tile sets.
for set in ground sky deko; do
  (cd "$DATA" && "$BUILD/pictool" tiles "$set.dat" "$WORK/$set.png")
  [ "$(compare -metric AE -alpha off "$WORK/$set.png" "$SOURCE/levels/demo_$set.png" null: 2>&1)" = 0 ] ||
    fail "levels/demo_$set.png is not $set.dat: draw it again with pictool tiles"
done
step "the demo level's sheets show the data set's tile sets"

for level in "$DATA"/*.lvl; do
  name=$(basename "$level" .lvl)
  mkdir -p "$name"
  "$LVLTOOL" resave "$level" "$name/reference.lvl"
  "$LVLTOOL" totmx "$level" "$name/$name.tmx"
  tiled_export tmx "$name/$name.tmx" "$name/tiled.tmx"
  tiled_export json "$name/$name.tmx" "$name/tiled.json"
  for map in "$name.tmx" tiled.tmx tiled.json; do
    "$LVLTOOL" fromtmx "$name/$map" "$name/back.lvl"
    cmp "$name/reference.lvl" "$name/back.lvl" || fail "$name: $map does not give the level back"
  done
  step "$name: direct, Tiled's TMX and Tiled's JSON give the level back byte for byte"
done

# An edit in Tiled's JSON: the first cell of the ground layer painted with
# tile 7 of its tile set, the hero moved 16 pixels right and 8 up.
cd demo
info() { "$LVLTOOL" info "$1"; }
field() { sed -n "s/.*[ ]$2=\\([-0-9]*\\).*/\\1/p"; }
hero_x=$(info reference.lvl | grep '^held' | field x pX)
hero_y=$(info reference.lvl | grep '^held' | field x pY)
jq '(.layers[] | select(.name == "Boden") | .data[0]) =
      (.tilesets[] | select((.source // "") | test("ground")) | .firstgid) + 7
    | (.layers[] | select(.type == "objectgroup") | .objects[] | select(.type == "held")) |= (.x += 16 | .y -= 8)' \
  tiled.json >edited.json
"$LVLTOOL" fromtmx edited.json edited.lvl
held=$(info edited.lvl | grep '^held')
[ "$(echo "$held" | field x pX)" = $((hero_x + 16)) ] || fail "the hero's move did not arrive: $held"
[ "$(echo "$held" | field x pY)" = $((hero_y - 8)) ] || fail "the hero's move did not arrive: $held"
offset=$(info edited.lvl | grep 'EbenenName="Boden"' | field x offset)
cell=$(od -An -tu1 -j $((offset + 2 + 532)) -N2 edited.lvl | tr -s ' ')
[ "$cell" = " 7 0" ] || fail "the painted cell did not arrive: $cell"
step "an edit in Tiled's JSON arrives: a painted cell and a moved hero"

# Tiled draws a layer as lvltool does (one without SPRITES, where lvltool
# also draws the entities). Empty cells are transparent there and colour 0
# here, which is black in lib.pic.
for layer in Hinten Vorne; do
  "$LVLTOOL" render reference.lvl render.png --layer "$layer"
  tmxrasterizer --no-smoothing --ignore-visibility --show-layer "$layer" demo.tmx tiled.png 2>/dev/null
  convert render.png -depth 8 rgb:render.rgb
  convert tiled.png -background black -flatten -depth 8 rgb:tiled.rgb
  cmp render.rgb tiled.rgb || fail "tmxrasterizer and lvltool render differ for layer $layer"
done
step "tmxrasterizer draws the layers Hinten and Vorne as lvltool render, pixel for pixel"
