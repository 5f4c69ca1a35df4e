#!/bin/sh
# The Node build against the native one on a long headless run
# (bench/long_demo.script, about 200,000 frames): wall time of each, best of
# RUNS, their ratio (goal: at most 2), and the same screenshot from both.
# Usage: bench/node_vs_native.sh [NATIVE_BUILD] [WEB_BUILD] [RUNS]
set -eu
SOURCE=$(cd "$(dirname "$0")/.." && pwd)
usage() { echo "node_vs_native: $1 (usage: bench/node_vs_native.sh [NATIVE_BUILD] [WEB_BUILD] [RUNS])" >&2; exit 2; }
[ -x "${1:-build}/tak_jr" ] && [ -f "${1:-build}/data/demo.lvl" ] || usage "no tak_jr with its data set in ${1:-build}"
[ -f "${2:-build-web}/tak_jr_node.js" ] || usage "no tak_jr_node.js in ${2:-build-web} (make web)"
NATIVE=$(cd "${1:-build}" && pwd)
WEB=$(cd "${2:-build-web}" && pwd)
RUNS=${3:-3}
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
# The programs work in copies of the data set; a run elsewhere writes here, not into the home.
export XDG_DATA_HOME="$WORK/xdg"
SCRIPT="$SOURCE/bench/long_demo.script"

# Best wall time in ms of RUNS runs of the command in DIR.
best() {
  dir=$1
  shift
  best_ms=
  for _ in $(seq "$RUNS"); do
    start=$(date +%s%N)
    (cd "$dir" && "$@" --headless --script "$SCRIPT" >/dev/null)
    ms=$(( ($(date +%s%N) - start) / 1000000 ))
    [ -z "$best_ms" ] || [ "$ms" -lt "$best_ms" ] && best_ms=$ms
  done
  echo "$best_ms"
}

for side in native node; do
  mkdir -p "$WORK/$side"
  cp -r "$NATIVE/data/." "$WORK/$side/"
done
native=$(best "$WORK/native" "$NATIVE/tak_jr")
node=$(best "$WORK/node" node "$WEB/tak_jr_node.js")
cmp -s "$WORK/native/long.png" "$WORK/node/long.png" || { echo "node_vs_native: the screenshots differ" >&2; exit 1; }
echo "long headless run, best of $RUNS: native $native ms, Node $node ms (start-up included):" \
  "$(awk "BEGIN { printf \"%.2f\", $node / $native }") times (goal at most 2)"
[ "$node" -le $(( 2 * native )) ]
