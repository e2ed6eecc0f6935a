#!/usr/bin/env bash
# The installed launcher under Xvfb, started as the menu does (the command of the menu entry),
# from a folder where the game could not save, with a fresh HOME: the game runs in
# ~/.local/share/zelvrand, whose Lank.dat the first start makes ("0" CR LF, so the title shows
# without a box), with the window class the menu entry names; a second start while it runs
# says "Zelvrand is already running." on standard error and in the game's error box and exits
# non-zero; without a display it only says so. Once the game has ended the lock is gone; an
# absolute XDG_DATA_HOME moves the folder; a Lank.dat already there, of any kind, is kept. A
# lock that is a pipe, a folder, a link or a device is refused at once.
# Usage: launcher.sh BUILD SOURCE [ROOT]: the game installed from BUILD into a folder of the
# test's own, or, with ROOT, the one installed under ROOT (/ for the installed package).
build=$1
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib.sh"

close_window="python3 $here/wm_delete.py"
if [ -n "${3:-}" ]; then
  root=${3%/}
else
  root="$E2E_TMP/root"
  DESTDIR="$root" flock "$build/install.lock" cmake --install "$build" --prefix /usr >"$E2E_TMP/install.log" 2>&1 ||
    fail "cmake --install failed: $(cat "$E2E_TMP/install.log")"
fi
entry="$root/usr/share/applications/org.zelvrand.zelvrand.desktop"
msgbox="$root/usr/libexec/zelvrand/zelvrand-msgbox"
[ -f "$entry" ] || fail "no menu entry $entry"
# The menu entry's command, under the root it was installed in; it takes no arguments.
launcher=$root$(sed -n 's/^Exec=//p' "$entry")
[ -x "$launcher" ] || fail "the menu entry starts $launcher, which is no program"

export HOME="$E2E_TMP/home"
mkdir -p "$HOME"
unset XDG_DATA_HOME WAYLAND_DISPLAY
data="$HOME/.local/share/zelvrand"
# Started here the game itself could never save: a folder named Lank.dat refuses the file
# (and every close with it), as an unwritable folder does.
started_from="$E2E_TMP/started-from"
mkdir -p "$started_from/Lank.dat"

start_xvfb

expect_file() {
  local got
  got=$(od -An -tx1 "$1" | tr -s ' \n' ' ' | sed 's/^ //; s/ $//')
  [ "$got" = "$2" ] || fail "$1 holds '$got', expected '$2'"
}

# Waits up to 15 s for process $1 to end and leaves its exit status in STATUS (not a command
# substitution: only this shell can wait for its children).
STATUS=
wait_status() {
  local end=$((SECONDS + 15))
  while kill -0 "$1" 2>/dev/null; do
    [ $SECONDS -lt $end ] || fail "process $1 did not end"
    sleep 0.1
  done
  STATUS=0
  wait "$1" || STATUS=$?
}

# The class half of WM_CLASS of window $1.
window_class() { xprop -id "$1" WM_CLASS | sed -n 's/.*= "[^"]*", "\([^"]*\)"$/\1/p'; }

# --- 1. The first start: the launcher becomes the game, in the player's data folder, which
# it gives a Lank.dat with the best level 0: the title shows at once, with no box.
start_game "$launcher" "$started_from"
main=$(wait_main)
[ "$(windows_of "$GAME_PID" | wc -l)" = 1 ] || fail "the first start showed a box"
expect_file "$data/Lank.dat" "30 0d 0a"
[ "$(readlink "/proc/$GAME_PID/cwd")" = "$data" ] ||
  fail "the game runs in $(readlink "/proc/$GAME_PID/cwd"), not $data"
[ "$(readlink "/proc/$GAME_PID/exe")" = "$root/usr/games/zelvrand" ] ||
  fail "process $GAME_PID is $(readlink "/proc/$GAME_PID/exe"), not the installed game"
wm_class=$(sed -n 's/^StartupWMClass=//p' "$entry")
[ -n "$wm_class" ] && [ "$(window_class "$main")" = "$wm_class" ] ||
  fail "the window's class is '$(window_class "$main")', the menu entry names '$wm_class'"
echo "ok: the game runs in $data with class $wm_class and best level 0"

# --- 2. A second start while it runs: a box and a message, and no second game.
"$launcher" >"$E2E_TMP/second.out" 2>"$E2E_TMP/second.err" &
second=$!
E2E_PIDS+=("$second")
refusal=
end=$((SECONDS + 20))
while [ -z "$refusal" ] && [ $SECONDS -lt $end ]; do
  for id in $(xdotool search --all --onlyvisible --name '^Zelvrand$' 2>/dev/null || true); do
    [ "$(xdotool getwindowpid "$id")" != "$GAME_PID" ] && refusal=$id
  done
  kill -0 "$second" 2>/dev/null || break
  sleep 0.1
done
[ -n "$refusal" ] || fail "the second start showed no box: $(cat "$E2E_TMP/second.err")"
E2E_PIDS+=("$(xdotool getwindowpid "$refusal")")
same_box "$refusal" --error "Zelvrand is already running." ||
  fail "the second start's box is not the error box 'Zelvrand is already running.'"
