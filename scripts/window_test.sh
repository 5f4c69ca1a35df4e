#!/bin/bash
# The game and the intro in a real SDL window under Xvfb, driven by xdotool as
# a player would: start menu, "TESTEN" a level, walk, jump, Escape, "ENDE";
# Enter through the intro. At fixed moments F12 writes the window's screenshot,
# which must equal the headless screenshot of the same moment byte for byte,
# and the pixels the X server shows in the window must be that picture too.
# Every program must end with 0 unless ended from outside.
# Then demo.lvl is played with its platforms and creatures moving, recorded
# (--record), and replayed headless (--replay): the screenshots F12 took in
# the window must come out of the replay byte for byte. A recording stopped
# with Ctrl+C ends with 130 and is complete.
# The editor with a changed level, ended from outside, writes a rescue file:
# the window destroyed (exit 1), the terminal closed (SIGHUP, exit 129), and at
# the end the X server gone under the editor (exit 1, said on stderr). Killed
# with -9, the editor leaves its recovery copy, which the next start offers.
# On a German keyboard layout the editor's Ctrl+Z and Ctrl+Y go by the keys'
# labels, not by their places on a US keyboard.
# The level (scripts/references.sh) holds nothing that moves by itself, so the
# moments are the same however fast the machine is; keys are held across
# several frames, and a screenshot that comes too early is taken again.
# A virtual controller alone plays demo.lvl in the whole program in a window
# (pad_game_test on the X server). Any failure names its line and command.
# Usage: scripts/window_test.sh [BUILD_DIR]
set -Eeuo pipefail
trap 'code=$?; echo "window_test: line $LINENO: \"$BASH_COMMAND\" failed with $code (after: ${last_step:-the start})" >&2' ERR
BUILD=$(cd "${1:-build}" && pwd)
SOURCE=$(cd "$(dirname "$0")/.." && pwd)
. "$SOURCE/scripts/xvfb.sh"
. "$SOURCE/scripts/references.sh"

fail() { echo "window_test: $*" >&2; exit 1; }
step() {
  last_step=$*
  echo "window_test: $*"
}

start_xvfb window_test import convert compare
cd "$WORK"

make_references "$BUILD" "$SOURCE"

shots=0
# F12: the window's next screenshot, $shot.
take_f12() {
  shots=$((shots + 1))
  shot=$(printf 'shot%04d.png' "$shots")
  xdotool key F12
  for wait in $(seq 50); do [ -f "$shot" ] && break; sleep 0.1; done
  [ -f "$shot" ] || fail "F12 wrote no $shot"
}

# F12 until the window's screenshot equals EXPECTED (at most 30 tries, 0.5 s apart),
# then the window's pixels, sampled at the centre of each screen pixel.
f12_shows() {
  expected=$1
  for try in $(seq 30); do
    take_f12
    if cmp -s "$shot" "$expected"; then
      window_shows "$expected"
      step "F12 shows $expected (try $try)"
      return
    fi
    sleep 0.5
  done
  fail "the window's screenshot $shot is not $expected"
}

window_shows() {
  eval "$(xdotool getwindowgeometry --shell "$WINDOW")"
  if [ $((WIDTH * 3)) -gt $((HEIGHT * 4)) ]; then w=$((HEIGHT * 4 / 3)) h=$HEIGHT; else w=$WIDTH h=$((WIDTH * 3 / 4)); fi
  import -window "$WINDOW" grab.png
  convert grab.png -crop "${w}x${h}+$(((WIDTH - w) / 2))+$(((HEIGHT - h) / 2))" +repage -sample '320x200!' grab320.png
  differing=$(compare -metric AE grab320.png "$1" null: 2>&1 || true)
  [ "$differing" = 0 ] || fail "the window (${WIDTH}x${HEIGHT}) differs from $1 in $differing pixels"
}

# Waits up to 20 s for the program $1 to end; it must end with code $2 (default 0).
ends_with() {
  expected=${2:-0}
  for wait in $(seq 200); do kill -0 "$GAME" 2>/dev/null || break; sleep 0.1; done
  kill -0 "$GAME" 2>/dev/null && fail "$1 is still running"
  code=0; wait "$GAME" || code=$?
  GAME=
  [ "$code" = "$expected" ] || { cat "$WORK/$1.out" >&2; fail "$1 ended with $code, not $expected"; }
  step "$1 ended with $expected"
}

