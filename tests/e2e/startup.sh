#!/usr/bin/env bash
# Start-up and shutdown of the real program under Xvfb, driven by real X events and signals:
# the open error box before the window in an empty folder, the title after it, "0" CR LF
# written on a real close request; the best level read and written in the working folder
# (not the executable's); the best level kept when the session ends during a game, during a
# box, after a finished game and while "New Record!" of a game is open.
build=$1
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib.sh"

game="$build/zelvrand"
msgbox="$build/zelvrand-msgbox"
close_window="python3 $here/wm_delete.py"
[ -x "$game" ] || fail "no $game"
[ -x "$msgbox" ] || fail "no $msgbox"

start_xvfb

# Waits up to 15 s for the game to end and checks its exit status.
wait_exit() {
  local end=$((SECONDS + 15)) status=0
  while kill -0 "$GAME_PID" 2>/dev/null; do
    [ $SECONDS -lt $end ] || fail "the game did not end"
    sleep 0.1
  done
  wait "$GAME_PID" || status=$?
  [ "$status" = 0 ] || fail "the game ended with status $status: $(cat "$E2E_TMP/game.log")"
}

expect_file() {
  local got
  got=$(od -An -tx1 "$1" | tr -s ' \n' ' ' | sed 's/^ //; s/ $//')
  [ "$got" = "$2" ] || fail "$1 holds '$got', expected '$2'"
}

launcher="$E2E_TMP/elsewhere"
mkdir -p "$launcher"
cd "$launcher"
exe_folder_before=$(ls -la "$build" | grep -c 'Lank.dat' || true)

# --- 1. An empty folder: the open error box comes first, the title after it, "0" at closing.
folder="$E2E_TMP/empty"
mkdir -p "$folder"
start_game "$game" "$folder"
box=$(wait_box "$GAME_PID")
[ -z "$(main_of "$GAME_PID")" ] || fail "the main window showed before the open error box"
same_box "$box" --error "ファイル Lank.dat は開けません" ||
  fail "the start-up box is not the open error box with its full stop"
# The comparison tells boxes apart: the same text without the error box's icon and full stop
# does not pass for it.
! same_box "$box" "ファイル Lank.dat は開けません" || fail "box comparison cannot tell boxes apart"
dismiss "$box"
main=$(wait_main)
focus "$main"
wait_pixel "$main" 200 300 "255,255,255" 10
screenshot "$main" "$E2E_TMP/title.png"
expect_pixel "$E2E_TMP/title.png" 199 300 "0,0,0"
expect_pixel "$E2E_TMP/title.png" 10 10 "0,0,0"
$close_window "$main"
wait_exit
expect_file "$folder/Lank.dat" "30 0d 0a"
echo "ok: empty folder: open error box first, title, close writes 0 CR LF"

# --- 2. A folder with a best level of 12 (and more lines), started from another folder: no
# box at start-up, a finished game shows "HighScore:12", closing leaves one line.
folder="$E2E_TMP/twelve"
mkdir -p "$folder"
printf '12\r\n\r\nmore\r\n' >"$folder/Lank.dat"
start_game "$game" "$folder"
main=$(wait_main)
[ "$(windows_of "$GAME_PID" | wc -l)" = 1 ] || fail "a box showed at start-up with Lank.dat present"
start_a_game "$main"
result=$(wait_box "$GAME_PID" none 120)
dismiss "$result"
high=$(wait_box "$GAME_PID" "$result")
same_box "$high" "HighScore:12" || fail "the second result box is not HighScore:12"
dismiss "$high"
$close_window "$(wait_main)"
wait_exit
expect_file "$folder/Lank.dat" "31 32 0d 0a"
[ ! -e "$launcher/Lank.dat" ] || fail "a Lank.dat appeared in the folder the game was started from"
[ "$(ls -la "$build" | grep -c 'Lank.dat' || true)" = "$exe_folder_before" ] ||
  fail "the executable's folder got a Lank.dat"
echo "ok: working folder's file read (HighScore:12) and written (one line)"

