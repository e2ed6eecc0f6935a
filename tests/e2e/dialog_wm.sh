#!/usr/bin/env bash
# What the windows are to a window manager, read with xprop from the real windows under Xvfb.
# The boxes are modal dialogs (_NET_WM_WINDOW_TYPE_DIALOG, _NET_WM_STATE_MODAL), transient for
# the main window, never always-on-top (_NET_WM_STATE_ABOVE); the main window and the boxes
# ask for a close box only (_MOTIF_WM_HINTS: move and close; border, title and window menu).
# Then under a real window manager (openbox): neither window may be maximised, a box stays
# above its main window, and another program's window goes above the box.
build=$1
source "$(dirname "$0")/lib.sh"

game="$build/zelvrand"
[ -x "$game" ] || fail "no $game"

# Move and close; border, title and window menu; no minimise, maximise or resize.
close_box_only="0x3, 0x24, 0x1a, 0x0, 0x0"

# Box $1 of main window $2 is a modal dialog of it, not kept above everything.
expect_dialog() {
  local box=$1 main=$2 what=$3 type state
  type=$(property "$box" _NET_WM_WINDOW_TYPE)
  [ "$type" = "_NET_WM_WINDOW_TYPE_DIALOG" ] || fail "$what: window type '$type'"
  state=$(property "$box" _NET_WM_STATE)
  [[ "$state" == *_NET_WM_STATE_MODAL* ]] || fail "$what: state '$state' lacks MODAL"
  [[ "$state" != *_NET_WM_STATE_ABOVE* ]] || fail "$what: state '$state' keeps it above all"
  if [ -n "$main" ]; then
    [ "$(transient_for "$box")" = "$main" ] ||
      fail "$what: transient for '$(transient_for "$box")', not the main window $main"
  fi
  [ "$(property "$box" _MOTIF_WM_HINTS)" = "$close_box_only" ] ||
    fail "$what: Motif hints '$(property "$box" _MOTIF_WM_HINTS)'"
}

# --- 1. No window manager: the properties as the game writes them.
start_xvfb
folder="$E2E_TMP/first"
mkdir -p "$folder"
printf '200\r\n' >"$folder/Lank.dat"
start_game "$game" "$folder"
main=$(wait_main)
[ "$(property "$main" _MOTIF_WM_HINTS)" = "$close_box_only" ] ||
  fail "main window: Motif hints '$(property "$main" _MOTIF_WM_HINTS)'"
[ -z "$(transient_for "$main")" ] || fail "the main window is transient for $(transient_for "$main")"
[ "$(property "$main" _NET_WM_WINDOW_TYPE)" = "_NET_WM_WINDOW_TYPE_NORMAL" ] ||
  fail "main window type '$(property "$main" _NET_WM_WINDOW_TYPE)'"
start_a_game "$main"
fly_into_enemy 90
result=$RESULT_BOX
expect_dialog "$result" "$main" "result box"
dismiss "$result"
dismiss "$(wait_box "$GAME_PID" "$result" 10)"
end_helper "$GAME_PID"

# The box of the first start, before the main window shows, is a modal dialog too.
folder="$E2E_TMP/empty"
mkdir -p "$folder"
start_game "$game" "$folder"
box=$(wait_box "$GAME_PID")
expect_dialog "$box" "" "first-start box"
end_helper "$GAME_PID"
echo "ok: no window manager: boxes are modal dialogs of the main window, none always on top"

# --- 2. Under openbox, on a display of its own.
start_xvfb
start_openbox
folder="$E2E_TMP/openbox"
mkdir -p "$folder"
printf '200\r\n' >"$folder/Lank.dat"
start_game "$game" "$folder"
main=$(wait_main)
start_a_game "$main"
fly_into_enemy 90
result=$RESULT_BOX
expect_dialog "$result" "$main" "result box under openbox"

# Openbox offers no maximising of either window (both are of fixed size).
for window in "$main" "$result"; do
  actions=$(property "$window" _NET_WM_ALLOWED_ACTIONS)
  [ -n "$actions" ] || fail "openbox set no allowed actions on $window"
  [[ "$actions" != *_NET_WM_ACTION_MAXIMIZE* ]] || fail "window $window may be maximised: $actions"
  [[ "$actions" == *_NET_WM_ACTION_MINIMIZE* ]] && minimize="offered" || minimize="not offered"
  echo "note: openbox: minimising window $window $minimize"
done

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
# Waits up to 5 s for window $1 to stand above window $2.
comes_above() {
  local end=$((SECONDS + 5))
  until above "$1" "$2"; do
    [ $SECONDS -lt $end ] || return 1
    sleep 0.1
  done
}
comes_above "$result" "$main" || fail "the box is not above its main window"

# Another program's window goes above the box: the box is not kept above everything.
open_other_program
other=$OTHER_WINDOW
xdotool windowactivate "$other"
comes_above "$other" "$result" || fail "another program's window stays below the box"
# Raising the game's main window brings its box up with it, above it. (The window manager may
# hand the activation on to the box, so nothing waits for the main window to be active.)
xdotool windowactivate "$main"
comes_above "$result" "$other" || fail "the box stayed below the other program once the game was raised"
above "$result" "$main" || fail "the box went below its main window"
dismiss "$result"
dismiss "$(wait_box "$GAME_PID" "$result" 10)"
echo "PASS: boxes are modal dialogs, never always on top; openbox keeps a box above its own window only"