# The keys from the start menu to the editor's name box, from the name to the
# level loaded, and from its top left cell to the cell the QWERTZ step paints;
# typed in the window and written into the headless script alike.
TO_EDITOR="Down Down Down Return Down Return"
TO_LEVEL="Return Down Down Down Return"
TO_CELL="Down Down Down Down Down Down Right Right"

# tak_jr (with ARGs) in the editor on bau.lvl, the cursor in its top left cell.
open_bau() {
  rm -f rett*.lvl
  start_window tak_jr "$@"
  xdotool key --delay 150 $TO_EDITOR
  sleep 0.5
  xdotool type --delay 100 bau.lvl
  xdotool key --delay 150 $TO_LEVEL
  sleep 1
}

# ... with one tile painted: a changed level.
edit_bau() {
  open_bau
  xdotool key Return
  sleep 0.5
}

# ctrl_typed FILE KEY CODE: in the recording FILE, the first press of KEY typed CODE.
ctrl_typed() {
  [ "$(grep -A1 -m1 "^down $2\$" "$1" | tail -n 1)" = "char $3" ] ||
    fail "the key at the US layout's $2 with Ctrl typed no $3: $(grep -A1 "^down $2\$" "$1" | tr '\n' ' ')"
}

# The rescue file of bau.lvl is there.
rescued() {
  [ -f rett0001.lvl ] || { cat "$WORK/tak_jr.out" >&2; fail "$1 left no rescue file"; }
  "$BUILD/lvltool" info rett0001.lvl | grep -q 'Name="bau.lvl"' || fail "the rescue file after $1 is not bau.lvl"
  step "$1: the changed level was rescued"
}

hold() { xdotool keydown "$1"; sleep "$2"; xdotool keyup "$1"; }

# Escape out of a game in motion; once the start menu's box is back (as in
# back.png), "ENDE".
leave_game() {
  hold Escape 0.2
  box=$({ compare game.png back.png -compose src png:- || true; } | convert - -trim -format '%wx%h%X%Y' info:)
  convert back.png -crop "$box" +repage box.png
  for try in $(seq 30); do
    take_f12
    convert "$shot" -crop "$box" +repage shown_box.png
    if [ "$(compare -metric AE shown_box.png box.png null: 2>&1 || true)" = 0 ]; then
      xdotool key --delay 100 Up Return
      return
    fi
    sleep 0.5
  done
  fail "the start menu did not come back after the game"
}

start_window tak_jr
f12_shows menu.png
xdotool key --delay 100 Down Down Down Down Return
sleep 0.5
xdotool type --delay 100 stand.lvl
xdotool key Return
sleep 1
hold Left 2
hold Control_L 0.3
sleep 1
f12_shows game.png
hold Escape 0.2
f12_shows back.png
xdotool key --delay 100 Up Return
ends_with tak_jr
grep -q "Spielen" logbuch.dat || fail "the log book has no game"

