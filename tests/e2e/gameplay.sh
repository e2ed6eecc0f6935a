#!/usr/bin/env bash
# A whole game in the real window under Xvfb, with real X key events: Space starts it, the
# arrow keys move the player until a bullet or the enemy hits it, the "Result:" box shows the
# level reached and the "HighScore:" box the best level before, each closed with a real key
# press, and the title screen comes back.
build=$1
source "$(dirname "$0")/lib.sh"

game="$build/zelvrand"
msgbox="$build/zelvrand-msgbox"
[ -x "$game" ] || fail "no $game"
[ -x "$msgbox" ] || fail "no $msgbox"

# Column of the first teal pixel on row $2 of screenshot $1 (only the player's centre square
# is teal), or nothing.
player_column() {
  convert "$1" -crop "480x1+0+$2" +repage txt:- 2>/dev/null |
    awk -F'[,:]' '/#308080/ && !found {print $1; found = 1}'
}

# A best level no test game reaches: the game ends with two boxes, without "New Record!".
open_title_screen 200
main=$MAIN_WINDOW

# Space starts the game: the player's disc shows at its start, teal centre at (232, 502).
xdotool keydown space
wait_pixel "$main" 232 502 "48,128,128" 10
xdotool keyup space

# Left moves it: after holding Left its centre is well left of where it started.
xdotool keydown Left
sleep 0.4
xdotool keyup Left
moved=
for _ in $(seq 1 20); do
  screenshot "$main" "$E2E_TMP/moved.png"
  column=$(player_column "$E2E_TMP/moved.png" 502)
  if [ -n "$column" ] && [ "$column" -lt 220 ]; then
    moved=1
    break
  fi
  sleep 0.05
done
[ -n "$moved" ] || fail "holding Left did not move the player (centre column '${column:-none}')"

# Right brings it back under the enemy, Up flies it into the bullets and at the enemy until
# something hits it.
xdotool keydown Right
sleep 0.4
xdotool keyup Right
fly_into_enemy
result=$RESULT_BOX

# "Result:" with the level reached: one of the first levels.
result_level "$result"
level=$LEVEL
dismiss "$result"

high=$(wait_box "$GAME_PID" "$result" 10) || fail "no HighScore box after the Result box"
same_box "$high" "HighScore:200" || fail "the second box is not HighScore:200"
dismiss "$high"

# No third box (the best level was not beaten), and the title screen is back.
wait_pixel "$main" 200 300 "255,255,255" 10
sleep 0.5
[ "$(windows_of "$GAME_PID" | wc -l)" = 1 ] || fail "a box is still open after HighScore"
screenshot "$main" "$E2E_TMP/title.png"
expect_pixel "$E2E_TMP/title.png" 232 502 "0,0,0"
expect_pixel "$E2E_TMP/title.png" 10 10 "0,0,0"
echo "PASS: a game played with the arrow keys ended at level $level with Result and HighScore"
