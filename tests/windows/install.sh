#!/usr/bin/env bash
# The Windows installer under Wine, on the display and in the prefix that tests/windows/run.sh
# set up (DISPLAY, WINE, WINEPREFIX), as a player uses it:
#   - it asks for no administrator rights;
#   - a silent install (/S) puts the game into the user's programs folder, its shortcut into
#     the Start menu, its uninstaller with its entry in the user's installed apps, and a
#     Lank.dat of "0" CR LF into the user's data folder;
#   - the game started as its shortcut starts it opens at the title (no box: there is a best
#     level), plays a game to its end, and its close saves the best level in the data folder;
#   - installing again (an update) leaves that best level alone;
#   - a silent uninstall removes everything it installed and leaves the data folder, and
#     nothing else is left behind.
#
#   bash tests/windows/install.sh BUILD NATIVE_BUILD
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=$(cd "$1" && pwd)
source "$root/tests/e2e/lib.sh"
: "${DISPLAY:?}" "${WINE:?}" "${WINEPREFIX:?}"
setup=$build/Zelvrand-setup.exe
[ -f "$setup" ] || fail "no $setup"

user=$WINEPREFIX/drive_c/users/$(id -un)
programs=$user/AppData/Local/Programs/Zelvrand
data=$user/AppData/Roaming/Zelvrand
shortcut=$user/AppData/Roaming/Microsoft/Windows/Start\ Menu/Programs/Zelvrand.lnk
key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Zelvrand'

# What the prefix holds outside Wine's own Windows folder (its registry files change as Wine
# runs anything at all), one path a line.
listing() {
  (cd "$WINEPREFIX/drive_c" && find . -path ./windows -prune -o -print | LC_ALL=C sort)
}
# Value $1 of the uninstall entry, or nothing.
entry() {
  "$WINE" reg query "$key" /v "$1" 2>/dev/null | tr -d '\r' | sed -n "s/^ *$1 *REG_[A-Z]* *//p"
}
best_level() { od -An -c "$data/Lank.dat" | tr -s ' '; }

echo "-- the installer"
wrestool -x --raw --type=24 "$setup" | grep -q 'level="asInvoker"' ||
  fail "the installer does not run as the user who starts it"
before=$E2E_TMP/before.txt
listing >"$before"
"$WINE" "$setup" /S </dev/null >"$E2E_TMP/setup.log" 2>&1 || fail "the silent install failed: $(cat "$E2E_TMP/setup.log")"
installed=$(cd "$programs" && ls | LC_ALL=C sort | tr '\n' ' ')
[ "$installed" = "FONTS-LICENSE.txt LICENSE.txt README.txt Uninstall.exe ZelvrandGothic.ttf ZelvrandSans.ttf zelvrand.exe " ] ||
  fail "the programs folder holds: $installed"
cmp -s "$programs/zelvrand.exe" "$build/stage/Zelvrand/zelvrand.exe" || fail "the installed game is not the zip's"
[ -f "$shortcut" ] || fail "no Start-menu shortcut"
[ "$(best_level)" = " 0 \r \n" ] || fail "the data folder's Lank.dat holds '$(best_level)'"
[ "$(entry DisplayName)" = Zelvrand ] || fail "no entry in the installed apps"
[ "$(entry QuietUninstallString)" = "\"C:\\users\\$(id -un)\\AppData\\Local\\Programs\\Zelvrand\\Uninstall.exe\" /S" ] ||
  fail "the uninstall entry names: $(entry QuietUninstallString)"
echo "ok: a silent install without administrator rights: the game, its shortcut, its uninstall entry, Lank.dat \"0\" CR LF in the data folder"

echo "-- the game as its shortcut starts it"
# Wine's start opens the shortcut as Explorer would: its program, in its working folder. It
# returns once the program has started; the game is then known by its window's process.
"$WINE" start /unix "$shortcut" </dev/null >"$E2E_TMP/start.log" 2>&1 || fail "the shortcut did not start: $(cat "$E2E_TMP/start.log")"
# Every window on this display is the game's: the first one shown is the main window, with no
# open-error box before it.
shown() { xdotool search --all --onlyvisible --name '^Zelvrand$' 2>/dev/null || true; }
main=
end=$((SECONDS + 60))
while [ -z "$main" ]; do
  for id in $(shown); do
    [ "$(size_of "$id")" = 480x584 ] || fail "a box opened before the main window"
    main=$id
  done
  [ -n "$main" ] || [ $SECONDS -lt $end ] || fail "the installed game showed no window"
  sleep 0.1
