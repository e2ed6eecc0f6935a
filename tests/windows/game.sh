#!/usr/bin/env bash
# The Windows game from its zip, under Wine on the display and in the prefix that
# tests/windows/run.sh set up (DISPLAY, WINE, WINEPREFIX), driven by real X key events:
#   - unpacked into an empty folder (with a name that is not ASCII) it starts; the open-error box comes first and shows what
#     the Linux build's box shows; Return; the title shows the Linux build's frame; Space
#     starts a game with the enemy and the player drawn as on Linux; a close request ends it
#     and leaves Lank.dat holding "0" CR LF in that folder;
#   - the end of the Windows session saves the best level and ends the program;
#   - the time from starting the program to its window, and to its first frame;
#   - a Lank.dat that is a pipe, a link to a device or a folder is refused without waiting;
#   - the zip holds what it should; the program's icon, in every size, and its version are its
#     resources.
#
#   bash tests/windows/game.sh BUILD NATIVE_BUILD
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=$(cd "$1" && pwd)
native=$(cd "$2" && pwd)
source "$root/tests/e2e/lib.sh"
# The reference boxes are drawn by the Linux build's box helper.
msgbox=$native/zelvrand-msgbox
: "${DISPLAY:?}" "${WINE:?}" "${WINEPREFIX:?}"
zip=$build/Zelvrand-win64.zip

ms() { date +%s%3N; }

echo "-- the zip"
/usr/bin/python3 - "$zip" "$E2E_TMP" <<'PY' || fail "the zip's contents"
import sys, zipfile
names = sorted(zipfile.ZipFile(sys.argv[1]).namelist())
want = sorted("Zelvrand/" + n for n in ["zelvrand.exe", "ZelvrandSans.ttf", "ZelvrandGothic.ttf",
              "FONTS-LICENSE.txt", "README.txt", "LICENSE.txt"])
