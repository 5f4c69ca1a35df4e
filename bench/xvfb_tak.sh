# Sourced by the CPU scripts: tak_jr in a real window under Xvfb.
# start_tak NAME DISPLAY TOOL... checks for Xvfb, xdotool and the TOOLs and
# for the data set in $BUILD/data, copies it to $WORK, starts Xvfb and tak_jr
# there ($GAME, $XVFB), focuses its window, and removes it all on exit (with
# $MOVER, when a caller sets it). ticks PID: the CPU ticks of a process so far.

start_tak() {
  name=$1 display=$2; shift 2
  for tool in Xvfb xdotool "$@"; do
    command -v "$tool" >/dev/null || { echo "$name: needs Xvfb, xdotool $*" >&2; exit 2; }
  done
  [ -f "$BUILD/data/demo.lvl" ] || { echo "$name: no data set in $BUILD/data" >&2; exit 2; }
  WORK=$(mktemp -d)
  cp "$BUILD"/data/* "$WORK"/
  Xvfb "$display" -screen 0 1280x1024x24 >/dev/null 2>&1 &
  XVFB=$!
  trap cleanup EXIT
  export DISPLAY=$display
  sleep 1
  cd "$WORK"
  SDL_AUDIODRIVER=dummy "$BUILD/tak_jr" ${TAK_OPTIONS:-} >/dev/null 2>&1 &
  GAME=$!
  WINDOW=$(xdotool search --sync --pid "$GAME" 2>/dev/null | head -n 1)
  xdotool windowfocus --sync "$WINDOW" 2>/dev/null || true
  sleep 1
}

cleanup() {
  [ -n "${MOVER:-}" ] && kill "$MOVER" 2>/dev/null || true
  [ -n "${GAME:-}" ] && kill "$GAME" 2>/dev/null || true
  kill "$XVFB" 2>/dev/null && wait "$XVFB" 2>/dev/null || true
  rm -rf "$WORK"
}

ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }
HZ=$(getconf CLK_TCK)