[ "$(window_class "$refusal")" = "$wm_class" ] || fail "the refusal box's class is not $wm_class"
focus "$refusal"
press Return
wait_status "$second"
[ "$STATUS" = 1 ] || fail "the second start exited with $STATUS, not 1"
grep -qxF "zelvrand-launcher: Zelvrand is already running." "$E2E_TMP/second.err" ||
  fail "the second start said: $(cat "$E2E_TMP/second.err")"
kill -0 "$GAME_PID" || fail "the first game ended"
# Without a window manager the game's window is given the focus directly.
[ "$(xdotool getwindowfocus)" = "$main" ] ||
  fail "after the second start the focus is on $(xdotool getwindowfocus), not the game's window $main"
echo "ok: second start refused with a box, status $STATUS, the game's window focused"

# --- 3. The same without a display: standard error only. The lock is the folder's, whichever
# way the folder is named; a relative XDG_DATA_HOME does not count.
for xdg in unset "$HOME/.local/share" relative/share; do
  if [ "$xdg" = unset ]; then
    env -u DISPLAY "$launcher" >"$E2E_TMP/third.out" 2>"$E2E_TMP/third.err" & third=$!
  else
    env -u DISPLAY XDG_DATA_HOME="$xdg" "$launcher" >"$E2E_TMP/third.out" 2>"$E2E_TMP/third.err" & third=$!
  fi
  E2E_PIDS+=("$third")
  wait_status "$third"
  [ "$STATUS" = 1 ] || fail "a start without a display (XDG_DATA_HOME $xdg) exited with $STATUS, not 1"
  grep -qxF "zelvrand-launcher: Zelvrand is already running." "$E2E_TMP/third.err" ||
    fail "a start without a display (XDG_DATA_HOME $xdg) said: $(cat "$E2E_TMP/third.err")"
done
echo "ok: refused without a display too"

# --- 4. The first game closes as usual and leaves its best level in the data folder.
$close_window "$main"
wait_status "$GAME_PID"
[ "$STATUS" = 0 ] || fail "the game ended with status $STATUS: $(cat "$E2E_TMP/game.log")"
expect_file "$data/Lank.dat" "30 0d 0a"
[ -d "$started_from/Lank.dat" ] && [ -z "$(ls -A "$started_from/Lank.dat")" ] ||
  fail "the folder started from was touched"
echo "ok: closed, $data/Lank.dat holds 0 CR LF"

# --- 5. The lock ended with the game: the next start runs, reads Lank.dat (no box) and ends.
start_game "$launcher" "$started_from"
main=$(wait_main)
[ "$(windows_of "$GAME_PID" | wc -l)" = 1 ] || fail "a box showed although $data/Lank.dat exists"
$close_window "$main"
wait_status "$GAME_PID"
[ "$STATUS" = 0 ] || fail "the restarted game ended with status $STATUS"
echo "ok: started again after the first ended"

# --- 6. An absolute XDG_DATA_HOME is where the folder goes; the best level there is kept.
export XDG_DATA_HOME="$E2E_TMP/xdg"
mkdir -p "$XDG_DATA_HOME/zelvrand"
printf '12\r\n' >"$XDG_DATA_HOME/zelvrand/Lank.dat"
start_game "$launcher" "$started_from"
main=$(wait_main)
[ "$(readlink "/proc/$GAME_PID/cwd")" = "$XDG_DATA_HOME/zelvrand" ] ||
  fail "with XDG_DATA_HOME the game runs in $(readlink "/proc/$GAME_PID/cwd")"
[ "$(windows_of "$GAME_PID" | wc -l)" = 1 ] || fail "a box showed although Lank.dat holds 12"
expect_file "$XDG_DATA_HOME/zelvrand/Lank.dat" "31 32 0d 0a"
$close_window "$main"
wait_status "$GAME_PID"
[ "$STATUS" = 0 ] || fail "the game ended with status $STATUS"
expect_file "$XDG_DATA_HOME/zelvrand/Lank.dat" "31 32 0d 0a"
echo "ok: XDG_DATA_HOME/zelvrand used, its best level 12 kept"

# --- 7. A Lank.dat that cannot be read (a link to nothing) is not replaced by the launcher,
# nor written through: the game says it cannot open it, as it would anywhere (and refuses to
# save through it, which is the game's own business).
export XDG_DATA_HOME="$E2E_TMP/xdg-link"
mkdir -p "$XDG_DATA_HOME/zelvrand"
ln -s "$E2E_TMP/nowhere" "$XDG_DATA_HOME/zelvrand/Lank.dat"
start_game "$launcher" "$started_from"
box=$(wait_box "$GAME_PID")
same_box "$box" --error "ファイル Lank.dat は開けません" ||
  fail "with a Lank.dat that links to nothing the game did not show the open error box"