done
GAME_PID=$(xdotool getwindowpid "$main")
E2E_PIDS+=("$GAME_PID")
focus "$main"
wait_pixel "$main" 200 300 "255,255,255" 20
start_wine_game "$main"
# The player stands still until an aimed ring hits it; then the result boxes ("Result:",
# "HighScore:" and, the best level having been 0, "New Record!"), each closed with a fresh
# Return, and the title again.
for n in 1 2 3; do
  box=
  end=$((SECONDS + 90))
  while [ -z "$box" ]; do
    for id in $(shown); do [ "$id" != "$main" ] && box=$id; done
    [ -n "$box" ] || [ $SECONDS -lt $end ] || fail "no result box number $n"
    sleep 0.1
  done
  focus "$box"
  press Return
  while shown | grep -qx "$box"; do sleep 0.1; done
done
wait_pixel "$main" 200 300 "255,255,255" 20
python3 "$root/tests/e2e/wm_delete.py" "$main"
end=$((SECONDS + 20))
while kill -0 "$GAME_PID" 2>/dev/null && [ $SECONDS -lt $end ]; do sleep 0.1; done
kill -0 "$GAME_PID" 2>/dev/null && fail "the game did not end"
saved=$(best_level)
[[ "$saved" =~ ^\ [1-9]( [0-9])*\ \\r\ \\n$ ]] || fail "after a game the data folder's Lank.dat holds '$saved'"
[ ! -e "$programs/Lank.dat" ] || fail "the game kept its best level in the programs folder"
echo "ok: started as its shortcut starts it: the title, a game, its three boxes; the best level ($(tr -d ' \\rn' <<<"$saved")) saved in the data folder"

echo "-- an update"
"$WINE" "$setup" /S </dev/null >"$E2E_TMP/setup.log" 2>&1 || fail "installing again failed: $(cat "$E2E_TMP/setup.log")"
[ "$(best_level)" = "$saved" ] || fail "installing again replaced the best level with '$(best_level)'"
echo "ok: installing again keeps the best level"

echo "-- the silent uninstall"
"$WINE" "$programs/Uninstall.exe" /S </dev/null >"$E2E_TMP/uninstall.log" 2>&1 ||
  fail "the silent uninstall failed: $(cat "$E2E_TMP/uninstall.log")"
# The uninstaller runs on from a copy of itself, so that it can remove its own file.
end=$((SECONDS + 30))
while [ -e "$programs" ] && [ $SECONDS -lt $end ]; do sleep 0.2; done
[ ! -e "$programs" ] || fail "the programs folder is left: $(ls "$programs")"
[ ! -e "$shortcut" ] || fail "the Start-menu shortcut is left"
"$WINE" reg query "$key" >/dev/null 2>&1 && fail "the uninstall entry is left"
[ "$(best_level)" = "$saved" ] || fail "uninstalling changed the best level"
after=$E2E_TMP/after.txt
listing >"$after"
# Besides the data folder: the user's programs folder, a folder of Windows' own that a fresh
# prefix lacks until something is installed there; and the copy of the uninstaller that it
# ran from, in the user's temporary folder, which it cannot remove while it runs.
left=$(LC_ALL=C comm -13 "$before" "$after" | grep -v -e '^\./users/[^/]*/AppData/Roaming/Zelvrand$' \
  -e '^\./users/[^/]*/AppData/Roaming/Zelvrand/Lank\.dat$' -e '^\./users/[^/]*/AppData/Local/Programs$' \
  -e '^\./users/[^/]*/Temp/~nsu[0-9A-Za-z]*\.tmp\(/Un\.exe\)\?$' || true)
[ -z "$left" ] || fail "the uninstall left behind: $left"
echo "ok: the silent uninstall removed the game, its shortcut and entry; only the data folder with Lank.dat is left"
echo "installer under Wine: passed"
