#!/usr/bin/env bash
# The frame is the same whatever resolution the screen reports: on Xvfb screens of 96, 144,
# 192 and 163 dpi (the last with Xft.dpi 163 in the X resources too, which rounds to no whole
# enlargement), the window is 480x584, its title screen is the simulator's title frame pixel for
# pixel (the title is whole, never cut to "Zelvranc"), and the first-start box has the size it
# has at 96.
build=$1
source "$(dirname "$0")/lib.sh"
# Xvfb's RandR outputs have no physical size, so SDL would report no resolution at all; through
# the screen's own (Xlib's) SDL reports what Xvfb was given with -dpi, as a monitor's would be.
export SDL_VIDEO_X11_XRANDR=0

# The title frame as the simulator draws it (the text's face at the form's own 96 dpi).
mkdir -p "$E2E_TMP/sim"
(cd "$E2E_TMP/sim" && printf '0\r\n' >Lank.dat && "$build/zelvrand-sim" --ticks 1 --frame 1:title.bmp >/dev/null) ||
  fail "the simulator did not draw the title frame"
title=$E2E_TMP/sim/title.bmp

# The box a first start shows (no Lank.dat), then the title behind it.
box_size=
check_screen() {
  local what=$1 id
  rm -rf "$E2E_TMP/play"
  mkdir -p "$E2E_TMP/play"
  start_game "$build/zelvrand" "$E2E_TMP/play"
  local box
  box=$(wait_box "$GAME_PID")
  if [ -z "$box_size" ]; then
    box_size=$(size_of "$box")
  else
    [ "$(size_of "$box")" = "$box_size" ] || fail "$what: the box is $(size_of "$box"), at 96 dpi $box_size"
  fi
  dismiss "$box"
  id=$(wait_main)
  [ "$(size_of "$id")" = 480x584 ] || fail "$what: the window is $(size_of "$id")"
  focus "$id"
  wait_pixel "$id" 200 300 "255,255,255" 10
  settled_shot "$id" "$E2E_TMP/shot.png"
  [ "$(compare -metric AE "$E2E_TMP/shot.png" "$title" null: 2>&1)" = 0 ] ||
    fail "$what: the title differs from the simulator's in $(compare -metric AE "$E2E_TMP/shot.png" "$title" null: 2>&1) pixels"
  end_helper "$GAME_PID"
  end_helper "$XVFB_PID"
  echo "ok: $what: 480x584, the title frame, the box ${box_size}"
}

for dpi in 96 144 192; do
  start_xvfb 1024x768 -dpi "$dpi"
  check_screen "a screen of $dpi dpi"
done
# The resources xrdb sets stay while the X server runs (start_xvfb's servers never reset).
start_xvfb 1024x768 -dpi 163
xrdb -nocpp -merge <<<"Xft.dpi: 163"
[ "$(xrdb -query)" = "$(printf 'Xft.dpi:\t163')" ] || fail "xrdb did not set Xft.dpi: $(xrdb -query)"
check_screen "a screen of 163 dpi with Xft.dpi 163"

echo "PASS: the frame whatever the resolution"
