#!/usr/bin/env bash
# On a desktop that scales its programs, the window is enlarged by a whole factor, every pixel
# of the frame a block of identical screen pixels: with Xft.dpi 192 set through xrdb the window
# is 960x1168 at (498, 160), its title is the simulator's title frame enlarged twice pixel for
# pixel, so is a game frame, and the boxes are laid out twice as large (the game's box is the
# box helper's at the same setting). GDK_SCALE comes before Xft.dpi; a factor the screen cannot
# hold (3 on a screen 1600 high) is lowered to one it can. The window's icon comes at 32, 64
# and 128 pixels, the program icon enlarged without smoothing.
build=$1 src=$2
source "$(dirname "$0")/lib.sh"

mkdir -p "$E2E_TMP/sim"
(cd "$E2E_TMP/sim" && printf '0\r\n' >Lank.dat && "$build/zelvrand-sim" --ticks 1 --frame 1:title.bmp >/dev/null) ||
  fail "the simulator did not draw the title frame"
convert "$E2E_TMP/sim/title.bmp" -sample 200% "$E2E_TMP/title2.png"

# The resources xrdb sets stay while the X server runs (start_xvfb's servers never reset).
start_xvfb 2560x1600
xrdb -nocpp -merge <<<"Xft.dpi: 192"
[ "$(xrdb -query)" = "$(printf 'Xft.dpi:\t192')" ] || fail "xrdb did not set Xft.dpi: $(xrdb -query)"

# Starts the game with environment $@ in a fresh folder, without a Lank.dat when FIRST is set
# (its first-start box shows, before the main window; its id is left in BOX).
start_in_env() {
  rm -rf "$E2E_TMP/play"
  mkdir -p "$E2E_TMP/play"
  [ -n "${FIRST:-}" ] || printf '0\r\n' >"$E2E_TMP/play/Lank.dat"
  (cd "$E2E_TMP/play" && exec env "$@" "$build/zelvrand") >"$E2E_TMP/game.log" 2>&1 &
  GAME_PID=$!
  E2E_PIDS+=("$GAME_PID")
  if [ -n "${FIRST:-}" ]; then BOX=$(wait_box "$GAME_PID"); fi
}
# Waits for the main window, of size $1, and leaves its id in MAIN.
wait_size() {
  local end=$((SECONDS + 20)) id
  MAIN=
  while [ -z "$MAIN" ]; do
    [ $SECONDS -lt $end ] || fail "no window of $1: $(for id in $(windows_of "$GAME_PID"); do size_of "$id"; done)"
    for id in $(windows_of "$GAME_PID"); do [ "$(size_of "$id")" = "$1" ] && MAIN=$id; done
    sleep 0.1
  done
}

# --- Xft.dpi 192: twice the size, at twice the place.
FIRST=1 start_in_env
same_box "$BOX" --error "ファイル Lank.dat は開けません" ||
  fail "the enlarged box differs from the box helper's at the same setting"
read -r box_w box_h < <(size_of "$BOX" | tr x ' ')
dismiss "$BOX"
wait_size 960x1168
position=$(xdotool getwindowgeometry "$MAIN" | awk '/Position/ {print $2}')
[ "$position" = 498,160 ] || fail "the window is at $position, not 498,160"
focus "$MAIN"
wait_pixel "$MAIN" 400 600 "255,255,255" 10
settled_shot "$MAIN" "$E2E_TMP/title.png"
[ "$(compare -metric AE "$E2E_TMP/title.png" "$E2E_TMP/title2.png" null: 2>&1)" = 0 ] ||
  fail "the title differs from the simulator's enlarged twice in $(compare -metric AE "$E2E_TMP/title.png" "$E2E_TMP/title2.png" null: 2>&1) pixels"
echo "ok: Xft.dpi 192: 960x1168 at 498,160, the title frame enlarged twice, the box ${box_w}x$box_h"

# A game frame: every 2 by 2 block one colour, and what the blocks make is a frame of the game
# (the player's disc and square where they start).
xdotool keydown space
sleep 0.3
xdotool keyup space
wait_pixel "$MAIN" 464 1004 "48,128,128" 5
screenshot "$MAIN" "$E2E_TMP/game.png"
convert "$E2E_TMP/game.png" -sample 50% "$E2E_TMP/game1.png"
convert "$E2E_TMP/game1.png" -sample 200% "$E2E_TMP/game2.png"
[ "$(compare -metric AE "$E2E_TMP/game.png" "$E2E_TMP/game2.png" null: 2>&1)" = 0 ] ||
  fail "a game frame is not made of 2 by 2 blocks"
