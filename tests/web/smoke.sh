#!/usr/bin/env bash
# Smoke test of the browser toolchain, apart from the game: builds (or finds cached) SDL2,
# SDL2_ttf and FreeType for WebAssembly, the bundled font subsets, and two small programs
# against them, then checks that
#   - the drawing program, in a page served on 127.0.0.1 and opened in headless Chromium,
#     shows on its canvas exactly the pixels the same program built for this machine draws
#     (known colour, title face, Japanese line), and that Return reaches its Asyncify wait loop;
#   - the same program also links through the pkg-config files;
#   - a program built for node with the machine's folders (NODERAWFS) reads and writes files
#     in its working folder and prints byte for byte what its native build prints.
#
#   bash tests/web/smoke.sh [BUILD_DIR]        (BUILD_DIR defaults to build-web)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
source "$root/scripts/lib/packages.sh"
build=${1:-$root/build-web}
mkdir -p "$build"
build=$(cd "$build" && pwd)
deps=$build/deps
out=$build/smoke
jobs=$(deps_jobs)

ensure_packages chromium nodejs g++ pkg-config libsdl2-dev libsdl2-ttf-dev
command -v npm >/dev/null || ensure_packages npm
bash "$root/scripts/lib/web-deps.sh" "$build"
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}

rm -rf "$out"
mkdir -p "$out"
bash "$root/tools/subset-fonts.sh" "$out/fonts"

echo "== building the smoke programs for the browser and for node (CMake packages)"
emcmake cmake -S "$here" -B "$out/cmake" -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_PREFIX_PATH="$deps" -DCMAKE_FIND_ROOT_PATH="$deps" -DSMOKE_FONTS="$out/fonts" \
  >"$out/cmake.log" 2>&1 || { tail -n 30 "$out/cmake.log"; exit 1; }
cmake --build "$out/cmake" -j"$jobs" >>"$out/cmake.log" 2>&1 || { tail -n 30 "$out/cmake.log"; exit 1; }
mkdir -p "$out/site"
cp "$here/index.html" "$out/cmake/draw_smoke.js" "$out/cmake/draw_smoke.wasm" \
  "$out/cmake/draw_smoke.data" "$out/site/"

echo "== linking the drawing program again through pkg-config"
mkdir -p "$out/pc"
# shellcheck disable=SC2046
PKG_CONFIG_LIBDIR=$deps/lib/pkgconfig em++ -std=c++20 -O2 -Wall -Wextra -Werror \
  $(PKG_CONFIG_LIBDIR=$deps/lib/pkgconfig pkg-config --cflags sdl2 SDL2_ttf) \
  "$root/tests/toolchain/draw_smoke.cpp" \
  $(PKG_CONFIG_LIBDIR=$deps/lib/pkgconfig pkg-config --static --libs sdl2 SDL2_ttf) \
  -sASYNCIFY -sALLOW_MEMORY_GROWTH=1 -sENVIRONMENT=web --preload-file "$out/fonts@/fonts" \
  -o "$out/pc/draw_smoke.js"
test -s "$out/pc/draw_smoke.wasm"

echo "== the same drawing built for this machine, on SDL's dummy video driver"
mkdir -p "$out/native"
# shellcheck disable=SC2046
g++ -std=c++20 -O2 -Wall -Wextra -Werror "$root/tests/toolchain/draw_smoke.cpp" \
  $(pkg-config --cflags --libs sdl2 SDL2_ttf) -o "$out/native/draw_smoke"
SDL_VIDEODRIVER=dummy "$out/native/draw_smoke" --fonts "$out/fonts" --ppm "$out/native.ppm" --no-wait

echo "== headless Chromium"
(
  cd "$here"
  if [ ! -d node_modules/puppeteer-core ] || [ package-lock.json -nt node_modules/.package-lock.json ]; then
    npm ci --no-audit --no-fund
  fi
)
node "$here/smoke.mjs" "$out/site" "$out/native.ppm"

echo "== node with the machine's folders"
g++ -std=c++20 -O2 -Wall -Wextra -Werror "$root/tests/toolchain/node_smoke.cpp" -o "$out/native/node_smoke"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/native" "$work/node"
for d in native node; do printf '12\r\nabc\r\nno end' >"$work/$d/Lank.dat"; done
status_native=0
(cd "$work/native" && "$out/native/node_smoke" Lank.dat out.bin >stdout) || status_native=$?
status_node=0
(cd "$work/node" && node "$out/cmake/node_smoke.js" Lank.dat out.bin >stdout) || status_node=$?
fail=0
[ "$status_native" -eq 3 ] && [ "$status_node" -eq 3 ] ||
  { echo "FAIL: exit status native $status_native, node $status_node (3 expected)"; fail=1; }
cmp "$work/native/stdout" "$work/node/stdout" ||
  { echo "FAIL: node printed other bytes than the native program"; fail=1; }
cmp "$work/native/out.bin" "$work/node/out.bin" ||
  { echo "FAIL: node wrote another file than the native program"; fail=1; }
grep -q 'no newline$' "$work/node/stdout" ||
  { echo "FAIL: the last line without a newline is missing"; fail=1; }
[ "$fail" -eq 0 ] || exit 1
echo "ok: node program read Lank.dat in its working folder, wrote out.bin, printed $(wc -c <"$work/node/stdout") bytes as the native one, exit status 3"

echo "web smoke: passed (sizes: $(stat -c '%n %s' "$out/site/"* | sed "s|$out/site/||" | tr '\n' ' '))"
