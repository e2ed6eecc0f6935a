#!/usr/bin/env bash
# Smoke test of the Windows toolchain, apart from the game: cross-builds (or finds cached)
# SDL2, SDL2_ttf, FreeType and GoogleTest, the bundled font subsets, and two small programs
# against them, then under Wine on an Xvfb display of its own checks that
#   - the drawing program, linked statically (-static -mwindows), opens its window and shows
#     exactly the pixels the same program built for this machine draws (X screenshot), writes
#     the same picture file, and that a real Return key press reaches its wait loop;
#   - the GoogleTest program passes, and reports the test that fails on purpose as failed.
#
#   bash tests/windows/smoke.sh [BUILD_DIR]     (BUILD_DIR defaults to build-windows)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
source "$root/scripts/lib/packages.sh"
build=${1:-$root/build-windows}
mkdir -p "$build"
build=$(cd "$build" && pwd)
deps=$build/deps
out=$build/smoke
jobs=$(deps_jobs)
wine=/usr/lib/wine/wine64

ensure_packages wine64 xvfb xauth xdotool x11-utils imagemagick g++ pkg-config libsdl2-dev \
  libsdl2-ttf-dev
bash "$root/scripts/lib/windows-deps.sh" "$build"

rm -rf "$out"
mkdir -p "$out"
bash "$root/tools/subset-fonts.sh" "$out/fonts"

echo "== cross-building the smoke programs (CMake packages)"
cmake -S "$here" -B "$out/cmake" -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64.cmake" \
  -DCMAKE_PREFIX_PATH="$deps" -DCMAKE_FIND_ROOT_PATH="$deps" >"$out/cmake.log" 2>&1 ||
  { tail -n 30 "$out/cmake.log"; exit 1; }
cmake --build "$out/cmake" -j"$jobs" >>"$out/cmake.log" 2>&1 || { tail -n 30 "$out/cmake.log"; exit 1; }

echo "== linking the drawing program by hand: -lmingw32 libSDL2main.a libSDL2.a, system libraries"
pc() { PKG_CONFIG_LIBDIR=$deps/lib/pkgconfig pkg-config "$@"; }
# shellcheck disable=SC2046
x86_64-w64-mingw32-g++-posix -std=c++20 -O2 -Wall -Wextra -Werror $(pc --cflags SDL2_ttf) \
  "$root/tests/toolchain/draw_smoke.cpp" -static -mwindows -lmingw32 "$deps/lib/libSDL2main.a" \
  "$deps/lib/libSDL2_ttf.a" "$deps/lib/libfreetype.a" "$deps/lib/libSDL2.a" \
  $(pc --static --libs-only-l --libs-only-other sdl2 | tr ' ' '\n' | grep -v -e '^-lSDL2$' -e '^-lSDL2main$' -e '^-lmingw32$' -e '^-mwindows$' | tr '\n' ' ') \
  -o "$out/draw_smoke.exe"
headers=$(x86_64-w64-mingw32-objdump -p "$out/draw_smoke.exe")
imports=$(sed -n 's/^\s*DLL Name: //p' <<<"$headers" | sort -f | tr '\n' ' ')
echo "imports: $imports"
if echo "$imports" | grep -qiE 'SDL|freetype|stdc\+\+|gcc_s|winpthread'; then
  echo "FAIL: draw_smoke.exe needs a DLL that should be linked in"
  exit 1
fi
grep -q 'Subsystem.*(Windows GUI)' <<<"$headers" ||
  { echo "FAIL: draw_smoke.exe is not a GUI program"; exit 1; }

echo "== the same drawing built for this machine, on SDL's dummy video driver"
mkdir -p "$out/native"
# shellcheck disable=SC2046
g++ -std=c++20 -O2 -Wall -Wextra -Werror "$root/tests/toolchain/draw_smoke.cpp" \
  $(pkg-config --cflags --libs sdl2 SDL2_ttf) -o "$out/native/draw_smoke"
SDL_VIDEODRIVER=dummy "$out/native/draw_smoke" --fonts "$out/fonts" --ppm "$out/native.ppm" --no-wait

# Wine in a prefix of its own on an Xvfb display of its own; both ended by process id (and
# wineserver -k, which ends only this prefix's processes) when the test ends.
tmp=$(mktemp -d)
xvfb_pid=
cleanup() {
  WINEPREFIX=$tmp/prefix /usr/lib/wine/wineserver -k 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
  rm -rf "$tmp"
}
trap cleanup EXIT
mkfifo "$tmp/displayfd"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3>"$tmp/displayfd" >"$tmp/xvfb.log" 2>&1 &
xvfb_pid=$!
read -r -t 20 display <"$tmp/displayfd" || { echo "FAIL: Xvfb did not start"; exit 1; }
export DISPLAY=:$display WINEPREFIX=$tmp/prefix WINEDEBUG=-all
# File names reach Windows programs in the locale's encoding: UTF-8, as run.sh sets it.
export LC_ALL=C.UTF-8
# No downloads of Wine's .NET and HTML engines, and no dialogs asking for them.
export WINEDLLOVERRIDES="mscoree=;mshtml="
start=$SECONDS
"$wine" wineboot -i </dev/null >"$tmp/wineboot.log" 2>&1 || { cat "$tmp/wineboot.log"; exit 1; }
echo "wine prefix made in $((SECONDS - start)) s"

