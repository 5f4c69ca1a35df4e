# Sourced by the window and web tests: the headless references they compare with.
# make_references BUILD SOURCE: in the current directory, stand.lvl built by the
# editor from docs/bau.script without its signs, platform and creatures (nothing
# in it moves by itself, so its moments are the same on any machine), and the
# screenshots of tests/scripts/stand_game.script (menu.png, game.png, back.png)
# and tests/scripts/intro.script (trotter.png, fall.png), run headless by BUILD.
make_references() {
  local build=$1 source=$2 picture
  sed -e '/^# Signs/,/^# "ENDE"/d' -e 's/bau\.lvl/stand.lvl/' "$source/docs/bau.script" >stand.script
  "$build/tak_jr" --headless --script stand.script >/dev/null || fail "the editor script ended with $?"
  [ -f stand.lvl ] || fail "the editor did not save stand.lvl"
  "$build/tak_jr" --headless --script "$source/tests/scripts/stand_game.script" >/dev/null ||
    fail "headless tak_jr ended with $?"
  "$build/auftakt" --headless --script "$source/tests/scripts/intro.script" >/dev/null ||
    fail "headless auftakt ended with $?"
  for picture in menu game back trotter fall; do [ -f $picture.png ] || fail "no headless $picture.png"; done
}
