#!/usr/bin/env bash
# The X server goes away under the game, or drops its connection. A game played with real keys
# beats the best level of 0 (stored as "00", so that a save shows as "0" or the new level);
# then the game's own Xvfb is killed, once with the result boxes closed (the title screen
# showing) and once while the "Result:" box is open; last, the X server is told to drop the
# game's connection (xkill) while "New Record!" is open. Each time the program saves the best
# level as the end of the session does, says why on one line and ends with a failure status
# within a few seconds. The new best level counts from the hit: a save made while the boxes
# are still open keeps it.
build=$1
source "$(dirname "$0")/lib.sh"

game="$build/zelvrand"
msgbox="$build/zelvrand-msgbox"
[ -x "$game" ] || fail "no $game"
[ -x "$msgbox" ] || fail "no $msgbox"
folder="$E2E_TMP/play"
expected_line="zelvrand: the display connection was lost; best level saved"

# Ends the display connection with command "$2" (the X server killed, or told to drop the
# game), then expects the game to end within 5 s with a failure status (left in EXIT_STATUS),
# the one line on standard error and the best level $1 in Lank.dat.
EXIT_STATUS=
lose_the_display() {
  local best=$1 how=$2
  [ "$(cat "$folder/Lank.dat")" = "$(printf '00\r\n')" ] ||
    fail "Lank.dat changed before the display was lost"
  if [ "$how" = kill-server ]; then
    kill -TERM "$XVFB_PID"
    wait "$XVFB_PID" 2>/dev/null || true
  else
    xkill -id "$MAIN_WINDOW" >/dev/null || fail "xkill failed"
  fi
  local end=$((SECONDS + 5)) status=0
  while kill -0 "$GAME_PID" 2>/dev/null; do
    [ $SECONDS -lt $end ] || fail "the game was still running 5 s after its display went away"
    sleep 0.1
  done
  wait "$GAME_PID" || status=$?
  [ "$status" != 0 ] || fail "the game ended with status 0 after losing its display"
  EXIT_STATUS=$status
  [ "$(cat "$E2E_TMP/game.log")" = "$expected_line" ] ||
    fail "the game's output (it ended with status $status) is not the one line: $(cat -A "$E2E_TMP/game.log")"
  [ "$(cat "$folder/Lank.dat")" = "$(printf '%s\r\n' "$best")" ] ||
    fail "Lank.dat holds '$(cat -A "$folder/Lank.dat")', expected $best CR LF"
}

# --- 1. After the game, with its boxes closed: the new best level is saved.
open_title_screen 00
play_into_enemy
dismiss "$RESULT_BOX"
high=$(wait_box "$GAME_PID" "$RESULT_BOX" 10) || fail "no HighScore box after the Result box"
same_box "$high" "HighScore:0" || fail "the second box is not HighScore:0"
dismiss "$high"
record=$(wait_box "$GAME_PID" "$high" 10) || fail "no New Record! box"
same_box "$record" "New Record!" || fail "the third box is not New Record!"
dismiss "$record"
wait_pixel "$MAIN_WINDOW" 200 300 "255,255,255" 10
lose_the_display "$LEVEL" kill-server
echo "ok: the display lost at the title screen: status $EXIT_STATUS, Lank.dat holds $LEVEL"

# --- 2. While the first box of the game is open: its level is saved all the same.
open_title_screen 00
play_into_enemy
lose_the_display "$LEVEL" kill-server
echo "ok: the display lost during the Result: box: status $EXIT_STATUS, Lank.dat holds $LEVEL"

# --- 3. The connection dropped by the X server (xkill) during "New Record!".
open_title_screen 00
play_into_enemy
dismiss "$RESULT_BOX"
high=$(wait_box "$GAME_PID" "$RESULT_BOX" 10) || fail "no HighScore box after the Result box"
dismiss "$high"
record=$(wait_box "$GAME_PID" "$high" 10) || fail "no New Record! box"
same_box "$record" "New Record!" || fail "the third box is not New Record!"
lose_the_display "$LEVEL" xkill
echo "ok: the connection dropped during the New Record! box: status $EXIT_STATUS, Lank.dat holds $LEVEL"

echo "PASS: a lost display saves the new best level, boxes open or not, and ends with one line and a failure status"
