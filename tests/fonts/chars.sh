#!/usr/bin/env bash
# The faces bundled with the browser and Windows builds: the character list holds every
# character the game's strings use, the check of that list finds a character missing from it,
# the subset faces map every listed character, and they draw text to the same pixels as the
# full faces they are cut from.
#
#   bash tests/fonts/chars.sh [SOURCE_DIR]
set -euo pipefail
root=$(cd "${1:-$(dirname "$0")/../..}" && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail=0
check() {
  if eval "$2"; then echo "ok: $1"; else echo "FAIL: $1"; fail=1; fi
}

check "every character of the game's strings is in tools/font-chars.txt" \
  'python3 "$root/tools/font-chars.py" sources "$root"'

# A source using a character the list lacks, in a string and (harmlessly) in a comment.
mkdir -p "$tmp/src/game"
cat >"$tmp/src/game/Extra.cpp" <<'CPP'
// 鰻 is only talked about here
const char* const Message = "鬱 \"quoted\" 'a'";
const char Letter = '"'; /* 鰹 in a block comment */ const char* const Next = "ok";
CPP
python3 "$root/tools/font-chars.py" sources "$tmp/src" >"$tmp/missing.txt" && status=0 || status=$?
check "the check fails on a string with an unlisted character" \
  '[ "$status" -eq 1 ] && grep -q "U+9B31 .* game/Extra.cpp:2" "$tmp/missing.txt"'
check "characters in comments only are not asked for" \
  '! grep -qE "U\+9C3B|U\+9C39" "$tmp/missing.txt" && [ "$(wc -l <"$tmp/missing.txt")" -eq 1 ]'

bash "$root/tools/subset-fonts.sh" "$tmp/fonts" >"$tmp/subset.log" 2>&1 && status=0 || status=$?
cat "$tmp/subset.log"
check "the subset faces are made" '[ "$status" -eq 0 ]'
check "the Japanese face maps every listed character" \
  '/usr/bin/python3 "$root/tools/font-chars.py" font "$tmp/fonts/ZelvrandGothic.ttf"'
check "the Japanese face no longer goes by the original's name" \
  '/usr/bin/python3 -c "import sys; from fontTools.ttLib import TTFont; t = TTFont(sys.argv[1]); sys.exit(any(\"IPA\" in r.toUnicode() for r in t[\"name\"].names if r.nameID in (1, 3, 4, 6, 16, 17)))" "$tmp/fonts/ZelvrandGothic.ttf"'
check "the licences go with the faces" \
  'grep -q "IPA Font License" "$tmp/fonts/FONTS-LICENSE.txt" && grep -q "Bitstream Vera" "$tmp/fonts/FONTS-LICENSE.txt"'
size=$(($(stat -c %s "$tmp/fonts/ZelvrandSans.ttf") + $(stat -c %s "$tmp/fonts/ZelvrandGothic.ttf")))
check "both faces together take $size bytes (at most 256 KiB)" '[ "$size" -le 262144 ]'

# The same lines drawn with the full faces and with the subsets, on SDL's dummy driver.
mkdir -p "$tmp/full"
ln -s /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf "$tmp/full/ZelvrandSans.ttf"
ln -s /usr/share/fonts/opentype/ipafont-gothic/ipag.ttf "$tmp/full/ZelvrandGothic.ttf"
# shellcheck disable=SC2046
g++ -std=c++20 -O1 -Wall -Wextra -Werror "$root/tests/toolchain/draw_smoke.cpp" \
  $(pkg-config --cflags --libs sdl2 SDL2_ttf) -o "$tmp/draw_smoke"
for set in full fonts; do
  SDL_VIDEODRIVER=dummy "$tmp/draw_smoke" --fonts "$tmp/$set" --ppm "$tmp/$set.ppm" --no-wait >/dev/null
done
check "the subset faces draw the same pixels as the full faces" 'cmp -s "$tmp/full.ppm" "$tmp/fonts.ppm"'

[ "$fail" -eq 0 ] || { echo "font checks failed"; exit 1; }
echo "font checks passed"