# demo.lvl played and recorded: walking, jumping, throwing, F12 on the way.
shots=0
rm -f shot*.png
start_window tak_jr --record run.rec
xdotool key --delay 100 Down Down Down Down Return
sleep 0.5
xdotool type --delay 100 demo.lvl
xdotool key Return
sleep 1
xdotool keydown Right
sleep 1
hold Control_L 0.3
sleep 0.4
xdotool key F12
hold Alt_L 0.1
sleep 0.8
xdotool keyup Right
xdotool keydown Left
hold Control_L 0.3
xdotool key F12
sleep 0.5
xdotool keyup Left
shots=2
leave_game
ends_with tak_jr
mkdir replay
cp "$BUILD"/data/* run.rec replay/
(cd replay && "$BUILD/tak_jr" --headless --replay run.rec >/dev/null) || fail "the replay ended with $?"
for shot in shot0001.png shot0002.png shot0003.png; do
  [ -f "$shot" ] || fail "F12 wrote no $shot"
  cmp -s "$shot" "replay/$shot" || fail "the replay's $shot differs from the window's"
done
cmp -s shot0001.png shot0002.png && fail "the two screenshots of the game in motion are the same"
step "the replay of the window's run took the same screenshots ($(wc -l <run.rec) lines recorded)"

# Ctrl+C while recording: exit code 130, the recording complete up to there.
start_window tak_jr --record stopped.rec
xdotool key Down Down
sleep 0.5
kill -INT "$GAME"
code=0; wait "$GAME" || code=$?
GAME=
[ "$code" = 130 ] || fail "tak_jr stopped with Ctrl+C ended with $code"
[ "$(tail -n 1 stopped.rec)" = "quit  # Ende: Strg+C" ] || fail "the stopped recording ends with: $(tail -n 1 stopped.rec)"
grep -q "^down Down" stopped.rec || fail "the stopped recording lacks its keys"
step "Ctrl+C ended the recording run with 130 and a complete recording"

# A German keyboard (QWERTZ) has Z and Y where the US layout has Y and Z:
# xdotool presses the keys the layout labels z and y. Ctrl+Z takes back a
# painted tile and Ctrl+Y paints it again, the screens those of the headless
# run with the US keys; the recording shows which keys sent what.
printf 'key %s\n' $TO_EDITOR >undo.script
printf 'wait 500\ntype bau.lvl\n' >>undo.script
printf 'key %s\n' $TO_LEVEL >>undo.script
printf 'wait 1000\n' >>undo.script
printf 'key %s\n' $TO_CELL >>undo.script
printf 'wait 300\nshot unpainted.png\nkey Return\nwait 300\nshot painted.png\n' >>undo.script
(mkdir undo && cp "$BUILD"/data/* undo/ && cd undo && "$BUILD/tak_jr" --headless --script ../undo.script >/dev/null) ||
  fail "the headless painting ended with $?"
cmp -s undo/unpainted.png undo/painted.png && fail "painting the tile changed nothing on the screen"
setxkbmap de
shots=0
rm -f shot*.png
open_bau --record qwertz.rec
xdotool key --delay 150 $TO_CELL
f12_shows undo/unpainted.png
xdotool key Return
f12_shows undo/painted.png
xdotool key ctrl+z
f12_shows undo/unpainted.png
xdotool key ctrl+y
f12_shows undo/painted.png
kill -TERM "$GAME"
ends_with tak_jr 143
setxkbmap us
ctrl_typed qwertz.rec Y 26
ctrl_typed qwertz.rec Z 25
step "QWERTZ: Ctrl+Z undid the painted tile, Ctrl+Y redid it"

edit_bau
xdotool windowclose "$WINDOW"
ends_with tak_jr 1
grep -q "^tak_jr: Das Fenster .*; das Programm endet.$" tak_jr.out || fail "no word on the destroyed window: $(cat tak_jr.out)"
rescued "the window destroyed"

edit_bau
kill -HUP "$GAME"
ends_with tak_jr 129
rescued "SIGHUP"

# kill -9 in the editor: the recovery copy written 30 s after the change
# survives, and the next start of the editor offers it as the headless run
# with the same copy does.
edit_bau
for wait in $(seq 400); do [ -f tak-edit-1.wdh ] && break; sleep 0.1; done
[ -f tak-edit-1.wdh ] || fail "no recovery copy 40 s after the change"
kill -KILL "$GAME"
wait "$GAME" 2>/dev/null || true
GAME=
"$BUILD/lvltool" info tak-edit-1.wdh | grep -q 'Name="bau.lvl"' || fail "the recovery copy is not bau.lvl"
mkdir offer
cp "$BUILD"/data/* tak-edit-1.wdh offer/
printf 'key Down\nkey Down\nkey Down\nkey Return\nwait 500\nshot offer.png\n' >offer.script
(cd offer && "$BUILD/tak_jr" --headless --script ../offer.script >/dev/null) || fail "the headless offer ended with $?"
shots=0
rm -f shot*.png
start_window tak_jr
xdotool key --delay 150 Down Down Down Return
f12_shows offer/offer.png
kill -TERM "$GAME"
ends_with tak_jr 143
[ -f tak-edit-1.wdh ] || fail "the offered recovery copy is gone"
step "kill -9: the recovery copy survived and was offered"
rm tak-edit-1.wdh

shots=0
rm -f shot*.png
start_window auftakt
f12_shows trotter.png
xdotool key Return
f12_shows fall.png
xdotool key Return
ends_with auftakt

# A virtual controller, the program's only input, in a real X window.
SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy "$BUILD/pad_game_test" --gtest_brief=1 >pad_game.out 2>&1 ||
  { cat pad_game.out >&2; fail "pad_game_test in the window failed"; }
step "a virtual pad played demo.lvl to a coin and back in the window"

# The X server gone under the editor: exit 1, and why on stderr.
edit_bau
kill "$XVFB"
wait "$XVFB" 2>/dev/null || true
ends_with tak_jr 1
grep -q "Verbindung zur Anzeige verloren" tak_jr.out || fail "no word on the lost display: $(cat tak_jr.out)"
rescued "the X server gone"