fail=0
check() {
  if eval "$2"; then echo "ok: $1"; else echo "FAIL: $1"; fail=1; fi
}

echo "== GoogleTest under Wine"
mkdir -p "$tmp/gtest"
(cd "$tmp/gtest" && "$wine" "$out/cmake/gtest_smoke.exe" --gtest_filter='GtestSmoke.*' \
  </dev/null >"$tmp/gtest.log" 2>&1) && status=0 || status=$?
cat "$tmp/gtest.log"
check "the GoogleTest program passes (exit $status)" '[ "$status" -eq 0 ] && grep -q "\[  PASSED  \] 3 tests" "$tmp/gtest.log"'
(cd "$tmp/gtest" && "$wine" "$out/cmake/gtest_smoke.exe" --gtest_filter='GtestSmokeMustFail.*' \
  </dev/null >"$tmp/gtest-fail.log" 2>&1) && status=0 || status=$?
check "the test that fails on purpose is reported (exit $status)" '[ "$status" -ne 0 ] && grep -q "\[  FAILED  \] GtestSmokeMustFail.FailsWhenAskedFor" "$tmp/gtest-fail.log"'

for exe in "$out/draw_smoke.exe" "$out/cmake/draw_smoke.exe"; do
  echo "== $(realpath --relative-to="$build" "$exe") under Wine"
  run=$tmp/run-$(basename "$(dirname "$exe")")
  mkdir -p "$run"
  cp "$exe" "$run/draw_smoke.exe"
  cp -r "$out/fonts" "$run/fonts"
  (cd "$run" && exec "$wine" draw_smoke.exe --ppm smoke.ppm) </dev/null >"$run/stdout" 2>&1 &
  pid=$!
  window=
  end=$((SECONDS + 60))
  while [ $SECONDS -lt $end ] && { [ -z "$window" ] || [ ! -s "$run/smoke.ppm" ]; }; do
    window=$(xdotool search --all --onlyvisible --name '^Zelvrand toolchain smoke$' 2>/dev/null | head -n1 || true)
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.2
  done
  check "the window is up and the picture written" '[ -n "$window" ] && [ -s "$run/smoke.ppm" ]'
  if [ -n "$window" ]; then
    # The window is painted once; two shots alike show it has settled.
    import -window "$window" "$run/shot.png"
    sleep 0.5
    import -window "$window" "$run/shot.png"
    check "window is $(xdotool getwindowgeometry "$window" | awk '/Geometry/ {print $2}')" \
      '[ "$(xdotool getwindowgeometry "$window" | awk "/Geometry/ {print \$2}")" = 320x140 ]'
    diff=$(compare -metric AE "$run/shot.png" "$out/native.ppm" null: 2>&1 || true)
    check "the screen shows the native program's pixels ($diff differ)" '[ "$diff" = 0 ]'
    check "the picture file equals the native one" 'cmp -s "$run/smoke.ppm" "$out/native.ppm"'
    colour=$(convert "$run/shot.png" -format '%[fx:int(255*p{319,139}.r)],%[fx:int(255*p{319,139}.g)],%[fx:int(255*p{319,139}.b)]' info:)
    check "fill colour $colour" '[ "$colour" = "32,96,192" ]'
    white=$(convert "$run/shot.png" -crop 320x50+0+90 -fill black +opaque white -fill white -opaque white -format '%[fx:int(mean*w*h)]' info:)
    check "the Japanese line has $white white pixels" '[ "$white" -gt 100 ]'
    xdotool windowfocus --sync "$window" 2>/dev/null || true
    xdotool key --clearmodifiers Return
  fi
  end=$((SECONDS + 20))
  while kill -0 "$pid" 2>/dev/null && [ $SECONDS -lt $end ]; do sleep 0.2; done
  if kill -0 "$pid" 2>/dev/null; then
    kill "$pid" 2>/dev/null || true
    check "the program ends after Return" false
  fi
  wait "$pid" && status=0 || status=$?
  cat "$run/stdout"
  check "Return reached the wait loop, exit status $status" '[ "$status" -eq 0 ] && grep -q "smoke: key Return" "$run/stdout"'
done

size=$(stat -c %s "$out/draw_smoke.exe")
echo "draw_smoke.exe: $size bytes, imports $imports"
[ "$fail" -eq 0 ] || { echo "windows smoke: failed"; exit 1; }
echo "windows smoke: passed"
