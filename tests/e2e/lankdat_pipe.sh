#!/usr/bin/env bash
# The real program with a pipe named Lank.dat in its folder, under Xvfb: start-up does not wait
# on the pipe but shows the open error box, then the window; a close request shows the create
# error box and the window stays; the session's end cannot save either and says so; the pipe
# is still a pipe after all of it.
build=$1
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib.sh"

game="$build/zelvrand"
msgbox="$build/zelvrand-msgbox"
[ -x "$game" ] || fail "no $game"
[ -x "$msgbox" ] || fail "no $msgbox"

start_xvfb
folder="$E2E_TMP/pipe"
mkdir -p "$folder"
mkfifo "$folder/Lank.dat"
start_game "$game" "$folder"

box=$(wait_box "$GAME_PID")
same_box "$box" --error "ファイル Lank.dat は開けません" ||
  fail "the start-up box is not the open error box"
dismiss "$box"
main=$(wait_main)
focus "$main"
wait_pixel "$main" 200 300 "255,255,255" 10
echo "ok: start-up with a pipe shows the open error box, then the title"

python3 "$here/wm_delete.py" "$main"
box=$(wait_box "$GAME_PID" "$main")
same_box "$box" --error "ファイル Lank.dat を作成できません" ||
  fail "the close box is not the create error box"
dismiss "$box"
[ -n "$(main_of "$GAME_PID")" ] || fail "the window closed although the save failed"
[ -p "$folder/Lank.dat" ] || fail "Lank.dat is no longer a pipe after the close request"
echo "ok: a close request shows the create error box and the window stays"

kill -TERM "$GAME_PID"
end=$((SECONDS + 15))
while kill -0 "$GAME_PID" 2>/dev/null; do
  [ $SECONDS -lt $end ] || fail "the game did not end on SIGTERM"
  sleep 0.1
done
status=0
wait "$GAME_PID" || status=$?
# The save that SIGTERM asks for fails too: said with the file and the reason, and the game
# ends with a failure status.
[ "$status" = 1 ] || fail "after a failed save at the session's end the game ended with $status, not 1"
grep -qxF "zelvrand: the best level could not be saved: Lank.dat: not a regular file" "$E2E_TMP/game.log" ||
  fail "the failed save at the session's end was not reported: $(cat "$E2E_TMP/game.log")"
[ -p "$folder/Lank.dat" ] || fail "Lank.dat is no longer a pipe after the session ended"
[ "$(ls -A "$folder")" = "Lank.dat" ] || fail "files left beside the pipe: $(ls -A "$folder")"
echo "PASS: a pipe named Lank.dat is neither waited on nor replaced"
