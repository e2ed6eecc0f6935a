#!/usr/bin/env bash
# The keyboard through the real window under Xvfb: Z starts a game, and the arrow keys and the
# numeric keypad steer the player's disc the way they point.
build=$1
source "$(dirname "$0")/lib.sh"

open_title_screen 0
main=$MAIN_WINDOW

# Prints "X Y" of the top-left corner of the player's teal square, or nothing.
player_at() {
  local shot="$E2E_TMP/player.png" box
  screenshot "$main" "$shot" 2>/dev/null || return 0
  box=$(convert "$shot" -fill black +opaque "#308080" -format "%@" info: 2>/dev/null) || return 0
  # A frame without teal trims to nothing ("0x0+..." or the whole image).
  case "$box" in 0x0* | 480x584*) return 0 ;; esac
  echo "$box" | awk -F'[x+]' '{print $3, $4}'
}

# A bullet that hits the player ends the game: the three result boxes are closed with Enter
# and Z starts the next game.
restart_after_hit() {
  local id geometry
  for _ in 1 2 3; do
    for id in $(xdotool search --all --onlyvisible --pid "$GAME_PID" --name '^Zelvrand$' 2>/dev/null); do
      geometry=$(xdotool getwindowgeometry "$id" | awk '/Geometry/ {print $2}')
      if [ "$geometry" != "480x584" ]; then
        focus "$id"
        xdotool key Return
        sleep 0.2
      fi
    done
  done
  focus "$main"
  xdotool keydown z
  sleep 0.2
  xdotool keyup z
  wait_pixel "$main" 232 502 "48,128,128" 5
}

# Z is button 0: it starts the game, and the disc appears where the player starts.
xdotool keydown z
sleep 0.3
xdotool keyup z
wait_pixel "$main" 232 502 "48,128,128" 5

# Taps key $1 (held for a few frames) until the disc has moved by the signs $2 (x) and $3 (y).
steer() {
  local key=$1 dx=$2 dy=$3 start now sx sy nx ny
  for _ in $(seq 1 20); do
    start=$(player_at)
    if [ -z "$start" ]; then
      restart_after_hit
      continue
    fi
    hold "$key" 0.1
    now=$(player_at)
    [ -n "$now" ] || continue
    read -r sx sy <<<"$start"
    read -r nx ny <<<"$now"
    if [ $(((nx > sx) - (nx < sx))) -eq "$dx" ] && [ $(((ny > sy) - (ny < sy))) -eq "$dy" ]; then
      echo "$key: $start -> $now"
      return 0
    fi
  done
  fail "$key did not move the player by ($dx, $dy); last $start -> ${now:-nowhere}"
}

steer Left -1 0
steer KP_6 1 0
steer Up 0 -1
steer KP_2 0 1
steer KP_7 -1 -1
steer KP_3 1 1
echo "PASS: Z starts a game; arrows and keypad steer the player"
