#!/bin/bash
# The web build against the native one.
# 1. The Node programs run the end-to-end scripts (the demo level played, the
#    intro, a level built in the editor) headless; every screenshot and file
#    they write equals the native programs' byte for byte.
# 2. The page in headless chromium (tests/web/page_test.mjs) against the native
#    screenshots of the same moments.
# Usage: scripts/web_test.sh NATIVE_BUILD WEB_BUILD
set -euo pipefail
SOURCE=$(cd "$(dirname "$0")/.." && pwd)
NATIVE=$(cd "$1" && pwd)
WEB=$(cd "$2" && pwd)
WORK=$(mktemp -d)
trap '[ -n "${KEEP:-}" ] || rm -rf "$WORK"' EXIT
# The programs work in copies of the data set; a run elsewhere writes here, not into the home.
export XDG_DATA_HOME="$WORK/xdg"
fail() { echo "web_test: $*" >&2; exit 1; }
. "$SOURCE/scripts/references.sh"
step() { echo "web_test: $*"; }

# Runs PROGRAM natively and in Node, each in a fresh copy of the data set, with
# the script; both leave the same files.
same_run() {
  local name=$1 program=$2 script=$3
  for side in native node; do
    mkdir -p "$WORK/$name/$side"
    cp -r "$NATIVE/data/." "$WORK/$name/$side/"
  done
  touch "$WORK/$name/start"
  (cd "$WORK/$name/native" && "$NATIVE/$program" --headless --script "$script" >/dev/null) ||
    fail "$name: native $program ended with $?"
  (cd "$WORK/$name/node" && node "$WEB/${program}_node.js" --headless --script "$script" >/dev/null) ||
    fail "$name: $program in Node ended with $?"
  diff -r -q "$WORK/$name/native" "$WORK/$name/node" >&2 || fail "$name: the files differ"
  local written
  written=$(find "$WORK/$name/native" -newer "$WORK/$name/start" -type f | wc -l)
  [ "$written" -gt 0 ] || fail "$name: the run wrote nothing"
  step "$name: the $written files written natively and in Node are the same"
}

same_run demo tak_jr "$SOURCE/docs/game.script"
same_run intro auftakt "$SOURCE/tests/scripts/intro.script"
sed 's/bau\.lvl/bau2.lvl/' "$SOURCE/docs/bau.script" >"$WORK/bau.script"
same_run editor tak_jr "$WORK/bau.script"

# The page: native references first.
REF="$WORK/reference"
mkdir -p "$REF" "$WORK/out"
cp -r "$NATIVE/data/." "$REF/"
(cd "$REF" && make_references "$NATIVE" "$SOURCE")
(cd "$REF" && "$NATIVE/tak_jr" --headless --script "$SOURCE/tests/scripts/chooser.script" >/dev/null) ||
  fail "the chooser script ended with $?"
cp "$SOURCE"/tests/web/*.mjs "$SOURCE/scripts/serve.py" "$WEB/node/"
node "$WEB/node/page_test.mjs" "$WEB/site" "$REF" "$WORK/out"
# The downloaded level in the native game.
mkdir -p "$WORK/native_play"
cp -r "$NATIVE/data/." "$WORK/native_play/"
cp "$WORK/out/stand.lvl" "$WORK/native_play/"
(cd "$WORK/native_play" && "$NATIVE/tak_jr" --headless --script "$SOURCE/tests/scripts/stand_game.script" >/dev/null) ||
  fail "the native game on the downloaded level ended with $?"
cmp -s "$WORK/native_play/game.png" "$REF/game.png" || fail "the downloaded level plays differently natively"
step "the level downloaded from the page plays natively"
