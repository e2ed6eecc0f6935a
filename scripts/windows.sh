#!/usr/bin/env bash
# The Windows build: installs what is missing (Debian's MinGW-w64 compilers, Python's font
# tools), builds SDL2, SDL2_ttf, FreeType and GoogleTest from Debian's sources once (cached in
# build-windows/deps), cross-builds the game, its simulator and its unit tests into
# build-windows/game and packs build-windows/Zelvrand-win64.zip:
#   Zelvrand/zelvrand.exe         the game, everything linked in (no DLL beside it)
#   Zelvrand/ZelvrandSans.ttf     the faces it draws with where Windows has none that fits
#   Zelvrand/ZelvrandGothic.ttf
#   Zelvrand/FONTS-LICENSE.txt    their licences
#   Zelvrand/README.txt, LICENSE.txt
# and the installer build-windows/Zelvrand-setup.exe (dist/windows/installer.nsi, with Debian's
# NSIS) of the same files. Two builds of one commit give the same bytes: the files' times are
# SOURCE_DATE_EPOCH (the commit's time unless set), the programs' link time stamps 0.
#
#   bash scripts/windows.sh            build and pack
#   bash scripts/windows.sh test [NATIVE_BUILD]
#                                      also run the Windows tests under Wine (tests/windows/run.sh;
#                                      NATIVE_BUILD, default build-test, holds the Linux build's
#                                      test_golden, zelvrand-sim and zelvrand-msgbox)
#   bash scripts/windows.sh package DIR
#                                      build only the game and pack the zip and the installer
#                                      into DIR, on build-windows/deps (to compare two builds)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/scripts/lib/packages.sh"
build=$root/build-windows
targets=()
case "${1:-}" in
  "") ;;
  package)
    [ -n "${2:-}" ] || { echo "usage: windows.sh package DIR" >&2; exit 2; }
    mkdir -p "$2"
    again=$(cd "$2" && pwd)
    [ "$again" != "$build" ] || { echo "windows.sh: package needs a folder of its own" >&2; exit 2; }
    # The libraries and their sources are the ones of build-windows, built there once.
    for kept in deps deps-src; do
      mkdir -p "$build/$kept"
      ln -sfn "$build/$kept" "$again/$kept"
    done
    build=$again
    targets=(--target zelvrand)
    ;;
  test)
    # The tests need the Linux build: said before minutes go into building for Windows.
    native=${2:-$root/build-test}
    for tool in test_golden zelvrand-sim zelvrand-msgbox; do
      if [ ! -x "$native/$tool" ]; then
        echo "windows.sh: $native/$tool is missing: build the Linux build first" \
          "(bash scripts/test.sh makes build-test/)" >&2
        exit 2
      fi
    done
    native=$(cd "$native" && pwd)
    ;;
  *)
    echo "usage: windows.sh [test [NATIVE_BUILD] | package DIR]" >&2
    exit 2
    ;;
esac
game=$build/game
deps=$build/deps
if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
  SOURCE_DATE_EPOCH=$(git -C "$root" log -1 --format=%ct 2>/dev/null || echo 1767225600)
fi
export SOURCE_DATE_EPOCH

ensure_packages python3 cmake make nsis
bash "$root/scripts/lib/windows-deps.sh" "$build"
# The faces go beside the programs: the game and the tests find them there.
bash "$root/tools/subset-fonts.sh" "$game"

cmake -S "$root" -B "$game" -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64.cmake" \
  -DCMAKE_PREFIX_PATH="$deps" -DCMAKE_FIND_ROOT_PATH="$deps" \
  -DZELVRAND_WERROR=ON >"$build/configure.log" 2>&1 || { tail -n 40 "$build/configure.log" >&2; exit 1; }
cmake --build "$game" -j"$(deps_jobs)" "${targets[@]}"

# What goes into the zip, laid out as it unpacks; texts with Windows' line breaks.
stage=$build/stage/Zelvrand
rm -rf "$build/stage"
mkdir -p "$stage"
x86_64-w64-mingw32-strip -o "$stage/zelvrand.exe" "$game/zelvrand.exe"
cp "$game/ZelvrandSans.ttf" "$game/ZelvrandGothic.ttf" "$stage/"
for text in "$game/FONTS-LICENSE.txt:FONTS-LICENSE.txt" "$root/dist/windows/README.txt:README.txt" \
  "$root/LICENSE:LICENSE.txt"; do
  sed 's/\r$//; s/$/\r/' "${text%%:*}" >"$stage/${text##*:}"
  # Notepad before Windows 10 reads a text without a byte order mark in the local code page.
  if LC_ALL=C grep -q '[^ -~[:cntrl:]]' "$stage/${text##*:}"; then
    { printf '\xef\xbb\xbf'; cat "$stage/${text##*:}"; } >"$stage/${text##*:}.bom"
    mv "$stage/${text##*:}.bom" "$stage/${text##*:}"
  fi
done
# Only Windows' own DLLs may be named by the program.
imports=$(x86_64-w64-mingw32-objdump -p "$stage/zelvrand.exe" | sed -n 's/^\s*DLL Name: //p')
system_dlls='^(advapi32|gdi32|imm32|kernel32|msvcrt|ole32|oleaut32|setupapi|shell32|user32|version|winmm)\.dll$'
if grep -viE "$system_dlls" <<<"$imports"; then
  echo "windows.sh: zelvrand.exe needs a DLL that is not Windows' own (above)" >&2
  exit 1
fi
# The same bytes for the same files: fixed times and order.
zip=$build/Zelvrand-win64.zip
/usr/bin/python3 - "$build/stage" "$zip" <<'PY'
import os, sys, time, zipfile
stage, out = sys.argv[1], sys.argv[2]
# Zip times have two-second steps and begin in 1980.
stamp = time.gmtime(max(int(os.environ["SOURCE_DATE_EPOCH"]), 315532800))[:6]
with zipfile.ZipFile(out + ".part", "w", zipfile.ZIP_DEFLATED, compresslevel=9) as z:
    for folder, dirs, files in sorted(os.walk(stage)):
        dirs.sort()
        for name in sorted(files):
            path = os.path.join(folder, name)
            info = zipfile.ZipInfo(os.path.relpath(path, stage), date_time=stamp)
            info.external_attr = 0o644 << 16
            info.compress_type = zipfile.ZIP_DEFLATED
            with open(path, "rb") as f:
                z.writestr(info, f.read(), compresslevel=9)
os.replace(out + ".part", out)
PY
echo "windows.sh: $zip $(stat -c %s "$zip") bytes (zelvrand.exe $(stat -c %s "$stage/zelvrand.exe") bytes)"

setup=$build/Zelvrand-setup.exe
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$game/CMakeCache.txt")
makensis -V2 -DSTAGE="$stage" -DOUTFILE="$setup.part" -DVERSION="$version" \
  -DICON="$game/generated/zelvrand-windows.ico" "$root/dist/windows/installer.nsi" >"$build/nsis.log" 2>&1 ||
  { cat "$build/nsis.log" >&2; exit 1; }
mv "$setup.part" "$setup"
echo "windows.sh: $setup $(stat -c %s "$setup") bytes"

if [ "${1:-}" = test ]; then
  bash "$root/tests/windows/run.sh" "$build" "$native"
fi
