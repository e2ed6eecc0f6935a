#!/usr/bin/env bash
# Sourced by web-deps.sh and windows-deps.sh: builds one library from its Debian source
# package with CMake into a prefix, once.
#
# The caller sets
#   DEPS_NAME      what to call the build in messages (web-deps, windows-deps)
#   DEPS_BUILD     the build folder: sources in DEPS_BUILD/deps-src, build trees and logs in
#                  DEPS_BUILD/deps-build, the prefix DEPS_BUILD/deps
#   DEPS_CMAKE     array: the command that configures (cmake with its toolchain, or emcmake cmake)
#   DEPS_KEY       what else a build depends on (compiler versions, the caller's script hash)
# and calls deps_build NAME SOURCE_PACKAGE CMAKE_ARGS... for each library in order. A library
# is built again when its stamp (DEPS_BUILD/deps/stamps/NAME) differs: another Debian
# version, DEPS_KEY, these arguments, or any library before it rebuilt.

deps_lib_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$deps_lib_dir/packages.sh"
source "$deps_lib_dir/debian-source.sh"
deps_previous=""

deps_build() {
  local name=$1 package=$2
  shift 2
  local prefix=$DEPS_BUILD/deps
  local src version key stamp=$prefix/stamps/$name
  mkdir -p "$prefix/stamps" "$DEPS_BUILD/deps-build"
  src=$(debian_source "$DEPS_BUILD/deps-src" "$package")
  version=$(debian_source_version "$src")
  key="$name $package $version | $DEPS_KEY | $(sha256sum <"${BASH_SOURCE[0]}" | cut -c1-16) | $* | $deps_previous"
  deps_previous=$(printf '%s' "$key" | sha256sum | cut -c1-16)
  if [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$key" ]; then
    echo "$DEPS_NAME: $name ($version) is up to date"
    return 0
  fi
  echo "$DEPS_NAME: building $name from $package $version"
  local start=$SECONDS dir=$DEPS_BUILD/deps-build/$name log=$DEPS_BUILD/deps-build/$name
  rm -rf "$dir" "$stamp"
  "${DEPS_CMAKE[@]}" -S "$src" -B "$dir" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_INSTALL_LIBDIR=lib \
    -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_FIND_ROOT_PATH="$prefix" \
    -DBUILD_SHARED_LIBS=OFF "$@" >"$log.configure.log" 2>&1 || {
    tail -n 40 "$log.configure.log" >&2
    return 1
  }
  cmake --build "$dir" -j"$(deps_jobs)" >"$log.build.log" 2>&1 || {
    tail -n 40 "$log.build.log" >&2
    return 1
  }
  cmake --install "$dir" >"$log.install.log" 2>&1 || {
    tail -n 40 "$log.install.log" >&2
    return 1
  }
  deps_fix_pkgconfig "$prefix"
  printf '%s\n' "$key" >"$stamp"
  echo "$DEPS_NAME: $name built in $((SECONDS - start)) s"
}

# The pkg-config files name their folder relative to where they are, so the prefix can be
# moved; SDL2_ttf installs none when static, so one is written here.
deps_fix_pkgconfig() {
  local prefix=$1 pc=$1/lib/pkgconfig
  [ -d "$pc" ] || return 0
  sed -i 's|^prefix=.*|prefix=${pcfiledir}/../..|' "$pc"/*.pc
  if [ -f "$prefix/include/SDL2/SDL_ttf.h" ] && [ ! -f "$pc/SDL2_ttf.pc" ]; then
    local v
    v=$(sed -n 's/^#define SDL_TTF_\(MAJOR\|MINOR\|PATCHLEVEL\)_VERSION *\([0-9]*\).*/\2/p' \
      "$prefix/include/SDL2/SDL_ttf.h" | paste -sd.)
    cat >"$pc/SDL2_ttf.pc" <<PC
prefix=\${pcfiledir}/../..
libdir=\${prefix}/lib
includedir=\${prefix}/include

Name: SDL2_ttf
Description: TrueType font library for SDL2, static, on FreeType
Version: $v
Requires: sdl2 freetype2
Libs: -L\${libdir} -lSDL2_ttf
Cflags: -I\${includedir}/SDL2
PC
  fi
}
