#!/usr/bin/env bash
# The Windows game's boxes under Wine, as Windows' own message boxes behave, read from the X
# windows Wine makes for them and driven by real X events:
#   - a result box is owned by the main window (WM_TRANSIENT_FOR names it), has no task-bar
#     entry of its own (_NET_WM_STATE_SKIP_TASKBAR) and no minimise box (Wine's _MOTIF_WM_HINTS
#     from the window's style); the main window has no minimise box either (its border icons
#     are the system menu's close box only);
#   - under a window manager (openbox, on a display of its own), a click on the main window
#     leaves the box above it, and keys still close the box;
#   - Escape (the slow-move key) held through the hit leaves the box open through the X
#     server's auto-repeat, and after its release a fresh Return closes it;
#   - the game from the zip without its faces shows a box of Windows' own, not nothing, and
#     says why on standard error; closing the box ends it with status 1.
#
#   bash tests/windows/boxes.sh BUILD
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=$(cd "$1" && pwd)
source "$root/tests/e2e/lib.sh"
: "${WINE:?}" "${WINEPREFIX:?}"
stage=$build/stage/Zelvrand

# Each part has a display of its own, and Wine starts afresh on it: the prefix's processes hold
# on to the display they began on. They are ended (for this prefix only) when a part is over.
end_wine() { /usr/lib/wine/wineserver -k 2>/dev/null || true; }
boxes_cleanup() {
  local status=$?
  end_wine
  e2e_cleanup "$status"
}
trap boxes_cleanup EXIT
new_display() {
  end_wine
  start_xvfb
}

# Whether Wine offers a minimise box for window $1: the minimise function (0x8) and
# decoration (0x20) of its Motif hints, which Wine sets from the window's style.
has_minimize_box() {
  local hints functions decorations
  hints=$(property "$1" _MOTIF_WM_HINTS)
  functions=$(cut -d, -f2 <<<"$hints")
  decorations=$(cut -d, -f3 <<<"$hints")
  [ $((functions & 0x8)) -ne 0 ] || [ $((decorations & 0x20)) -ne 0 ]
}

# Starts the game from a copy of the zip's folder with best level $1, on the display already
# set up; GAME_PID is its process.
start_staged() {
  local folder=$E2E_TMP/play-$RANDOM
  mkdir -p "$folder"
  cp -r "$stage/." "$folder/"
  printf '%s\r\n' "$1" >"$folder/Lank.dat"
  (cd "$folder" && exec "$WINE" zelvrand.exe) >"$E2E_TMP/game.log" 2>&1 &
  GAME_PID=$!
  E2E_PIDS+=("$GAME_PID")
}

is_open() { windows_of "$GAME_PID" | grep -qx "$1"; }
# Waits up to 5 s for box $1 to close after $2.
closes() {
  local end=$((SECONDS + 5))
  while is_open "$1"; do
    [ $SECONDS -lt $end ] || fail "$2 did not close the box"
    sleep 0.1
  done
}

# Ends the game with a close request once its boxes are closed, and waits for it.
close_game() {
  python3 "$root/tests/e2e/wm_delete.py" "$1"
  local end=$((SECONDS + 20))
  while kill -0 "$GAME_PID" 2>/dev/null && [ $SECONDS -lt $end ]; do sleep 0.1; done
  kill -0 "$GAME_PID" 2>/dev/null && fail "the game did not end"
  wait "$GAME_PID" 2>/dev/null || true
}

echo "-- a result box, no window manager"
new_display
start_staged 200
main=$(wait_main)
focus "$main"
wait_pixel "$main" 200 300 "255,255,255" 20
has_minimize_box "$main" && fail "the main window has a minimise box: $(property "$main" _MOTIF_WM_HINTS)"
start_wine_game "$main"
# The player stands still until an aimed ring hits it.
result=$(wait_box "$GAME_PID" "$main" 90)
[ "$(transient_for "$result")" = "$main" ] || fail "the result box is not owned by the main window"
[[ "$(property "$result" _NET_WM_STATE)" == *_NET_WM_STATE_SKIP_TASKBAR* ]] ||
  fail "the result box has a task-bar entry of its own: $(property "$result" _NET_WM_STATE)"
