#!/usr/bin/env bash
# Builds the game for the browser and serves it: installs with apt-get what is missing
# (emscripten, node, the tools the libraries and fonts need), builds the libraries (cached in
# build-web/deps), the bundled faces and the page into build-web/site/, then serves that
# folder at http://127.0.0.1:8080/ until interrupted.
#
#   bash scripts/web.sh                 build, then serve (PORT=... to serve on another port)
#   bash scripts/web.sh --build-only    build and stop
#   ZELVRAND_WERROR=ON|OFF              warnings as errors (the build folder keeps the last choice)
#
# Also built: build-web/zelvrand-sim.js (node build-web/zelvrand-sim.js ARGS, from any
# working folder) and build-web/bench_tick.js (node build-web/bench_tick.js).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
source "$here/scripts/lib/packages.sh"

serve=1
case "${1:-}" in
  "") ;;
  --build-only) serve=0 ;;
  *)
    echo "usage: $0 [--build-only]" >&2
    exit 2
    ;;
esac

build="$here/build-web"
mkdir -p "$build"
# brotli: the site's precompressed .br files (tools/web-site.py); python3 finishes the site.
ensure_packages emscripten cmake make nodejs node-acorn brotli python3
bash "$here/scripts/lib/web-deps.sh" "$build"
# Emscripten's JavaScript optimiser runs on the node first on PATH and needs Debian's modules.
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}

# The faces are cut again only when the tool or the characters it keeps change.
fonts="$build/fonts-subset"
stamp="$fonts/.inputs"
inputs=$(cat "$here/tools/subset-fonts.sh" "$here/tools/font-chars.py" "$here/tools/font-chars.txt" |
  sha256sum | cut -c1-16)
if [ ! -f "$stamp" ] || [ "$(cat "$stamp")" != "$inputs" ]; then
  rm -rf "$fonts"
  bash "$here/tools/subset-fonts.sh" "$fonts"
  echo "$inputs" >"$stamp"
fi

emcmake cmake -S "$here" -B "$build/cmake" -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_PREFIX_PATH="$build/deps" -DCMAKE_FIND_ROOT_PATH="$build/deps" \
  -DZELVRAND_WEB_FONTS="$fonts" -DZELVRAND_WEB_OUTPUT="$build" \
  ${ZELVRAND_WERROR:+-DZELVRAND_WERROR="$ZELVRAND_WERROR"} >"$build/cmake.log" 2>&1 ||
  { tail -n 30 "$build/cmake.log" >&2; exit 1; }
cmake --build "$build/cmake" -j"$(deps_jobs)"

site="$build/site"
echo "web: the page is in $site ($(du -sb "$site" | cut -f1) bytes in $(find "$site" -type f | wc -l) files)"
[ "$serve" -eq 1 ] || exit 0

# The server prints the address once it listens; Ctrl-C ends it.
exec node "$here/tests/web/serve.mjs" "$site" "${PORT:-8080}"