print("  " + " ".join(names))
sys.exit(0 if names == want else 1)
PY
# The icon that Windows shows for the program is the game's own, in every size Windows asks
# for, each made from the program icon by whole factors: 32 the picture itself, 256 every
# pixel of it repeated 8 times, 24 its lettering without the clear margin, 48 that doubled,
# 16 the picture halved.
/usr/bin/python3 -c 'import sys, zipfile; zipfile.ZipFile(sys.argv[1]).extract("Zelvrand/zelvrand.exe", sys.argv[2])' "$zip" "$E2E_TMP"
exe=$E2E_TMP/Zelvrand/zelvrand.exe
[ "$(wrestool -l --type=14 "$exe" | wc -l)" -eq 1 ] || fail "zelvrand.exe has no icon group, or more than one"
icons=$E2E_TMP/icons
mkdir -p "$icons"
wrestool -x --type=14 --output="$icons/group.ico" "$exe" || fail "zelvrand.exe has no icon resource"
sizes=$(icotool -l "$icons/group.ico" | sed -n 's/.*--width=\([0-9]*\) --height=\([0-9]*\) --bit-depth=32.*/\1x\2/p' | sort -n | tr '\n' ' ')
[ "$sizes" = "16x16 24x24 32x32 48x48 256x256 " ] || fail "the icon's sizes are $sizes"
icotool -x -o "$icons" "$icons/group.ico"
mkdir -p "$icons/program"
icotool -x -o "$icons/program" "$root/assets/Zelvrand.ico"
picture() { ls "$icons"/group_*_"$1"x"$1"x32.png; }
same_pixels() { [ "$(compare -metric AE "$1" "$2" null: 2>&1)" = 0 ]; }
same_pixels "$(picture 32)" "$icons"/program/*.png || fail "the 32-pixel icon is not the program icon"
convert "$(picture 32)" -scale 800% "$icons/x8.png"
same_pixels "$(picture 256)" "$icons/x8.png" || fail "the 256-pixel icon is not the program icon with every pixel repeated 8 times"
convert "$(picture 24)" -scale 200% "$icons/x2.png"
same_pixels "$(picture 48)" "$icons/x2.png" || fail "the 48-pixel icon is not the 24-pixel one doubled"
opaque() { convert "$1" -alpha extract -threshold 0 -format '%[fx:int(mean*w*h+0.5)]' info:; }
[ "$(opaque "$(picture 24)")" = "$(opaque "$(picture 32)")" ] || fail "the 24-pixel icon lost some of the lettering"
[ "$(opaque "$(picture 16)")" -gt 0 ] || fail "the 16-pixel icon is clear"
# The version Explorer shows, and the name the program was built as.
wrestool -x --raw --type=16 --output="$icons/version.bin" "$exe" || fail "zelvrand.exe has no version resource"
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/game/CMakeCache.txt")
/usr/bin/python3 - "$icons/version.bin" "$version.0.0" <<'PY' || fail "the version resource lacks a value"
import sys
data = open(sys.argv[1], "rb").read()
for key, value in [("ProductName", "Zelvrand"), ("OriginalFilename", "zelvrand.exe"),
                   ("FileVersion", sys.argv[2]), ("LegalCopyright", "the Zelvrand developers")]:
    if key.encode("utf-16-le") not in data or value.encode("utf-16-le") not in data:
        sys.exit(key + " is missing")
PY
echo "ok: the zip holds the game, its faces and texts; the icon in five sizes and the version are its resources"

# The main window of Wine's process $1 (the playfield's size), or nothing.
wine_main() { main_of "$1"; }

# Unpacks the zip into a fresh empty folder $1 and starts the game there, as a double click
# on zelvrand.exe starts it in its own folder.
start_from_zip() {
  local folder=$1
  rm -rf "$folder"
  mkdir -p "$folder"
  /usr/bin/python3 -c 'import sys, zipfile; zipfile.ZipFile(sys.argv[1]).extractall(sys.argv[2])' "$zip" "$folder"
  START_MS=$(ms)
  (cd "$folder/Zelvrand" && exec "$WINE" zelvrand.exe) >"$E2E_TMP/game.log" 2>&1 &
  GAME_PID=$!
  E2E_PIDS+=("$GAME_PID")
}

# Waits up to $2 s for process $1 to end; its exit status is left in ENDED_WITH.
wait_end() {
  local end=$((SECONDS + $2))
  while kill -0 "$1" 2>/dev/null && [ $SECONDS -lt $end ]; do sleep 0.1; done
  kill -0 "$1" 2>/dev/null && fail "the game did not end: $(cat "$E2E_TMP/game.log")"
  ENDED_WITH=0
  wait "$1" || ENDED_WITH=$?
}

# The frames the Linux build's simulator draws: the title, and a frame of a game whose
# enemy no bullet covers.
echo "-- the Linux frames"
(cd "$E2E_TMP" && printf '1 space\n' >start.txt &&
  "$native/zelvrand-sim" --ticks 1 --frame 1:title.bmp >/dev/null &&
  "$native/zelvrand-sim" --ticks 20 --input start.txt --frame 20:game.bmp >/dev/null) ||
  fail "the Linux simulator could not draw the frames"

echo "-- first start from the zip"
# A folder whose name is not ASCII: the game finds its faces beside it and Lank.dat in it.
play="$E2E_TMP/ゲーム ü"
start_from_zip "$play"
box=$(wait_box "$GAME_PID" none 60)
box_ms=$(ms)
[ -z "$(wine_main "$GAME_PID")" ] || fail "the main window is shown before the box"
same_box "$box" --error "ファイル Lank.dat は開けません" ||
  fail "the box does not show what the Linux build's open-error box shows"
echo "ok: the open-error box comes first, $((box_ms - START_MS)) ms after the start, as on Linux"
dismiss "$box"
MAIN_WINDOW=$(wait_main)
focus "$MAIN_WINDOW"
wait_pixel "$MAIN_WINDOW" 200 300 "255,255,255" 20
settled_shot "$MAIN_WINDOW" "$E2E_TMP/title.png"
diff=$(compare -metric AE "$E2E_TMP/title.png" "$E2E_TMP/title.bmp" null: 2>&1 || true)
[ "$diff" = 0 ] || fail "the title differs from the Linux frame in $diff pixels"
echo "ok: the title (white cell behind \"Zelvrand\") is the Linux frame"

start_wine_game "$MAIN_WINDOW"
# The player stays at its start until a key moves it and no bullet reaches it for a good
# while: its surroundings equal the Linux frame's. The enemy stays where it is.
player=40x40+210+480
enemy=40x40+210+50
end=$((SECONDS + 20))
while :; do
  screenshot "$MAIN_WINDOW" "$E2E_TMP/game.png"
  if [ "$(compare -metric AE -extract "$player" "$E2E_TMP/game.png" "$E2E_TMP/game.bmp" null: 2>&1 || true)" = 0 ]; then
    break
  fi
  [ $SECONDS -lt $end ] || fail "no player drawn as on Linux after Space"
  sleep 0.1
done
# The enemy's own pixels (red) of the Linux frame, into image $2; and how many are set.
enemy_mask() {
  convert "$1" -crop "$enemy" +repage -fill black +opaque "rgb(255,0,0)" -fill white \
    -opaque "rgb(255,0,0)" "$2"
}
count_set() { convert "$@" -format '%[fx:int(mean*w*h)]' info:; }
enemy_mask "$E2E_TMP/game.bmp" "$E2E_TMP/enemy-linux.png"
want=$(count_set "$E2E_TMP/enemy-linux.png")
[ "$want" -gt 200 ] || fail "the Linux frame shows too little of the enemy ($want pixels)"
# Between its rings no bullet covers it: some frame soon shows it whole (and soon: before long
# an aimed ring reaches the player and the game ends).
best=0
end=$((SECONDS + 3))
while [ "$best" -lt "$want" ] && [ $SECONDS -lt $end ]; do
  screenshot "$MAIN_WINDOW" "$E2E_TMP/game.png"
  enemy_mask "$E2E_TMP/game.png" "$E2E_TMP/enemy-wine.png"
  got=$(count_set "$E2E_TMP/enemy-linux.png" "$E2E_TMP/enemy-wine.png" -compose multiply -composite)
  [ "$got" -gt "$best" ] && best=$got
done
[ "$best" -eq "$want" ] || fail "the enemy is not drawn as on Linux (at best $best of its $want pixels)"
echo "ok: Space starts a game: the player and the enemy drawn as on Linux"

python3 "$root/tests/e2e/wm_delete.py" "$MAIN_WINDOW"
wait_end "$GAME_PID" 20
[ "$ENDED_WITH" -eq 0 ] || fail "the game ended with status $ENDED_WITH: $(cat "$E2E_TMP/game.log")"
saved=$(od -An -c "$play/Zelvrand/Lank.dat" | tr -s ' ')
[ "$saved" = " 0 \r \n" ] || fail "Lank.dat holds '$saved'"
echo "ok: a close request ends the game and leaves Lank.dat holding \"0\" CR LF"

echo "-- the end of the session, and the start-up time"
play=$E2E_TMP/session
start_from_zip "$play"
# "05" reads as best level 5 and is saved as "5": only a save changes it.
printf '05\r\n' >"$play/Zelvrand/Lank.dat"
while [ -z "$(wine_main "$GAME_PID")" ]; do
  kill -0 "$GAME_PID" 2>/dev/null || fail "the game ended early: $(cat "$E2E_TMP/game.log")"
  sleep 0.02
done
shown_ms=$(ms)
MAIN_WINDOW=$(wine_main "$GAME_PID")
focus "$MAIN_WINDOW"
wait_pixel "$MAIN_WINDOW" 200 300 "255,255,255" 20
drawn_ms=$(ms)
echo "start-up under Wine: $((shown_ms - START_MS)) ms to the window shown, $((drawn_ms - START_MS)) ms to the title drawn (focus given at once)"
"$WINE" wineboot --end-session </dev/null >"$E2E_TMP/wineboot-end.log" 2>&1 || true
wait_end "$GAME_PID" 20
saved=$(od -An -c "$play/Zelvrand/Lank.dat" | tr -s ' ')
[ "$saved" = " 5 \r \n" ] || fail "the end of the session left Lank.dat holding '$saved'"
echo "ok: the end of the Windows session saves the best level and ends the game (status $ENDED_WITH)"

echo "-- Lank.dat that is no regular file"
kinds=$E2E_TMP/kinds
mkdir -p "$kinds"
for kind in pipe device folder; do
  rm -rf "$kinds/$kind"
  mkdir -p "$kinds/$kind"
  case $kind in
    pipe) mkfifo "$kinds/$kind/Lank.dat" ;;
    device) ln -s /dev/zero "$kinds/$kind/Lank.dat" ;;
    folder) mkdir "$kinds/$kind/Lank.dat" ;;
  esac
  # The whole trace into a file: the simulator fails a run whose trace is cut short.
  (cd "$kinds/$kind" && timeout -s KILL 30 "$WINE" "$build/game/zelvrand-sim.exe" --ticks 1 \
    </dev/null >"$E2E_TMP/kind-trace.jsonl") ||
    fail "the simulator did not read past a Lank.dat that is a $kind"
  first=$(head -n 1 "$E2E_TMP/kind-trace.jsonl")
  [ "$first" = '{"tick":0,"message":"ファイル Lank.dat は開けません."}' ] ||
    fail "a Lank.dat that is a $kind gave: $first"
done
echo "ok: a Lank.dat that is a pipe, a link to /dev/zero or a folder is refused at once"
echo "game under Wine: passed"