[ -L "$XDG_DATA_HOME/zelvrand/Lank.dat" ] && [ ! -e "$E2E_TMP/nowhere" ] ||
  fail "the launcher replaced the link or wrote through it"
end_helper "$GAME_PID"
echo "ok: a Lank.dat of another kind is left to the game"

# --- 8. A data folder that cannot be made: said on standard error, no game.
unset XDG_DATA_HOME
export HOME="$E2E_TMP/blocked"
mkdir -p "$HOME/.local"
: >"$HOME/.local/share"
env -u DISPLAY "$launcher" >"$E2E_TMP/blocked.out" 2>"$E2E_TMP/blocked.err" & blocked=$!
E2E_PIDS+=("$blocked")
wait_status "$blocked"
[ "$STATUS" = 1 ] || fail "though its folder cannot be made, the launcher exited with $STATUS, not 1"
grep -qxF "zelvrand-launcher: Cannot use the folder $HOME/.local/share/zelvrand." "$E2E_TMP/blocked.err" ||
  fail "the launcher said: $(cat "$E2E_TMP/blocked.err")"
echo "ok: an unusable folder is reported"

# --- 9. Something other than a regular file in the lock's place: refused at once with a clear
# line, never opened (a pipe would block the open), never followed (a link would make its
# target).
export HOME="$E2E_TMP/odd-lock"
data="$HOME/.local/share/zelvrand"
for kind in pipe folder link dangling-link device; do
  rm -rf "$HOME" "$E2E_TMP/elsewhere.lock"
  mkdir -p "$data"
  case $kind in
    pipe) mkfifo "$data/zelvrand.lock" ;;
    folder) mkdir "$data/zelvrand.lock" ;;
    link) : >"$E2E_TMP/elsewhere.lock" && ln -s "$E2E_TMP/elsewhere.lock" "$data/zelvrand.lock" ;;
    dangling-link) ln -s "$E2E_TMP/elsewhere.lock" "$data/zelvrand.lock" ;;
    device) mknod "$data/zelvrand.lock" c 1 3 2>/dev/null || { echo "skipped: no device nodes here"; continue; } ;;
  esac
  env -u DISPLAY "$launcher" >"$E2E_TMP/odd.out" 2>"$E2E_TMP/odd.err" & odd=$!
  E2E_PIDS+=("$odd")
  wait_status "$odd"
  [ "$STATUS" = 1 ] || fail "with a $kind as its lock the launcher exited with $STATUS, not 1"
  grep -qxF "zelvrand-launcher: $data/zelvrand.lock is not a regular file; move it away and start again." \
    "$E2E_TMP/odd.err" || fail "with a $kind as its lock the launcher said: $(cat "$E2E_TMP/odd.err")"
  [ ! -e "$data/Lank.dat" ] || fail "with a $kind as its lock the game ran"
  case $kind in
    link) [ ! -s "$E2E_TMP/elsewhere.lock" ] || fail "the link's target was written" ;;
    dangling-link) [ ! -e "$E2E_TMP/elsewhere.lock" ] || fail "the link's target was made" ;;
  esac
done
echo "ok: a lock that is no regular file is refused"

# --- 10. Under a window manager, with another program's window active: a second start makes
# the running game's window the active one (the window manager's activate request).
unset XDG_DATA_HOME
export HOME="$E2E_TMP/home"
end_helper "$XVFB_PID"
start_xvfb
start_openbox
active() { xprop -root _NET_ACTIVE_WINDOW | sed -n 's/.*# \(0x[0-9a-f]*\).*/\1/p'; }
start_game "$launcher" "$started_from"
main=$(wait_main)
open_other_program
focus "$OTHER_WINDOW"
end=$((SECONDS + 20))
until [ "$(active)" = "$(printf '0x%x' "$OTHER_WINDOW")" ]; do
  [ $SECONDS -lt $end ] || fail "the other program's window did not become the active one"
  sleep 0.1
done
"$launcher" >"$E2E_TMP/second.out" 2>"$E2E_TMP/second.err" &
second=$!
E2E_PIDS+=("$second")
refusal=
end=$((SECONDS + 20))
while [ -z "$refusal" ] && [ $SECONDS -lt $end ]; do
  for id in $(xdotool search --all --onlyvisible --name '^Zelvrand$' 2>/dev/null || true); do
    pid=$(xdotool getwindowpid "$id")
    [ "$pid" != "$GAME_PID" ] && refusal=$id
  done
  sleep 0.1
done
[ -n "$refusal" ] || fail "the second start under openbox showed no box: $(cat "$E2E_TMP/second.err")"
focus "$refusal"
press Return
wait_status "$second"
[ "$STATUS" = 1 ] || fail "the second start exited with $STATUS, not 1"
end=$((SECONDS + 10))
until [ "$(active)" = "$(printf '0x%x' "$main")" ]; do
  [ $SECONDS -lt $end ] || fail "the active window is $(active), not the game's $(printf '0x%x' "$main")"
  sleep 0.1
done
echo "ok: under openbox the second start made the game's window the active one"

echo "PASS: the launcher"
