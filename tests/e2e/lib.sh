# Helpers for real-window tests: an Xvfb display of our own, the game started in a folder,
# windows found by name, real key presses, screenshots and pixel reads. Everything started
# here is ended by its process id when the test exits.
set -euo pipefail

E2E_PIDS=()
E2E_TMP=$(mktemp -d)

e2e_cleanup() {
  local pid
  for pid in "${E2E_PIDS[@]}"; do
    kill -TERM "$pid" 2>/dev/null || true
  done
  sleep 0.3
  for pid in "${E2E_PIDS[@]}"; do
    # A process stuck in a modal box may ignore TERM.
    kill -KILL "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  rm -rf "$E2E_TMP"
}
trap e2e_cleanup EXIT

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# Starts Xvfb on a free display and exports DISPLAY.
start_xvfb() {
  local fifo="$E2E_TMP/displayfd"
  mkfifo "$fifo"
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$fifo" >"$E2E_TMP/xvfb.log" 2>&1 &
  E2E_PIDS+=($!)
  local display
  read -r -t 20 display <"$fifo" || fail "Xvfb did not start"
  export DISPLAY=":$display"
  unset SDL_VIDEODRIVER SDL_AUDIODRIVER
  export SDL_AUDIODRIVER=dummy
}

# Starts the game in folder $2 (binary $1); its output goes to $E2E_TMP/game.log.
GAME_PID=
start_game() {
  local binary=$1 folder=$2
  (cd "$folder" && exec "$binary") >"$E2E_TMP/game.log" 2>&1 &
  GAME_PID=$!
  E2E_PIDS+=("$GAME_PID")
}

# Prints the id of the first visible window named exactly $1 of the game, waiting up to $2 s.
wait_window() {
  local name=$1 timeout=${2:-20} id
  local end=$((SECONDS + timeout))
  while [ $SECONDS -lt $end ]; do
    id=$(xdotool search --all --onlyvisible --pid "$GAME_PID" --name "^${name}\$" 2>/dev/null | head -n 1 || true)
    if [ -n "$id" ]; then
      echo "$id"
      return 0
    fi
    kill -0 "$GAME_PID" 2>/dev/null || fail "the game ended early: $(cat "$E2E_TMP/game.log")"
    sleep 0.1
  done
  fail "no window named '$name' within ${timeout}s"
}

# Number of visible game windows named $1.
count_windows() {
  xdotool search --all --onlyvisible --pid "$GAME_PID" --name "^$1\$" 2>/dev/null | wc -l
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
