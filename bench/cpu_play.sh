#!/bin/sh
# CPU time of tak_jr while the demo level is played for 20 s in a real window
# under Xvfb, cursor right and jumps held by xdotool. The frame loop sleeps
# between frames, so the program must stay at or below 10 % of one core. The
# X server's own share is shown beside it (the window's pixels are copied there).
# Usage: bench/cpu_play.sh [BUILD_DIR] [SECONDS]
set -eu
BUILD=$(cd "${1:-build}" && pwd)
SECONDS_PLAYED=${2:-20}
LIMIT=10

. "$(dirname "$0")/../scripts/xvfb.sh"
start_tak cpu_play
key() { xdotool key --delay 60 "$@"; }
# Held across a few 30 ms frames: a key pressed and released within one frame may go unseen.
hold() { xdotool keydown "$1"; sleep 0.2; xdotool keyup "$1"; }
key Down Down Down Down Return
sleep 0.3
xdotool type --delay 60 demo.lvl
key Return
sleep 1

before=$(ticks "$GAME")
server_before=$(ticks "$XVFB")
xdotool keydown Right
end=$(( $(date +%s) + SECONDS_PLAYED ))
while [ "$(date +%s)" -lt "$end" ]; do
  hold Control_L
  sleep 0.8
done
xdotool keyup Right
after=$(ticks "$GAME")
server_after=$(ticks "$XVFB")

hold Escape
sleep 0.5
key Up Return
wait "$GAME" || true
GAME=
grep -q "Spielen" logbuch.dat || { echo "cpu_play: the game did not start" >&2; exit 1; }

percent=$(( (after - before) * 100 / (HZ * SECONDS_PLAYED) ))
echo "tak_jr playing demo.lvl: $(( after - before )) ticks of CPU in ${SECONDS_PLAYED} s = ${percent} % of one core (limit ${LIMIT} %)"
echo "Xvfb meanwhile: $(( server_after - server_before )) ticks = $(( (server_after - server_before) * 100 / (HZ * SECONDS_PLAYED) )) %"
[ "$percent" -le "$LIMIT" ]
