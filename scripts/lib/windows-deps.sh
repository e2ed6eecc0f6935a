#!/usr/bin/env bash
# Cross-builds the libraries the Windows build links statically, with Debian's MinGW-w64
# compilers (POSIX thread model) and cmake/mingw-w64.cmake, from Debian's source packages:
# SDL2, FreeType (no zlib, PNG, HarfBuzz, bzip2 or Brotli: the game only reads plain
# TrueType faces), SDL2_ttf on that FreeType, and GoogleTest with GoogleMock for the unit
# tests run under Wine.
#
#   bash scripts/lib/windows-deps.sh [BUILD_DIR]   (BUILD_DIR defaults to build-windows)
#
# Installs into BUILD_DIR/deps: lib/libSDL2.a, lib/libSDL2main.a, lib/libfreetype.a,
# lib/libSDL2_ttf.a, lib/libgtest.a, lib/libgtest_main.a, lib/libgmock.a, lib/libgmock_main.a,
# include/, lib/cmake/ and lib/pkgconfig/. Sources are kept in BUILD_DIR/deps-src, build
# trees in BUILD_DIR/deps-build. Each library is rebuilt only when its Debian source version,
# the compilers' version, these scripts or a library it builds on change (stamps in
# BUILD_DIR/deps/stamps), so a second run does nothing.
#
# A later build finds them with
#   cmake -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake -DCMAKE_PREFIX_PATH=DEPS
#         -DCMAKE_FIND_ROOT_PATH=DEPS ...
#     find_package(SDL2) gives SDL2::SDL2-static and SDL2::SDL2main, find_package(SDL2_ttf)
#     gives SDL2_ttf::SDL2_ttf-static, find_package(GTest) gives GTest::gtest, GTest::gmock...
# or with pkg-config: PKG_CONFIG_LIBDIR=DEPS/lib/pkgconfig, modules sdl2, SDL2_ttf,
# freetype2, gtest, gmock; link a program with
#   -static -mwindows -lmingw32 -lSDL2main $(pkg-config --static --libs SDL2_ttf)
# (sdl2's Libs.private list the Windows system libraries, in the order they go last).
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$here/../.." && pwd)
source "$here/deps-build.sh"

DEPS_BUILD=${1:-$root/build-windows}
mkdir -p "$DEPS_BUILD"
DEPS_BUILD=$(cd "$DEPS_BUILD" && pwd)
DEPS_NAME=windows-deps
DEPS_CMAKE=(cmake -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64.cmake")

ensure_packages g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 \
  cmake make dpkg-dev ca-certificates
DEPS_KEY="$(x86_64-w64-mingw32-g++-posix --version | head -n1) | $(sha256sum <"$here/windows-deps.sh" | cut -c1-16) | $(sha256sum <"$root/cmake/mingw-w64.cmake" | cut -c1-16)"

deps_build sdl2 libsdl2 -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF
deps_build freetype freetype -DFT_DISABLE_ZLIB=ON -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_PNG=ON \
  -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BROTLI=ON
deps_build sdl2_ttf libsdl2-ttf -DSDL2TTF_VENDORED=OFF -DSDL2TTF_HARFBUZZ=OFF -DSDL2TTF_SAMPLES=OFF
deps_build googletest googletest -DBUILD_GMOCK=ON -DINSTALL_GTEST=ON
