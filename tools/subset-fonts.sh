#!/usr/bin/env bash
# Makes the two faces the browser and Windows builds carry, cut down to the characters the
# game shows (tools/font-chars.txt, printable ASCII added):
#   OUTDIR/ZelvrandSans.ttf    the title face: DejaVu Sans, printable ASCII
#   OUTDIR/ZelvrandGothic.ttf  the Japanese face for the boxes: IPAGothic, every listed
#                              character, renamed as its licence asks of a changed copy
#   OUTDIR/FONTS-LICENSE.txt   both licences, where the faces come from and how to put the
#                              original faces back
#
#   bash tools/subset-fonts.sh OUTDIR
#
# Outlines, metrics, hinting and the kerning table are kept as they are, so the text is
# drawn to the same pixels as with the full faces; only glyphs and tables the game's
# renderer never reads (OpenType layout, vertical metrics, other languages' names) go.
# Uses Debian's fontTools through /usr/bin/python3 (the python3 first on PATH may lack it).
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/../scripts/lib/packages.sh"
if [ $# -ne 1 ]; then
  echo "usage: $0 OUTDIR" >&2
  exit 2
fi
ensure_packages python3 python3-fonttools fonts-dejavu-core fonts-ipafont-gothic
out=$1
mkdir -p "$out"
py=/usr/bin/python3
sans=/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf
gothic=/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

"$py" "$here/font-chars.py" list >"$tmp/all.txt"
printf '%s' "$(printf '%s' ' !"#$%&'"'"'()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\]^_`abcdefghijklmnopqrstuvwxyz{|}~')" >"$tmp/ascii.txt"

subset() {
  "$py" -m fontTools.subset "$1" --text-file="$2" --output-file="$3" \
    --notdef-outline --layout-features= --drop-tables+=GSUB,GPOS,GDEF,MATH,FFTM,vhea,vmtx --legacy-kern
}
subset "$sans" "$tmp/ascii.txt" "$tmp/ZelvrandSans.ttf"
subset "$gothic" "$tmp/all.txt" "$tmp/gothic.ttf"

# The Japanese face's licence lets a changed copy go out only under a name without the
# original's: family, full and PostScript names become "Zelvrand Gothic".
"$py" - "$tmp/gothic.ttf" "$tmp/ZelvrandGothic.ttf" <<'PY'
import sys
from fontTools.ttLib import TTFont
font = TTFont(sys.argv[1], recalcTimestamp=False)
names = {1: "Zelvrand Gothic", 3: "Zelvrand Gothic 003.03 subset",
         4: "Zelvrand Gothic", 6: "ZelvrandGothic", 16: "Zelvrand Gothic"}
table = font["name"]
for record in table.names:
    if record.nameID in names:
        record.string = names[record.nameID]
for record in table.names:
    if record.nameID in (1, 3, 4, 6, 16, 17) and "IPA" in record.toUnicode():
        sys.exit(f"name {record.nameID} still names the original face")
font.save(sys.argv[2])
PY

"$py" "$here/font-chars.py" font "$tmp/ZelvrandGothic.ttf"
"$py" "$here/font-chars.py" font "$tmp/ZelvrandSans.ttf" "$tmp/ascii.txt"

{
  cat <<'TXT'
Fonts bundled with Zelvrand
===========================

ZelvrandSans.ttf is DejaVu Sans (Debian package fonts-dejavu-core, DejaVuSans.ttf) cut down
to the printable ASCII characters; nothing else in it is changed.

ZelvrandGothic.ttf is a Derived Program of IPAGothic (IPA Font version 003.03, Debian package
fonts-ipafont-gothic, ipag.ttf) under the IPA Font License Agreement v1.0 below: it holds only
the characters the game shows (tools/font-chars.txt in the game's sources), and its family,
full and PostScript names are changed to "Zelvrand Gothic". It is made from the original by
tools/subset-fonts.sh in the game's sources, with fontTools' subsetter.
To use the original face instead, copy ipag.ttf over ZelvrandGothic.ttf, keeping the file
name ZelvrandGothic.ttf; the original is available from the fonts-ipafont-gothic package
and from its authors.

TXT
  echo "------------------------------------------------------------------------------"
  echo "DejaVu Sans: copyright and licence (from Debian's fonts-dejavu-core)"
  echo "------------------------------------------------------------------------------"
  cat /usr/share/doc/fonts-dejavu-core/copyright
  echo
  echo "------------------------------------------------------------------------------"
  echo "IPAGothic: copyright and licence (from Debian's fonts-ipafont-gothic)"
  echo "------------------------------------------------------------------------------"
  cat /usr/share/doc/fonts-ipafont-gothic/copyright
} >"$tmp/FONTS-LICENSE.txt"

for f in ZelvrandSans.ttf ZelvrandGothic.ttf FONTS-LICENSE.txt; do
  mv "$tmp/$f" "$out/$f"
done
for f in ZelvrandSans.ttf ZelvrandGothic.ttf; do
  echo "subset-fonts: $out/$f $(stat -c %s "$out/$f") bytes"
done
