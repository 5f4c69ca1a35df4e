#!/bin/sh
# CPU time of tak_jr in the level editor's creature mode, in a real window
# under Xvfb: for 20 s with the mouse still, then for 20 s while xdotool moves
# it. The mode waits for its timer between passes, so with the mouse still the
# program must stay at or below 3 % of one core. The X server's share is shown
# beside each (the window's pixels are copied there).
# Then the passes per second while the hero is dragged with the left button:
# gdb counts the restarts of the pass timer (one per pass) over PASSES passes
# and the wall time they take; at least 50 a second are wanted.
# Route: "EDITOR", "LEVEL LADEN" demo.lvl, "LEVEL EDITIEREN", Space, "MODUS -> WESEN".
# Usage: bench/cpu_edit.sh [BUILD_DIR] [SECONDS]
set -eu
BUILD=$(cd "${1:-build}" && pwd)
SECONDS_MEASURED=${2:-20}
LIMIT=3
MIN_PASSES=50
PASSES=700

. "$(dirname "$0")/../scripts/xvfb.sh"
start_tak cpu_edit gdb
key() { xdotool key --delay 60 "$@"; sleep 0.3; }
key Down Down Down Return          # "EDITOR"
key Down Return                    # "LEVEL LADEN"
xdotool type --delay 60 demo.lvl
key Return
sleep 1
key Down Down Down Return          # "LEVEL EDITIEREN"
key space Up Up Return             # "MODUS -> WESEN"
sleep 1

# Moves the mouse on and on, 50 small steps a second, to and fro.
move() {
  while :; do
    for dx in 4 -4; do
      steps=""
      for i in $(seq 50); do steps="$steps mousemove_relative -- $dx 1 sleep 0.02"; done
      # shellcheck disable=SC2086
      xdotool $steps
      steps=""
      for i in $(seq 50); do steps="$steps mousemove_relative -- $dx -1 sleep 0.02"; done
      # shellcheck disable=SC2086
      xdotool $steps
    done
  done
}

percent() { awk -v t="$1" -v hz="$HZ" -v s="$SECONDS_MEASURED" 'BEGIN { printf "%.1f", t * 100 / (hz * s) }'; }

# Prints the program's and the server's CPU ticks over SECONDS_MEASURED.
measure() {
  before=$(ticks "$GAME")
  server_before=$(ticks "$XVFB")
  sleep "$SECONDS_MEASURED"
  echo "$(( $(ticks "$GAME") - before )) $(( $(ticks "$XVFB") - server_before ))"
}

set -- $(measure)
still=$1 still_server=$2
move & MOVER=$!
set -- $(measure)
moving=$1 moving_server=$2

# Dragging the hero: "WESEN SELECT", "HELD", Tab, left button held.
kill "$MOVER"; wait "$MOVER" 2>/dev/null || true; MOVER=
key space Down Down Down Return Return Tab
xdotool mousedown 1
move & MOVER=$!
sleep 1
cat > gdb_passes <<EOF
set pagination off
break platform::timer_reset
continue
shell date +%s%N > pass_start
ignore 1 $(( PASSES - 1 ))
continue
shell date +%s%N > pass_end
delete
detach
quit
EOF
timeout 120 gdb -q -batch -p "$GAME" -x gdb_passes >/dev/null 2>&1 || true
kill "$MOVER"; wait "$MOVER" 2>/dev/null || true; MOVER=
xdotool mouseup 1
[ -s pass_start ] && [ -s pass_end ] || { echo "cpu_edit: the creature mode did not run" >&2; exit 1; }
pass_ns=$(( $(cat pass_end) - $(cat pass_start) ))
rate=$(( PASSES * 1000000000 / pass_ns ))

key space Up Return                # "ENDE"
key Up Return                      # "BEENDEN"
key Down Return                    # "ALTEN LEVEL SPEICHERN?" "NEIN"
key Up Return                      # "ENDE"
wait "$GAME" || true
GAME=

echo "tak_jr in the editor's creature mode on demo.lvl, ${SECONDS_MEASURED} s each:"
echo "  mouse still:  $still ticks of CPU = $(percent "$still") % of one core (limit ${LIMIT} %); Xvfb $(percent "$still_server") %"
echo "  mouse moving: $moving ticks of CPU = $(percent "$moving") % of one core; Xvfb $(percent "$moving_server") %"
echo "  dragging the hero: $PASSES passes in $(( pass_ns / 1000000 )) ms = $rate passes a second (at least ${MIN_PASSES})"
[ $(( still * 100 )) -le $(( LIMIT * HZ * SECONDS_MEASURED )) ] && [ "$rate" -ge "$MIN_PASSES" ]
