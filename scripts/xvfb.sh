# Sourced by the scripts that drive a program in a real window under Xvfb.
# start_xvfb NAME TOOL... checks for Xvfb, xdotool and the TOOLs and for the
# data set in $BUILD/data, copies it to $WORK, starts Xvfb ($XVFB) on a free
# display and waits until it answers; everything is removed on exit (with
# $MOVER, when a caller sets it).
# start_window PROGRAM ARG... starts $BUILD/PROGRAM in $WORK ($GAME, its
# output in $WORK/PROGRAM.out), waits up to 20 s for its window ($WINDOW)
# and focuses it; without one it ends the script with 1 and says why.
# start_tak NAME TOOL... does both for tak_jr with $TAK_OPTIONS.
# ticks PID: the CPU ticks of a process so far.

start_xvfb() {
  name=$1; shift
  for tool in Xvfb xdotool "$@"; do
    command -v "$tool" >/dev/null || { echo "$name: needs Xvfb, xdotool $*" >&2; exit 2; }
  done
  [ -f "$BUILD/data/demo.lvl" ] || { echo "$name: no data set in $BUILD/data" >&2; exit 2; }
  WORK=$(mktemp -d)
  cp "$BUILD"/data/* "$WORK"/
  # The programs work in the copy; a run elsewhere writes here, not into the home.
  export XDG_DATA_HOME="$WORK/xdg"
  # Xvfb picks a free display and writes its number to the file; -noreset keeps
  # a keyboard layout set with setxkbmap after its last client has gone.
  Xvfb -displayfd 9 -noreset -screen 0 1280x1024x24 -nolisten tcp 9>"$WORK/.display" >/dev/null 2>&1 &
  XVFB=$!
  trap cleanup EXIT
  tries=0
  until [ -s "$WORK/.display" ] && DISPLAY=":$(cat "$WORK/.display")" xdotool getdisplaygeometry >/dev/null 2>&1; do
    tries=$((tries + 1))
    [ "$tries" -le 100 ] || { echo "$name: Xvfb does not answer" >&2; exit 2; }
    sleep 0.1
  done
  export DISPLAY=":$(cat "$WORK/.display")"
  rm -f "$WORK/.display"
}

start_window() {
  program=$1; shift
  (cd "$WORK" && SDL_AUDIODRIVER=dummy exec "$BUILD/$program" "$@" >"$WORK/$program.out" 2>&1) &
  GAME=$!
  # One search at a time until the window is there: xdotool ends a search
  # with 1 when a window goes away while it looks at it (Xlib's BadWindow),
  # which a program that starts may cause; that search is simply tried again.
  WINDOW=
  for try in $(seq 200); do
    found=$(xdotool search --onlyvisible --pid "$GAME" 2>>"$WORK/xdotool.err" || true)
    WINDOW=${found%%[!0-9]*}
    [ -n "$WINDOW" ] && break
    kill -0 "$GAME" 2>/dev/null || break
    sleep 0.1
  done
  if [ -z "$WINDOW" ]; then
    echo "$program: no window within 20 s" >&2
    cat "$WORK/$program.out" "$WORK/xdotool.err" >&2
    exit 1
  fi
  xdotool windowfocus --sync "$WINDOW" 2>/dev/null || true
  sleep 1
}

start_tak() {
  start_xvfb "$@"
  # shellcheck disable=SC2086
  start_window tak_jr ${TAK_OPTIONS:-}
  cd "$WORK"
}

cleanup() {
  [ -n "${MOVER:-}" ] && kill "$MOVER" 2>/dev/null || true
  # A window program that cannot reach its display any more may not end on TERM.
  [ -n "${GAME:-}" ] && { kill "$GAME" 2>/dev/null; sleep 0.2; kill -9 "$GAME" 2>/dev/null; } || true
  kill "$XVFB" 2>/dev/null && wait "$XVFB" 2>/dev/null || true
  rm -rf "$WORK"
}

ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }
HZ=$(getconf CLK_TCK)
