#!/usr/bin/env bash
# The result boxes close only on a key press that begins while they are open, in the real
# window under Xvfb with real X key events and the X server's auto-repeat: Escape (the
# slow-move key) held through the hit, Space held from the title through the hit, and Enter
# held from the box before leave the box open, auto-repeat and all; a fresh Enter, Space,
# keypad Enter or Escape, and a click on OK, close it.
build=$1
source "$(dirname "$0")/lib.sh"

game="$build/zelvrand"
[ -x "$game" ] || fail "no $game"

# A best level no test game reaches: every game ends with "Result:" and "HighScore:".
open_title_screen 200
main=$MAIN_WINDOW

# Fast auto-repeat, so that a held key repeats many times while a box is open.
xset r on
xset r rate 200 30
xset q | grep -q 'auto repeat:  on' || fail "auto-repeat is not on: $(xset q)"
xset q | grep -q 'auto repeat delay:  200 *repeat rate:  30' ||
  fail "auto-repeat rate not taken: $(xset q | grep 'repeat delay')"

# Whether window $1 is still one of the game's.
is_open() { windows_of "$GAME_PID" | grep -qx "$1"; }

# Box $1 must still be open $2 seconds from now, with the key under test held throughout.
stays_open() {
  focus "$1" 2>/dev/null || fail "$3: the box closed at once"
  sleep "$2"
  is_open "$1" || fail "$3: the box closed while the key was held"
}

# Waits up to 5 s for box $1 to close after $2.
closes() {
  local end=$((SECONDS + 5))
  while is_open "$1"; do
    [ $SECONDS -lt $end ] || fail "$2 did not close the box"
    sleep 0.1
  done
}

# Holds key $1 down (it stays down afterwards) in the running game, where the player stands
# still until an aimed ring hits it; prints the id of the first result box. The key is the
# last one pressed, so the X server repeats it all the while.
hit_holding() {
  focus "$main"
  xdotool keydown "$1"
  wait_box "$GAME_PID" "$main" 90 || {
    xdotool keyup "$1"
    fail "no result box while the player stood holding $1"
  }
}

# --- 1. Escape, the slow-move key, held through the hit.
start_a_game "$main"
result=$(hit_holding Escape)
stays_open "$result" 1.5 "Escape held through the hit"
xdotool keyup Escape
sleep 0.3
is_open "$result" || fail "releasing Escape closed the box"
# A fresh Return closes it, on going down; held on, it is down as the next box opens, which
# stays open through its auto-repeat; after the release a fresh Escape closes that one.
xdotool keydown Return
closes "$result" "a fresh Return"
high=$(wait_box "$GAME_PID" "$result" 10)
stays_open "$high" 1.5 "Return held from the box before"
xdotool keyup Return
sleep 0.3
is_open "$high" || fail "releasing Return closed the box"
press Escape
closes "$high" "a fresh Escape"
echo "ok: Escape held through the hit, Return held: the boxes stayed; fresh Return, Escape closed them"

# --- 2. Space held from the title (it starts the game) through the hit.
focus "$main"
wait_pixel "$main" 200 300 "255,255,255" 10
result=$(hit_holding space)
stays_open "$result" 1.5 "Space held from the title through the hit"
xdotool keyup space
sleep 0.3
is_open "$result" || fail "releasing Space closed the box"
press space
closes "$result" "a fresh Space"
high=$(wait_box "$GAME_PID" "$result" 10)
focus "$high"
sleep 0.3
press KP_Enter
closes "$high" "a fresh keypad Enter"
echo "ok: Space held from the title through the hit: the box stayed; fresh Space, keypad Enter closed them"

# --- 3. A click on OK closes a box (the mouse button pressed on the open box).
start_a_game "$main"
focus "$main"
fly_into_enemy 90
result=$RESULT_BOX
focus "$result"
read -r width height < <(size_of "$result" | tr x ' ')
# The OK button sits centred, 18 pixels above the bottom edge.
xdotool mousemove --window "$result" $((width / 2)) $((height - 24)) click 1
closes "$result" "a click on OK"
dismiss "$(wait_box "$GAME_PID" "$result" 10)"
wait_pixel "$main" 200 300 "255,255,255" 10
echo "PASS: boxes close on fresh key presses and a click, never on keys held from before"
