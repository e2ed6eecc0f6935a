#!/usr/bin/env bash
# The whole screen on request, under a window manager (openbox): F11 puts the window on the whole
# screen with the field at the largest whole factor that fits, centred on black (1 on screens of
# 1280x1024 and 1920x1080, where twice 584 is more than 1080; 3 on 3840x2160), and F11 again
# gives back the 480x584 window with the same frame. Alt+Enter does the same, and so does the
# window manager's own request (wmctrl); Alt+Enter in a box does not answer it.
build=$1
source "$(dirname "$0")/lib.sh"

mkdir -p "$E2E_TMP/sim"
(cd "$E2E_TMP/sim" && printf '0\r\n' >Lank.dat && "$build/zelvrand-sim" --ticks 1 --frame 1:title.bmp >/dev/null) ||
  fail "the simulator did not draw the title frame"
title=$E2E_TMP/sim/title.bmp

# Waits up to 10 s for window $1 to have size $2.
wait_size() {
  local end=$((SECONDS + 10))
  until [ "$(size_of "$1")" = "$2" ]; do
    [ $SECONDS -lt $end ] || fail "window $1 stayed $(size_of "$1"), not $2"
    sleep 0.1
  done
}

# Whether the whole screen (w by h) shows the title frame enlarged by $3, centred, on black.
expect_screen() {
  local w=$1 h=$2 factor=$3
  convert -size "${w}x$h" xc:black \( "$title" -sample "$((factor * 100))%" \) \
    -geometry "+$(((w - 480 * factor) / 2))+$(((h - 584 * factor) / 2))" -composite "$E2E_TMP/want.png"
  local end=$((SECONDS + 10)) diff=
  while [ $SECONDS -lt $end ]; do
    screenshot root "$E2E_TMP/screen.png"
    diff=$(compare -metric AE "$E2E_TMP/screen.png" "$E2E_TMP/want.png" null: 2>&1) || true
    [ "$diff" = 0 ] && return 0
    sleep 0.2
  done
  fail "on ${w}x$h the screen is not the field at $factor times, centred on black ($diff pixels differ)"
}

# The 480x584 window, showing the title frame.
expect_window() {
  wait_size "$1" 480x584
  settled_shot "$1" "$E2E_TMP/window.png"
  [ "$(compare -metric AE "$E2E_TMP/window.png" "$title" null: 2>&1)" = 0 ] ||
    fail "back from the whole screen, the window does not show the title frame"
}

for screen in 1280x1024:1 1920x1080:1 3840x2160:3; do
  size=${screen%:*} factor=${screen#*:}
  start_xvfb "$size"
  start_openbox
  rm -rf "$E2E_TMP/play"
  mkdir -p "$E2E_TMP/play"
  [ "$size" != 3840x2160 ] && printf '0\r\n' >"$E2E_TMP/play/Lank.dat"
  start_game "$build/zelvrand" "$E2E_TMP/play"
  if [ "$size" = 3840x2160 ]; then
    # A box: Alt+Enter is not its answer; Enter is.
    box=$(wait_box "$GAME_PID")
    focus "$box"
    press alt+Return
    sleep 0.5
    windows_of "$GAME_PID" | grep -qx "$box" || fail "Alt+Enter closed the box"
    dismiss "$box"
  fi
  main=$(wait_main)
  focus "$main"
  wait_pixel "$main" 200 300 "255,255,255" 10

  press F11
  wait_size "$main" "$size"
  expect_screen "${size%x*}" "${size#*x}" "$factor"
  press F11
  expect_window "$main"
  echo "ok: $size: F11 shows the field at $factor times, centred; F11 gives the window back"

  case $size in
    1280x1024)
      press alt+Return
      wait_size "$main" "$size"
      expect_screen 1280 1024 1
      press alt+Return
      expect_window "$main"
      echo "ok: $size: Alt+Enter does the same"
      ;;
    1920x1080)
      wmctrl -i -r "$main" -b add,fullscreen
      wait_size "$main" "$size"
      expect_screen 1920 1080 1
      wmctrl -i -r "$main" -b remove,fullscreen
      expect_window "$main"
      echo "ok: $size: the window manager's request does the same"
      ;;
  esac
  end_helper "$GAME_PID"
  end_helper "$XVFB_PID"
done

echo "PASS: the whole screen on request"
