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

# Visible windows captioned "Zelvrand" of process $1.
windows_of() {
  xdotool search --all --onlyvisible --pid "$1" --name '^Zelvrand$' 2>/dev/null || true
}

size_of() { xdotool getwindowgeometry "$1" | awk '/Geometry/ {print $2}'; }

# The main window: the one of the playfield's size (the boxes have the same caption).
wait_main() {
  local end=$((SECONDS + 40)) id
  while [ $SECONDS -lt $end ]; do
    for id in $(windows_of "$GAME_PID"); do
      [ "$(size_of "$id")" = "480x584" ] && echo "$id" && return 0
    done
    kill -0 "$GAME_PID" 2>/dev/null || fail "the game ended early: $(cat "$E2E_TMP/game.log")"
    sleep 0.1
  done
  fail "the main window did not appear; windows: $(for id in $(windows_of "$GAME_PID"); do size_of "$id"; done | tr '\n' ' ') log: $(cat "$E2E_TMP/game.log")"
}

# Waits up to $2 s for a box of the game other than window $1 and prints its id.
wait_box() {
  local old=$1 timeout=$2 end=$((SECONDS + $2)) id
  while [ $SECONDS -lt $end ]; do
    for id in $(windows_of "$GAME_PID"); do
      [ "$id" != "$old" ] && [ "$(size_of "$id")" != "480x584" ] && echo "$id" && return 0
    done
    kill -0 "$GAME_PID" 2>/dev/null || fail "the game ended: $(cat "$E2E_TMP/game.log")"
    sleep 0.1
  done
  return 1
}

# Closes box $1 with a real Return key press and waits until it is gone.
dismiss() {
  focus "$1"
  press Return
  local end=$((SECONDS + 10))
  while windows_of "$GAME_PID" | grep -qx "$1"; do
    [ $SECONDS -lt $end ] || fail "box $1 stayed open"
    sleep 0.1
  done
}

# A screenshot of box $1 into $2, taken once it is painted (its corner no longer black) and
# before any other box can cover it.
shoot_box() {
  local end=$((SECONDS + 10))
  while [ $SECONDS -lt $end ]; do
    screenshot "$1" "$2" 2>/dev/null && [ "$(pixel "$2" 2 2)" != "0,0,0" ] && return 0
    sleep 0.1
  done
  fail "box $1 was never painted"
}

# Whether screenshot $1 of a box shows what the program's own box with text $2 shows: the
# reference is drawn by the same dialog code, so equal pixels mean equal text.
same_box() {
  local shot=$1 text=$2 result=1 ref box end
  "$msgbox" "$text" >"$E2E_TMP/msgbox.log" 2>&1 &
  ref=$!
  E2E_PIDS+=("$ref")
  box=
  end=$((SECONDS + 20))
  while [ -z "$box" ] && [ $SECONDS -lt $end ]; do
    box=$(windows_of "$ref" | head -n 1)
    sleep 0.1
  done
  [ -n "$box" ] || fail "the reference box did not appear: $(cat "$E2E_TMP/msgbox.log")"
  end=$((SECONDS + 3))
  while [ $SECONDS -lt $end ]; do
    screenshot "$box" "$E2E_TMP/ref.png"
    if [ "$(compare -metric AE "$shot" "$E2E_TMP/ref.png" null: 2>&1)" = "0" ]; then
      result=0
      break
    fi
    sleep 0.2
  done
  # A box in its modal loop does not end on TERM.
  kill -KILL "$ref" 2>/dev/null || true
  wait "$ref" 2>/dev/null || true
  return $result
}

# Column of the first teal pixel on row $2 of screenshot $1 (only the player's centre square
# is teal), or nothing.
player_column() {
  convert "$1" -crop "480x1+0+$2" +repage txt:- 2>/dev/null |
    awk -F'[,:]' '/#308080/ && !found {print $1; found = 1}'
}

start_xvfb
folder="$E2E_TMP/play"
mkdir -p "$folder"
# A best level no test game reaches: the game ends with two boxes, without "New Record!".
printf '200\r\n' >"$folder/Lank.dat"
start_game "$game" "$folder"
main=$(wait_main)
focus "$main"
wait_pixel "$main" 200 300 "255,255,255" 10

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
xdotool keydown Up
result=$(wait_box "none" 60) || {
  xdotool keyup Up
  fail "no result box while the player flew at the enemy"
}
xdotool keyup Up

# "Result:" with the level reached: one of the first levels, found by comparing the box with
# the program's own box for each.
shoot_box "$result" "$E2E_TMP/result.png"
level=
for candidate in 1 2 3 4 5 6; do
  if same_box "$E2E_TMP/result.png" "Result:$candidate"; then
    level=$candidate
    break
  fi
done
[ -n "$level" ] || fail "the first box is not Result:1 to Result:6"
dismiss "$result"

high=$(wait_box "$result" 10) || fail "no HighScore box after the Result box"
shoot_box "$high" "$E2E_TMP/high.png"
same_box "$E2E_TMP/high.png" "HighScore:200" || fail "the second box is not HighScore:200"
dismiss "$high"

# No third box (the best level was not beaten), and the title screen is back.
wait_pixel "$main" 200 300 "255,255,255" 10
sleep 0.5
[ "$(windows_of "$GAME_PID" | wc -l)" = 1 ] || fail "a box is still open after HighScore"
screenshot "$main" "$E2E_TMP/title.png"
expect_pixel "$E2E_TMP/title.png" 232 502 "0,0,0"
expect_pixel "$E2E_TMP/title.png" 10 10 "0,0,0"
echo "PASS: a game played with the arrow keys ended at level $level with Result and HighScore"
