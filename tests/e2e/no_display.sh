#!/usr/bin/env bash
# Without a display the game does not run unseen: with no X or Wayland display to open (none
# named, or one that is not there) it says "zelvrand: cannot open a display: " and SDL's
# reason on standard error and ends at once with status 1, writing no Lank.dat. SDL's
# drivers that draw into memory only still serve whoever names them in SDL_VIDEODRIVER.
build=$1
source "$(dirname "$0")/lib.sh"

game="$build/zelvrand"
[ -x "$game" ] || fail "no $game"

# Runs the game in a fresh folder with the environment changes $2... and waits up to 10 s for
# it to end; leaves its status in STATUS and its standard error in $E2E_TMP/$1.err.
STATUS=
run_without_display() {
  local name=$1
  shift
  local folder="$E2E_TMP/$name"
  mkdir -p "$folder"
  (cd "$folder" && exec env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER "$@" "$game") \
    >"$E2E_TMP/$name.out" 2>"$E2E_TMP/$name.err" &
  local pid=$!
  E2E_PIDS+=("$pid")
  local end=$((SECONDS + 10))
  while kill -0 "$pid" 2>/dev/null; do
    [ $SECONDS -lt $end ] || fail "$name: the game still runs after 10 s without a display"
    sleep 0.1
  done
  STATUS=0
  wait "$pid" || STATUS=$?
  [ ! -e "$folder/Lank.dat" ] || fail "$name: the game wrote a Lank.dat"
}

# A display number that no server here uses.
absent=6100
while [ -e "/tmp/.X11-unix/X$absent" ]; do absent=$((absent + 1)); done
for case in "unset" "absent DISPLAY=:$absent"; do
  name=${case%% *}
  if [ "$name" = unset ]; then
    run_without_display "$name"
  else
    run_without_display "$name" "${case#* }"
  fi
  [ "$STATUS" = 1 ] || fail "$name: exit status $STATUS, expected 1 ($(cat "$E2E_TMP/$name.err"))"
  line=$(grep '^zelvrand: cannot open a display: ' "$E2E_TMP/$name.err" || true)
  [ -n "$line" ] || fail "$name: standard error lacks the message: $(cat "$E2E_TMP/$name.err")"
  [ -n "${line#zelvrand: cannot open a display: }" ] || fail "$name: the message gives no reason"
  echo "ok: $name: status 1, '$line'"
done

# Named in SDL_VIDEODRIVER, the memory-only driver is taken: the game runs (its first-start
# box is open, unseen) until it is ended.
folder="$E2E_TMP/named"
mkdir -p "$folder"
(cd "$folder" && exec env -u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER=offscreen "$game") \
  >"$E2E_TMP/named.log" 2>&1 &
pid=$!
E2E_PIDS+=("$pid")
sleep 2
kill -0 "$pid" 2>/dev/null || fail "with SDL_VIDEODRIVER=offscreen the game ended: $(cat "$E2E_TMP/named.log")"
end_helper "$pid"
echo "PASS: no display: refused with status 1 and the reason; a driver named is taken"