for spot in "230 496 255,255,255" "230 500 48,128,128" "234 504 48,128,128" "229 496 0,0,0"; do
  read -r x y colour <<<"$spot"
  expect_pixel "$E2E_TMP/game1.png" "$x" "$y" "$colour"
done
echo "ok: a game frame enlarged twice"

# The window's icon: 32, 64 and 128 pixels square, each the program icon with every pixel
# repeated.
xprop -id "$MAIN" -notype 32c _NET_WM_ICON >"$E2E_TMP/icon.txt"
convert "$src/assets/Zelvrand.ico" -depth 8 rgba:"$E2E_TMP/icon.rgba"
python3 - "$E2E_TMP/icon.txt" "$E2E_TMP/icon.rgba" <<'EOF' || fail "the window's icons are not the program icon at 32, 64 and 128"
import sys
values = [int(v) for v in open(sys.argv[1]).read().split("=", 1)[1].replace(" ", "").split(",")]
rgba = open(sys.argv[2], "rb").read()
icon = [rgba[i + 3] << 24 | rgba[i] << 16 | rgba[i + 1] << 8 | rgba[i + 2] for i in range(0, len(rgba), 4)]
sizes, at = [], 0
while at < len(values):
    w, h = values[at], values[at + 1]
    pixels = values[at + 2:at + 2 + w * h]
    factor = w // 32
    want = [icon[(y // factor) * 32 + x // factor] for y in range(h) for x in range(w)]
    if (w, h) != (32 * factor, 32 * factor) or pixels != want:
        sys.exit(f"the {w}x{h} icon is not the program icon enlarged {factor} times")
    sizes.append(w)
    at += 2 + w * h
if sizes != [32, 64, 128]:
    sys.exit(f"the icons are {sizes}")
EOF
echo "ok: the window's icon at 32, 64 and 128"
end_helper "$GAME_PID"

# Starts the box helper on its own with the open-error text (with environment settings $@, if
# any) and waits until its box shows; its process id is left in `helper`.
helper=
show_helper_box() {
  env "$@" "$build/zelvrand-msgbox" --error "ファイル Lank.dat は開けません" >/dev/null 2>&1 &
  helper=$!
  E2E_PIDS+=("$helper")
  local end=$((SECONDS + 20))
  until [ -n "$(windows_of "$helper")" ]; do
    [ $SECONDS -lt $end ] || fail "the box helper showed no box"
    sleep 0.1
  done
}

# --- The box helper on its own, and the box at no scale: half the size.
show_helper_box
[ "$(size_of "$(windows_of "$helper")")" = "${box_w}x$box_h" ] || fail "the box helper's box is not ${box_w}x$box_h"
end_helper "$helper"
show_helper_box GDK_SCALE=1
read -r one_w one_h < <(size_of "$(windows_of "$helper")" | tr x ' ')
# Its lines and margins twice as high; its text, laid out at twice the resolution, about twice
# as wide (the face's hinting differs a little between sizes).
[ $((one_h * 2)) = "$box_h" ] && [ $((one_w * 19)) -le $((box_w * 10)) ] && [ $((one_w * 21)) -ge $((box_w * 10)) ] ||
  fail "the box is ${one_w}x$one_h unscaled and ${box_w}x$box_h enlarged twice"
end_helper "$helper"
echo "ok: the box ${one_w}x$one_h at 1, ${box_w}x$box_h at 2"

# --- GDK_SCALE before Xft.dpi; a factor the screen cannot hold is lowered.
start_in_env GDK_SCALE=1
wait_size 480x584
end_helper "$GAME_PID"
start_in_env GDK_SCALE=3
wait_size 960x1168
end_helper "$GAME_PID"
echo "ok: GDK_SCALE 1 is 480x584 whatever Xft.dpi says; GDK_SCALE 3 on a screen 1600 high is 960x1168"

echo "PASS: whole-factor scaling"
