#!/usr/bin/env bash
# Another program taking the focus stops the game where it is, with no CPU burnt meanwhile;
# focusing the game again lets it go on from the same frame.
build=$1
source "$(dirname "$0")/lib.sh"

open_title_screen 0
main=$MAIN_WINDOW
xdotool keydown space
sleep 0.2
xdotool keyup space
wait_pixel "$main" 232 502 "48,128,128" 5

# CPU time of the game in clock ticks (user + system).
cpu_ticks() { awk '{print $14 + $15}' "/proc/$GAME_PID/stat"; }

# Another program's window takes the focus.
open_other_program
other=$OTHER_WINDOW
xdotool windowfocus --sync "$other"
sleep 0.5
screenshot "$main" "$E2E_TMP/still1.png"
before=$(cpu_ticks)
sleep 3
after=$(cpu_ticks)
screenshot "$main" "$E2E_TMP/still2.png"
used=$((after - before))
# 3 s of a running game cost about 20 ticks (1/100 s each); a standing game almost none.
[ "$used" -le 3 ] || fail "the inactive game used $used CPU ticks in 3 s"
cmp -s <(convert "$E2E_TMP/still1.png" rgb:-) <(convert "$E2E_TMP/still2.png" rgb:-) ||
  fail "the game moved while another program had the focus"

# Back to the game: it goes on, so the bullets move again.
focus "$main"
moved=
for _ in $(seq 1 50); do
  screenshot "$main" "$E2E_TMP/again.png"
  if ! cmp -s <(convert "$E2E_TMP/still2.png" rgb:-) <(convert "$E2E_TMP/again.png" rgb:-); then
    moved=1
    break
  fi
  sleep 0.05
done
[ -n "$moved" ] || fail "the game did not go on after getting the focus back"
echo "PASS: inactive game stands still and burns no CPU; it goes on when activated again"