# --- 3. SIGTERM during a game: the stored best level stays.
folder="$E2E_TMP/term"
mkdir -p "$folder"
printf '12\r\n' >"$folder/Lank.dat"
start_game "$game" "$folder"
main=$(wait_main)
start_a_game "$main"
kill -TERM "$GAME_PID"
wait_exit
expect_file "$folder/Lank.dat" "31 32 0d 0a"
echo "ok: SIGTERM during a game keeps 12"

# --- 4. SIGTERM while the start-up box is open: saved and ended, without waiting for the box.
folder="$E2E_TMP/term-box"
mkdir -p "$folder"
start_game "$game" "$folder"
box=$(wait_box "$GAME_PID")
kill -TERM "$GAME_PID"
wait_exit
expect_file "$folder/Lank.dat" "30 0d 0a"
echo "ok: SIGTERM during a box saves and ends"

# --- 5. A finished game's new best survives SIGHUP (the end of the session).
folder="$E2E_TMP/hup"
mkdir -p "$folder"
printf '0\r\n' >"$folder/Lank.dat"
start_game "$game" "$folder"
main=$(wait_main)
start_a_game "$main"
result=$(wait_box "$GAME_PID" none 120)
settled_shot "$result" "$E2E_TMP/result.png"
dismiss "$result"
high=$(wait_box "$GAME_PID" "$result")
dismiss "$high"
record=$(wait_box "$GAME_PID" "$high")
same_box "$record" "New Record!" || fail "the third result box is not New Record!"
dismiss "$record"
wait_pixel "$(wait_main)" 200 300 "255,255,255" 10
kill -HUP "$GAME_PID"
wait_exit
level=$(tr -d '\r\n' <"$folder/Lank.dat")
[[ "$level" =~ ^[1-9][0-9]*$ ]] || fail "Lank.dat holds '$level' after a finished game"
expect_file "$folder/Lank.dat" "$(printf '%s\r\n' "$level" | od -An -tx1 | tr -s ' \n' ' ' | sed 's/^ //; s/ $//')"
# The level saved is the one the result box showed.
"$msgbox" "Result:$level" >"$E2E_TMP/msgbox.log" 2>&1 &
ref=$!
E2E_PIDS+=("$ref")
end=$((SECONDS + 20))
refbox=
while [ -z "$refbox" ] && [ $SECONDS -lt $end ]; do
  refbox=$(windows_of "$ref" | head -n 1)
  sleep 0.1
done
[ -n "$refbox" ] || fail "the reference box did not appear"
settled_shot "$refbox" "$E2E_TMP/ref.png"
end_helper "$ref"
[ "$(compare -metric AE "$E2E_TMP/result.png" "$E2E_TMP/ref.png" null: 2>&1)" = "0" ] ||
  fail "the result box did not show Result:$level"
echo "ok: SIGHUP after a finished game keeps its level $level"

# --- 6. SIGTERM while "New Record!" is open: the record counts from the hit, so the new
# level is saved though the box was never closed, and the game ends at once.
folder="$E2E_TMP/term-record"
mkdir -p "$folder"
printf '0\r\n' >"$folder/Lank.dat"
start_game "$game" "$folder"
MAIN_WINDOW=$(wait_main)
focus "$MAIN_WINDOW"
wait_pixel "$MAIN_WINDOW" 200 300 "255,255,255" 10
play_into_enemy
dismiss "$RESULT_BOX"
high=$(wait_box "$GAME_PID" "$RESULT_BOX")
dismiss "$high"
record=$(wait_box "$GAME_PID" "$high")
same_box "$record" "New Record!" || fail "the third result box is not New Record!"
kill -TERM "$GAME_PID"
wait_exit
expect_file "$folder/Lank.dat" "$(printf '%s\r\n' "$LEVEL" | od -An -tx1 | tr -s ' \n' ' ' | sed 's/^ //; s/ $//')"
echo "ok: SIGTERM during New Record! keeps the new level $LEVEL"

echo "PASS: start-up, shutdown and the high-score file"