[[ "$(property "$main" _NET_WM_STATE)" != *_NET_WM_STATE_SKIP_TASKBAR* ]] ||
  fail "the main window has no task-bar entry"
has_minimize_box "$result" && fail "the result box has a minimise box: $(property "$result" _MOTIF_WM_HINTS)"
echo "ok: the result box is owned by the main window, with no task-bar entry and no minimise box; nor has the main window one"

echo "-- Escape held through the hit"
dismiss "$result"
dismiss "$(wait_box "$GAME_PID" "$result" 10)"
wait_pixel "$main" 200 300 "255,255,255" 20
xset r on
xset r rate 200 30
start_wine_game "$main"
focus "$main"
xdotool keydown Escape
result=$(wait_box "$GAME_PID" "$main" 90) || { xdotool keyup Escape; fail "no result box"; }
focus "$result"
sleep 1.5
is_open "$result" || { xdotool keyup Escape; fail "Escape held through the hit closed the box"; }
xdotool keyup Escape
sleep 0.3
is_open "$result" || fail "releasing Escape closed the box"
press Return
closes "$result" "a fresh Return"
echo "ok: Escape held through the hit leaves the box open, auto-repeat and all; a fresh Return closes it"
dismiss "$(wait_box "$GAME_PID" "$result" 10)"
wait_pixel "$main" 200 300 "255,255,255" 20
close_game "$main"

echo "-- a click on the main window, under openbox"
new_display
start_openbox
start_staged 200
main=$(wait_main)
wait_pixel "$main" 200 300 "255,255,255" 20
start_wine_game "$main"
result=$(wait_box "$GAME_PID" "$main" 90)
# Bottom to top, where window $1 stands in openbox's stacking order.
stack_index() {
  xprop -root _NET_CLIENT_LIST_STACKING | sed 's/.*# //; s/, /\n/g' |
    while read -r id; do printf '%d\n' "$id"; done | grep -nx "$1" | cut -d: -f1
}
above() {
  local upper lower
  upper=$(stack_index "$1")
  lower=$(stack_index "$2")
  [ -n "$upper" ] && [ -n "$lower" ] && [ "$upper" -gt "$lower" ]
}
end=$((SECONDS + 5))
until above "$result" "$main"; do
  [ $SECONDS -lt $end ] || fail "the box is not above the main window"
  sleep 0.1
done
# A click on the main window, away from the box.
xdotool mousemove --window "$main" 20 20 click 1
sleep 1
above "$result" "$main" || fail "a click on the main window put it above its box"
is_open "$result" || fail "a click on the main window closed the box"
press Return
closes "$result" "Return after a click on the main window"
echo "ok: a click on the main window leaves the box above it, and Return still closes it"
dismiss "$(wait_box "$GAME_PID" "$result" 10)"
wait_pixel "$main" 200 300 "255,255,255" 20
close_game "$main"

# On the same display and Wine, already running: once, on a busy machine, a Wine started afresh
# for this part let the game end without its box showing.
echo "-- the game without its faces"
folder=$E2E_TMP/alone
mkdir -p "$folder"
cp "$stage/zelvrand.exe" "$folder/"
(cd "$folder" && exec "$WINE" zelvrand.exe) >"$E2E_TMP/game.log" 2>&1 &
GAME_PID=$!
E2E_PIDS+=("$GAME_PID")
box=$(wait_box "$GAME_PID" none 60)
sleep 1
kill -0 "$GAME_PID" 2>/dev/null || fail "the game ended while its box was open"
grep -q '^zelvrand: .*Cannot find a face to draw text with' "$E2E_TMP/game.log" ||
  fail "standard error does not say why: $(cat "$E2E_TMP/game.log")"
dismiss "$box"
end=$((SECONDS + 20))
while kill -0 "$GAME_PID" 2>/dev/null && [ $SECONDS -lt $end ]; do sleep 0.1; done
kill -0 "$GAME_PID" 2>/dev/null && fail "closing the box did not end the game"
status=0
wait "$GAME_PID" || status=$?
[ "$status" -eq 1 ] || fail "the game ended with status $status"
echo "ok: without its faces the game shows a box and says why on standard error: $(head -n 1 "$E2E_TMP/game.log")"
echo "boxes under Wine: passed"
