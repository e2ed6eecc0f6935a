#!/usr/bin/env bash
# The X server goes away under the game. A game played with real keys beats the best level of
# 0 (stored as "00", so that a save shows as "0" or the new level); then the game's own Xvfb
# is killed, once with the result boxes closed (the title screen showing) and once while the
# "New Record!" box is open. Each time the program saves the best level as the end of the
# session does, says why on one line and ends with a failure status within a few seconds. The
# new best level counts once its "New Record!" box is closed: during the box the save keeps 0.
build=$1
source "$(dirname "$0")/lib.sh"

game="$build/zelvrand"
msgbox="$build/zelvrand-msgbox"
[ -x "$game" ] || fail "no $game"
[ -x "$msgbox" ] || fail "no $msgbox"
folder="$E2E_TMP/play"
expected_line="zelvrand: the display connection was lost; best level saved"

# Plays one game from the title screen: Space starts it, Up flies the player into the bullets
# and at the enemy until something hits it. The level it reached is left in LEVEL and the
# "Result:" box in RESULT_BOX.
LEVEL=
RESULT_BOX=
play_a_game() {
  xdotool keydown space
  wait_pixel "$MAIN_WINDOW" 232 502 "48,128,128" 10
  xdotool keyup space
  xdotool keydown Up
  RESULT_BOX=$(wait_box "$GAME_PID" none 60) || {
    xdotool keyup Up
    fail "no result box while the player flew at the enemy"
  }
  xdotool keyup Up
  LEVEL=
  for candidate in 1 2 3 4 5 6; do
    if same_box "$RESULT_BOX" "Result:$candidate"; then
      LEVEL=$candidate
      break
    fi
  done
  [ -n "$LEVEL" ] || fail "the first box is not Result:1 to Result:6"
}

# Kills this test's Xvfb by its process id, then expects the game to end within 5 s with a
# failure status (left in EXIT_STATUS), the one line on standard error and the best level $1
# in Lank.dat.
EXIT_STATUS=
lose_the_display() {
  local best=$1
  [ "$(cat "$folder/Lank.dat")" = "$(printf '00\r\n')" ] ||
    fail "Lank.dat changed before the display was lost"
  kill -TERM "$XVFB_PID"
  wait "$XVFB_PID" 2>/dev/null || true
  local end=$((SECONDS + 5)) status=0
  while kill -0 "$GAME_PID" 2>/dev/null; do
    [ $SECONDS -lt $end ] || fail "the game was still running 5 s after its display went away"
    sleep 0.1
  done
  wait "$GAME_PID" || status=$?
  [ "$status" != 0 ] || fail "the game ended with status 0 after losing its display"
  EXIT_STATUS=$status
  [ "$(cat "$E2E_TMP/game.log")" = "$expected_line" ] ||
    fail "the game's output is not the one line: $(cat -A "$E2E_TMP/game.log")"
  [ "$(cat "$folder/Lank.dat")" = "$(printf '%s\r\n' "$best")" ] ||
    fail "Lank.dat holds '$(cat -A "$folder/Lank.dat")', expected $best CR LF"
}

# --- 1. After the game, with its boxes closed: the new best level is saved.
open_title_screen 00
play_a_game
dismiss "$RESULT_BOX"
high=$(wait_box "$GAME_PID" "$RESULT_BOX" 10) || fail "no HighScore box after the Result box"
same_box "$high" "HighScore:0" || fail "the second box is not HighScore:0"
dismiss "$high"
record=$(wait_box "$GAME_PID" "$high" 10) || fail "no New Record! box"
same_box "$record" "New Record!" || fail "the third box is not New Record!"
dismiss "$record"
wait_pixel "$MAIN_WINDOW" 200 300 "255,255,255" 10
lose_the_display "$LEVEL"
echo "ok: the display lost at the title screen: status $EXIT_STATUS, Lank.dat holds $LEVEL"

# --- 2. While the last box of the game is open: the best level before it is saved.
open_title_screen 00
play_a_game
dismiss "$RESULT_BOX"
high=$(wait_box "$GAME_PID" "$RESULT_BOX" 10) || fail "no HighScore box after the Result box"
dismiss "$high"
record=$(wait_box "$GAME_PID" "$high" 10) || fail "no New Record! box"
same_box "$record" "New Record!" || fail "the third box is not New Record!"
lose_the_display 0
echo "ok: the display lost during the New Record! box: status $EXIT_STATUS, Lank.dat holds 0"

echo "PASS: a lost display saves the new best level and ends with one line and a failure status"
