#!/usr/bin/env bash
# The real window under Xvfb, driven by real X key events: the title screen shows with the
# program's icon, Space starts a game, and the next frames show the enemy and the player at
# their pixels.
build=$1
source "$(dirname "$0")/lib.sh"

# Title: black playfield, the text's opaque white cell with its top-left corner at (200, 300).
open_title_screen 0
main=$MAIN_WINDOW
shot="$E2E_TMP/title.png"
screenshot "$main" "$shot"
expect_pixel "$shot" 199 300 "0,0,0"
expect_pixel "$shot" 200 299 "0,0,0"
expect_pixel "$shot" 10 10 "0,0,0"
expect_pixel "$shot" 232 72 "0,0,0"

# The window carries the program's icon: first 32 by 32, its lettering's 154 opaque pixels
# (the larger sizes that follow it are the scaling test's).
icon=$(xprop -id "$main" -notype 32c _NET_WM_ICON | sed 's/^[^=]*= //' | tr -d ' ' | tr ',' '\n' |
  awk 'NR <= 2 {printf "%s ", $0} NR > 2 && NR <= 2 + 32 * 32 && $0 != 0 {lit++} END {print lit + 0}')
[ "$icon" = "32 32 154" ] || fail "the window's icon is not the program's (width height lit: $icon)"

# Space (button 0) starts a game: the title goes, the player's disc appears at once.
xdotool keydown space
sleep 0.3
xdotool keyup space
wait_pixel "$main" 232 502 "48,128,128" 5

# The enemy's picture has its top-left at (222, 62), the player's at (226, 496); their
# transparent backgrounds are not drawn. Bullets fly over the enemy now and then, so look
# until a frame shows it clear.
check_frame() {
  local f=$1
  [ "$(pixel "$f" 200 300)" = "0,0,0" ] || return 1
  # enemy: red disc rows, white background left out (black shows through)
  [ "$(pixel "$f" 229 62)" = "255,0,0" ] || return 1
  [ "$(pixel "$f" 228 62)" = "0,0,0" ] || return 1
  [ "$(pixel "$f" 222 69)" = "255,0,0" ] || return 1
  [ "$(pixel "$f" 222 68)" = "0,0,0" ] || return 1
  [ "$(pixel "$f" 241 74)" = "255,0,0" ] || return 1
  [ "$(pixel "$f" 242 74)" = "0,0,0" ] || return 1
  [ "$(pixel "$f" 234 81)" = "255,0,0" ] || return 1
  # player: white disc with the teal square, black background left out
  [ "$(pixel "$f" 230 496)" = "255,255,255" ] || return 1
  [ "$(pixel "$f" 229 496)" = "0,0,0" ] || return 1
  [ "$(pixel "$f" 230 500)" = "48,128,128" ] || return 1
  [ "$(pixel "$f" 234 504)" = "48,128,128" ] || return 1
  [ "$(pixel "$f" 235 504)" = "255,255,255" ] || return 1
  [ "$(pixel "$f" 238 502)" = "255,255,255" ] || return 1
  [ "$(pixel "$f" 239 502)" = "0,0,0" ] || return 1
  return 0
}
# A slow machine may miss every clear frame of a game before a bullet ends it; then the
# result boxes are closed and another game is started, for up to 40 s.
# Prints the game's open box, waiting up to 2 s for one; fails when none comes.
open_box() {
  local end=$((SECONDS + 2)) id
  while [ $SECONDS -lt $end ]; do
    for id in $(windows_of "$GAME_PID"); do
      [ "$id" != "$main" ] && echo "$id" && return 0
    done
    sleep 0.1
  done
  return 1
}
start_again() {
  local box
  # The boxes come one after another: "Result:", "HighScore:" and maybe "New Record!".
  while box=$(open_box); do dismiss "$box"; done
  focus "$main"
  wait_pixel "$main" 200 300 "255,255,255" 10
  hold space 0.3
}
ok=
end=$((SECONDS + 40))
while [ $SECONDS -lt $end ]; do
  screenshot "$main" "$E2E_TMP/game.png"
  if check_frame "$E2E_TMP/game.png"; then
    ok=1
    break
  fi
  [ "$(windows_of "$GAME_PID" | wc -l)" -gt 1 ] ||
    [ "$(pixel "$E2E_TMP/game.png" 200 300)" = "255,255,255" ] && start_again
  sleep 0.05
done
if [ -z "$ok" ]; then
  cp "$E2E_TMP/game.png" "$build/e2e-window-last.png" 2>/dev/null || true
  fail "no frame showed the enemy and the player at their pixels (last frame: $build/e2e-window-last.png)"
fi
cp "$E2E_TMP/game.png" "$build/e2e-window-game.png" 2>/dev/null || true
echo "PASS: title, start with Space, enemy and player at their pixels"
