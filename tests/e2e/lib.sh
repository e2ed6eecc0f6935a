# Helpers for real-window tests: an Xvfb display of our own, the game started in a folder,
# windows found by name, real key presses, screenshots and pixel reads. Everything started
# here is ended by its process id when the test exits.
set -euo pipefail

E2E_PIDS=()
E2E_TMP=$(mktemp -d)

# Ends what the test started. When the test failed (its exit status, or $1 from a cleanup of
# its own that ran first), the logs of the X servers, the game and the helpers are printed
# before they go with the folder, so that the output of a failed run shows why.
e2e_cleanup() {
  local status=${1:-$?} pid log
  for pid in "${E2E_PIDS[@]}"; do
    kill -TERM "$pid" 2>/dev/null || true
  done
  sleep 0.3
  for pid in "${E2E_PIDS[@]}"; do
    # A process stuck in a modal box may ignore TERM.
    kill -KILL "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  if [ "$status" -ne 0 ]; then
    for log in "$E2E_TMP"/*.log; do
      [ -s "$log" ] || continue
      echo "--- ${log#"$E2E_TMP"/} (last 100 lines) ---" >&2
      tail -n 100 "$log" >&2
    done
  fi
  rm -rf "$E2E_TMP"
}
trap e2e_cleanup EXIT

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# Starts Xvfb on a free display and exports DISPLAY; its process id is left in XVFB_PID; its
# output goes to $E2E_TMP/xvfb-N.log, N counting the servers of the test. With arguments: the
# screen's size (1024x768 unless given) and more of Xvfb's options (-dpi N).
#
# -noreset: left to itself, an X server resets whenever its last client leaves, and the reset
# turns away every connection being made meanwhile. The tests' helpers (xdotool, xprop,
# import...) come and go all the time, so a game that connected just as one of them left was
# refused and said "cannot open a display" (SDL's X11 driver finding no display). A desktop's
# X server always has its window manager connected and never resets like this.
XVFB_PID=
XVFB_COUNT=0
start_xvfb() {
  local fifo="$E2E_TMP/displayfd" screen=${1:-1024x768}
  shift || true
  rm -f "$fifo"
  mkfifo "$fifo"
  XVFB_COUNT=$((XVFB_COUNT + 1))
  Xvfb -displayfd 3 -screen 0 "${screen}x24" -nolisten tcp -noreset "$@" 3>"$fifo" \
    >"$E2E_TMP/xvfb-$XVFB_COUNT.log" 2>&1 &
  XVFB_PID=$!
  E2E_PIDS+=("$XVFB_PID")
  local display
  read -r -t 20 display <"$fifo" || fail "Xvfb did not start"
  export DISPLAY=":$display"
  unset SDL_VIDEODRIVER SDL_AUDIODRIVER
  export SDL_AUDIODRIVER=dummy
}

# Starts openbox on the current display (ended with the test) and waits until it manages the
# screen; its output goes to $E2E_TMP/openbox.log.
start_openbox() {
  openbox --sm-disable >"$E2E_TMP/openbox.log" 2>&1 &
  E2E_PIDS+=($!)
  local end=$((SECONDS + 20))
  until xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; do
    [ $SECONDS -lt $end ] || fail "openbox did not start: $(cat "$E2E_TMP/openbox.log")"
    sleep 0.1
  done
}

# Prints the value of property $2 of window $1 (what follows "=" in xprop's line).
property() { xprop -id "$1" "$2" | sed -n 's/^[^=]*= //p'; }

# The decimal id of the window that window $1 is transient for, or nothing.
transient_for() {
  local id
  id=$(xprop -id "$1" WM_TRANSIENT_FOR | sed -n 's/.*window id # //p')
  [ -n "$id" ] && printf '%d\n' "$id"
  return 0
}

# Starts the game in folder $2 (binary $1); its output goes to $E2E_TMP/game.log.
GAME_PID=
start_game() {
  local binary=$1 folder=$2
  (cd "$folder" && exec "$binary") >"$E2E_TMP/game.log" 2>&1 &
  GAME_PID=$!
  E2E_PIDS+=("$GAME_PID")
}

# Starts the game in a fresh folder whose Lank.dat holds best level $1.
start_with_best() {
  local folder="$E2E_TMP/play"
  mkdir -p "$folder"
  printf '%s\r\n' "$1" >"$folder/Lank.dat"
  start_game "$build/zelvrand" "$folder"
}

# A display of our own and the game on it from a fresh folder with best level $1 (0 when
# not given), its main window focused and showing the title screen; the window id is left
# in MAIN_WINDOW.
MAIN_WINDOW=
open_title_screen() {
  start_xvfb
  start_with_best "${1:-0}"
  MAIN_WINDOW=$(wait_main)
  focus "$MAIN_WINDOW"
  wait_pixel "$MAIN_WINDOW" 200 300 "255,255,255" 10
}

# Visible windows captioned "Zelvrand" of process $1 (conditions joined with --all: without
# it xdotool takes any window that matches either).
windows_of() {
  xdotool search --all --onlyvisible --pid "$1" --name '^Zelvrand$' 2>/dev/null || true
}

size_of() { xdotool getwindowgeometry "$1" | awk '/Geometry/ {print $2}'; }

# The main window (the one with the playfield's size) of process $1, or nothing.
main_of() {
  local id
  for id in $(windows_of "$1"); do
    [ "$(size_of "$id")" = "480x584" ] && echo "$id" && return 0
  done
  return 0
}

# Waits up to $3 s for a box of process $1 other than window $2 and prints its id.
wait_box() {
  local pid=$1 old=${2:-none} timeout=${3:-20} id
  local end=$((SECONDS + timeout))
  while [ $SECONDS -lt $end ]; do
    for id in $(windows_of "$pid"); do
      [ "$id" != "$old" ] && [ "$(size_of "$id")" != "480x584" ] && echo "$id" && return 0
    done
    kill -0 "$pid" 2>/dev/null || fail "process $pid ended: $(cat "$E2E_TMP/game.log")"
    sleep 0.1
  done
  fail "no message box within ${timeout}s"
}

wait_main() {
  local end=$((SECONDS + 20)) id
  while [ $SECONDS -lt $end ]; do
    id=$(main_of "$GAME_PID")
    [ -n "$id" ] && echo "$id" && return 0
    kill -0 "$GAME_PID" 2>/dev/null || fail "the game ended early: $(cat "$E2E_TMP/game.log")"
    sleep 0.1
  done
  fail "the main window did not appear"
}

# Opens another program's window, captioned "another program" (xmessage, ended with the test),
# and leaves its id in OTHER_WINDOW once it shows.
OTHER_WINDOW=
open_other_program() {
  xmessage -title "another program" "another program" >/dev/null 2>&1 &
  E2E_PIDS+=($!)
  OTHER_WINDOW=
  local end=$((SECONDS + 10))
  while [ -z "$OTHER_WINDOW" ]; do
    [ $SECONDS -lt $end ] || fail "the other program's window did not appear"
    sleep 0.1
    OTHER_WINDOW=$(xdotool search --onlyvisible --name '^another program$' 2>/dev/null |
      head -n 1 || true)
  done
}

# Dismisses box $1 with a real key press and waits until it is gone. A box that has only just
# shown may not have the keyboard yet when the focus is asked for (Wine under a window manager
# settles it a moment later, on a busy machine up to a second or two): a box still open 4 s
# after the press is given the focus again and another, fresh press, twice at most, each said
# on standard error.
dismiss() {
  local attempt end
  for attempt in 1 2 3; do
    [ "$attempt" = 1 ] || echo "dismiss: box $1 still open 4 s after Return; pressing again" >&2
    # The box may close between the look and a second focus request.
    focus "$1" || [ "$attempt" -gt 1 ] || fail "box $1 could not be given the focus"
    press Return
    end=$((SECONDS + 4))
    while windows_of "$GAME_PID" | grep -qx "$1"; do
      [ $SECONDS -lt $end ] || continue 2
      sleep 0.1
    done
    return 0
  done
  fail "box $1 stayed open"
}

# Ends helper process $1: TERM closes its box; KILL should it hang all the same.
end_helper() {
  kill -TERM "$1" 2>/dev/null || true
  local end=$((SECONDS + 5))
  while kill -0 "$1" 2>/dev/null && [ $SECONDS -lt $end ]; do sleep 0.1; done
  kill -KILL "$1" 2>/dev/null || true
  wait "$1" 2>/dev/null || true
}

# Takes a screenshot of window $1 into $2 once it is painted: two shots in a row alike and
# more than one colour.
settled_shot() {
  local end=$((SECONDS + 10))
  screenshot "$1" "$2"
  while [ $SECONDS -lt $end ]; do
    sleep 0.2
    screenshot "$1" "${2%.png}-next.png"
    if [ "$(compare -metric AE "$2" "${2%.png}-next.png" null: 2>&1)" = "0" ] &&
      [ "$(convert "$2" -format %k info:)" -gt 1 ]; then
      return 0
    fi
    mv "${2%.png}-next.png" "$2"
  done
  fail "window $1 never settled"
}

# Whether box $1 shows exactly what the program's own box for the arguments ${@:2} shows:
# the reference is drawn by the same dialog code, so equal pixels mean equal text and icon.
# The box is taken first: the reference opens at the same place and would cover it.
same_box() {
  local box=$1
  shift
  settled_shot "$box" "$E2E_TMP/box.png"
  "${msgbox:-$build/zelvrand-msgbox}" "$@" >"$E2E_TMP/msgbox.log" 2>&1 &
  local ref=$!
  E2E_PIDS+=("$ref")
  local refbox="" end=$((SECONDS + 20)) result=1
  while [ -z "$refbox" ] && [ $SECONDS -lt $end ]; do
    refbox=$(windows_of "$ref" | head -n 1)
    sleep 0.1
  done
  [ -n "$refbox" ] || fail "the reference box did not appear: $(cat "$E2E_TMP/msgbox.log")"
  if [ "$(size_of "$box")" = "$(size_of "$refbox")" ]; then
    settled_shot "$refbox" "$E2E_TMP/ref.png"
    [ "$(compare -metric AE "$E2E_TMP/box.png" "$E2E_TMP/ref.png" null: 2>&1)" = "0" ] && result=0
  fi
  end_helper "$ref"
  return $result
}

# Starts a game in main window $1 from the title screen: Space held until the player's disc
# (its teal centre) shows.
start_a_game() {
  focus "$1"
  wait_pixel "$1" 200 300 "255,255,255" 10
  xdotool keydown space
  wait_pixel "$1" 232 502 "48,128,128" 10
  xdotool keyup space
}

# Starts a game in main window $1 of the Windows build under Wine, from the title screen: Space
# held until the title has gone (the cell behind the name no longer white). The game reads the
# keyboard's state once a frame, so a press must last until a frame has seen it: a tap
# (xdotool key) is over before the next frame more often than not, and on a busy machine a
# press of a fixed length can end before a late frame too. Under a window manager the window is
# activated through it first, as a click would. Should the title stay all the same (the press
# reached the window before Wine had given it the focus), the press is made again.
start_wine_game() {
  local main=$1 attempt end
  for attempt in 1 2 3; do
    xdotool windowactivate --sync "$main" >/dev/null 2>&1 || true
    focus "$main"
    xdotool keydown space
    end=$((SECONDS + 5))
    while [ $SECONDS -lt $end ]; do
      screenshot "$main" "$E2E_TMP/started.png"
      if [ "$(pixel "$E2E_TMP/started.png" 200 300)" != "255,255,255" ]; then
        xdotool keyup space
        return 0
      fi
    done
    xdotool keyup space
    echo "start_wine_game: the title stayed through Space held for 5 s (try $attempt)" >&2
  done
  fail "Space started no game"
}

# Holds Up in the running game of $GAME_PID, flying the player into the bullets and at the
# enemy until something hits it (within $1 s, 60 when not given); the first result box is left
# in RESULT_BOX.
RESULT_BOX=
fly_into_enemy() {
  xdotool keydown Up
  RESULT_BOX=$(wait_box "$GAME_PID" none "${1:-60}") || {
    xdotool keyup Up
    fail "no result box while the player flew at the enemy"
  }
  xdotool keyup Up
}

# The level "Result:" box $1 shows, one of the first six (found by comparing it with the
# program's own box for each), left in LEVEL.
LEVEL=
result_level() {
  LEVEL=
  local candidate
  for candidate in 1 2 3 4 5 6; do
    if same_box "$1" "Result:$candidate"; then
      LEVEL=$candidate
      return 0
    fi
  done
  fail "the first box is not Result:1 to Result:6"
}

# Plays one game in main window $MAIN_WINDOW of $GAME_PID from the title screen: Space starts
# it, Up flies the player into the bullets and at the enemy until something hits it. The level
# it reached is left in LEVEL and the "Result:" box in RESULT_BOX.
play_into_enemy() {
  start_a_game "$MAIN_WINDOW"
  fly_into_enemy
  result_level "$RESULT_BOX"
}

focus() { xdotool windowfocus --sync "$1"; }

# A real key press and release, sent to the focused window.
press() {
  xdotool key --clearmodifiers "$1"
}

# Holds key $1 for $2 seconds.
hold() {
  xdotool keydown "$1"
  sleep "$2"
  xdotool keyup "$1"
}

# Saves a screenshot of window $1 to $2 (PNG).
screenshot() { import -window "$1" "$2"; }

# Prints "R,G,B" of pixel ($2, $3) of image $1.
pixel() {
  convert "$1" -format "%[fx:int(255*p{$2,$3}.r)],%[fx:int(255*p{$2,$3}.g)],%[fx:int(255*p{$2,$3}.b)]" info:
}

expect_pixel() {
  local got
  got=$(pixel "$1" "$2" "$3")
  [ "$got" = "$4" ] || fail "pixel ($2,$3) of $(basename "$1") is $got, expected $4"
}

# Waits until pixel ($2,$3) of window $1 shows colour $4, up to $5 seconds.
wait_pixel() {
  local win=$1 x=$2 y=$3 want=$4 timeout=${5:-10}
  local end=$((SECONDS + timeout)) shot="$E2E_TMP/wait.png"
  while [ $SECONDS -lt $end ]; do
    screenshot "$win" "$shot" 2>/dev/null && [ "$(pixel "$shot" "$x" "$y")" = "$want" ] && return 0
    sleep 0.1
  done
  fail "pixel ($x,$y) never became $want (last: $(pixel "$shot" "$x" "$y" 2>/dev/null || echo none))"
}
