#!/usr/bin/env bash
# Builds the libraries the browser build links statically, for WebAssembly with emscripten,
# from Debian's source packages: SDL2, FreeType (no zlib, PNG, HarfBuzz, bzip2 or Brotli:
# the game only reads plain TrueType faces), SDL2_ttf on that FreeType, and Google Benchmark
# for the benchmarks run under node.
#
#   bash scripts/lib/web-deps.sh [BUILD_DIR]       (BUILD_DIR defaults to build-web)
#
# Installs into BUILD_DIR/deps: lib/libSDL2.a, lib/libSDL2main.a, lib/libfreetype.a,
# lib/libSDL2_ttf.a, lib/libbenchmark.a, include/SDL2/, include/freetype2/, include/benchmark/,
# lib/cmake/ and lib/pkgconfig/.
# Sources are kept in BUILD_DIR/deps-src, build trees in BUILD_DIR/deps-build. Each library
# is rebuilt only when its Debian source version, the compiler's version, these scripts or a
# library it builds on change (stamps in BUILD_DIR/deps/stamps), so a second run does
# nothing.
#
# A later build finds them with
#   emcmake cmake -DCMAKE_PREFIX_PATH=DEPS -DCMAKE_FIND_ROOT_PATH=DEPS ...
#     then find_package(SDL2) gives SDL2::SDL2-static and SDL2::SDL2main,
#     find_package(SDL2_ttf) gives SDL2_ttf::SDL2_ttf-static (FreeType comes along),
#     find_package(benchmark) gives benchmark::benchmark
# or with pkg-config: PKG_CONFIG_LIBDIR=DEPS/lib/pkgconfig, modules sdl2, SDL2_ttf and
# freetype2 (sdl2 and SDL2_ttf list what a static link needs).
# Emscripten's JavaScript optimiser runs on the node first on PATH and needs Debian's node
# modules: NODE_PATH=/usr/share/nodejs (set here; a consumer sets it too).
# emcc puts its own sysroot's SDL 1.2 headers (include/SDL, with an SDL_ttf.h) on every
# include path; the SDL2 headers come first only through -I DEPS/include/SDL2, which the
# CMake targets and the pkg-config files give.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$here/../.." && pwd)
source "$here/deps-build.sh"

DEPS_BUILD=${1:-$root/build-web}
mkdir -p "$DEPS_BUILD"
DEPS_BUILD=$(cd "$DEPS_BUILD" && pwd)
DEPS_NAME=web-deps
DEPS_CMAKE=(emcmake cmake)

ensure_packages emscripten cmake make dpkg-dev nodejs node-acorn ca-certificates
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}
DEPS_KEY="$(emcc --version | head -n1) | $(sha256sum <"$here/web-deps.sh" | cut -c1-16)"

deps_build sdl2 libsdl2 -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF
deps_build freetype freetype -DFT_DISABLE_ZLIB=ON -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_PNG=ON \
  -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BROTLI=ON
deps_build sdl2_ttf libsdl2-ttf -DSDL2TTF_VENDORED=OFF -DSDL2TTF_HARFBUZZ=OFF -DSDL2TTF_SAMPLES=OFF
# Only the library: no tests, no libpfm, warnings not fatal (another compiler than its own CI's).
# Debian's package reads no git tags, so the version comes from its project() (GIT_VERSION 0.0.0
# says there is none).
deps_build benchmark benchmark -DBENCHMARK_ENABLE_TESTING=OFF -DBENCHMARK_ENABLE_GTEST_TESTS=OFF \
  -DBENCHMARK_ENABLE_WERROR=OFF -DBENCHMARK_ENABLE_LIBPFM=OFF -DBENCHMARK_ENABLE_INSTALL=ON \
  -DGIT_VERSION=0.0.0
