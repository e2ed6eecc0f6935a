#!/usr/bin/env bash
# The installed tree, as `DESTDIR=D cmake --install BUILD --prefix /usr` lays it out: exactly
# the game, its launcher and box helper, the menu entry, the icons, the metainfo, the manual
# page (also under the launcher's name) and the licence; the menu entry and metainfo pass their
# validators; every icon is the program icon enlarged without smoothing, compressed; the manual
# page formats without warnings; the install manifest removes it all again.
# Usage: install.sh BUILD SOURCE CMAKE
set -euo pipefail
build=$1 src=$2 cmake=${3:-cmake}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# Tests that install from the build folder take turns (install.lock), so that the install
# manifest read here is this install's; a copy of it is left in $tmp/manifest.
install_into() {
  DESTDIR="$1" flock "$build/install.lock" sh -c '"$1" --install "$2" --prefix "$3" &&
    cp "$2/install_manifest.txt" "$4"' sh "$cmake" "$build" "$2" "$tmp/manifest" >"$tmp/install.log" 2>&1 ||
    fail "cmake --install failed: $(cat "$tmp/install.log")"
}

root=$tmp/root
install_into "$root" /usr

expected="usr/games/zelvrand
usr/games/zelvrand-launcher
usr/libexec/zelvrand/zelvrand-msgbox
usr/share/applications/org.zelvrand.zelvrand.desktop
usr/share/doc/zelvrand/copyright
usr/share/icons/hicolor/128x128/apps/zelvrand.png
usr/share/icons/hicolor/256x256/apps/zelvrand.png
usr/share/icons/hicolor/32x32/apps/zelvrand.png
usr/share/icons/hicolor/64x64/apps/zelvrand.png
usr/share/man/man6/zelvrand-launcher.6.gz
usr/share/man/man6/zelvrand.6.gz
usr/share/metainfo/org.zelvrand.zelvrand.metainfo.xml"
got=$(cd "$root" && find . -type f -o -type l | sed 's|^\./||' | LC_ALL=C sort)
[ "$got" = "$expected" ] || fail "installed files differ:$(diff <(echo "$expected") <(echo "$got"))"
for program in usr/games/zelvrand usr/games/zelvrand-launcher usr/libexec/zelvrand/zelvrand-msgbox; do
  [ -x "$root/$program" ] || fail "$program is not executable"
done
echo "ok: layout"

# The menu entry starts the launcher by its installed path and names the window's class.
entry=$root/usr/share/applications/org.zelvrand.zelvrand.desktop
desktop-file-validate "$entry" >"$tmp/validate.log" 2>&1 ||
  fail "desktop-file-validate: $(cat "$tmp/validate.log")"
[ ! -s "$tmp/validate.log" ] || fail "desktop-file-validate had remarks: $(cat "$tmp/validate.log")"
for line in Exec=/usr/games/zelvrand-launcher Icon=zelvrand 'Categories=Game;ArcadeGame;' \
  StartupWMClass=zelvrand Type=Application Terminal=false; do
  grep -qxF "$line" "$entry" || fail "the menu entry lacks $line"
done
echo "ok: menu entry"

metainfo=$root/usr/share/metainfo/org.zelvrand.zelvrand.metainfo.xml
appstreamcli validate --no-net --pedantic "$metainfo" >"$tmp/appstream.log" 2>&1 ||
  fail "appstreamcli validate: $(cat "$tmp/appstream.log")"
for want in '<id>org.zelvrand.zelvrand</id>' \
  '<launchable type="desktop-id">org.zelvrand.zelvrand.desktop</launchable>' \
  '<project_license>MIT</project_license>' '<screenshot type="default">' '<description>' \
  '<content_rating type="oars-1.1"' '<developer_name>'; do
  grep -qF "$want" "$metainfo" || fail "the metainfo lacks $want"
done
version=$(sed -n 's/^project(Zelvrand VERSION \([0-9.]*\).*/\1/p' "$src/CMakeLists.txt")
grep -qF "<release version=\"$version\"" "$metainfo" || fail "the metainfo's release is not $version"
echo "ok: metainfo"

# Each icon: a PNG whose header gives its size and whose pixels, colour and alpha, are the
# program icon's with every pixel repeated (ImageMagick's -sample repeats, it never blends).
convert "$src/assets/Zelvrand.ico" -depth 8 rgba:"$tmp/ico.rgba"
alphas=$(od -An -v -tu1 -w4 "$tmp/ico.rgba" | awk '{print $4}' | sort -un | tr '\n' ' ')
[ "$alphas" = "0 255 " ] || fail "the icon's alpha values are '$alphas', expected 0 and 255"
for size in 32 64 128 256; do
  png=$root/usr/share/icons/hicolor/${size}x${size}/apps/zelvrand.png
  [ "$(od -An -tx1 -j0 -N8 "$png" | tr -d ' ')" = 89504e470d0a1a0a ] || fail "$png is no PNG"
  [ "$(od -An -c -j12 -N4 "$png" | tr -d ' ')" = IHDR ] || fail "$png: no IHDR first"
  read -r w h < <(od -An -tu1 -j16 -N8 "$png" |
    awk '{print $1*16777216+$2*65536+$3*256+$4, $5*16777216+$6*65536+$7*256+$8}')
  [ "$w" = "$size" ] && [ "$h" = "$size" ] || fail "$png is ${w}x$h, expected ${size}x$size"
  convert "$png" -depth 8 rgba:"$tmp/png.rgba" || fail "$png does not decode"
  convert "$src/assets/Zelvrand.ico" -sample "${size}x$size" -depth 8 rgba:"$tmp/want.rgba"
  cmp -s "$tmp/png.rgba" "$tmp/want.rgba" || fail "$png is not the icon enlarged pixel for pixel"
  # Stored without compression it would take more than its rows' bytes (4 a pixel and one a
  # row); long runs of one colour and repeated rows make it less than a tenth of that.
  [ "$(stat -c %s "$png")" -lt $((size * (1 + 4 * size) / 10)) ] ||
    fail "$png takes $(stat -c %s "$png") bytes: it is not compressed"
done
echo "ok: icons 32, 64, 128, 256"

page=$root/usr/share/man/man6/zelvrand.6.gz
[ "$(readlink "$root/usr/share/man/man6/zelvrand-launcher.6.gz")" = zelvrand.6.gz ] ||
  fail "zelvrand-launcher.6.gz does not link to zelvrand.6.gz"
warnings=$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$page" 2>&1 >/dev/null)
[ -z "$warnings" ] || fail "the manual page has warnings: $warnings"
# Wide enough that no paragraph wraps (nor hyphenates), with bold and underline taken out.
text=$(LC_ALL=C.UTF-8 MANWIDTH=1000 man -E UTF-8 -l "$page" 2>&1 | sed 's/.\x08//g')
for want in CONTROLS "EXIT STATUS" FILES "THE LAUNCHER" "~/.local/share/zelvrand/Lank.dat" \
  "Zelvrand is already running." "Escape is the slow-move key" "ファイル Lank.dat は開けません." \
  fonts-ipafont-gothic; do
  grep -qF -- "$want" <<<"$text" || fail "the manual page does not say '$want'"
done
echo "ok: manual page"

# The launcher reaches its box helper from where it is installed.
launcher=$root/usr/games/zelvrand-launcher
sh -n "$launcher" || fail "the launcher does not parse"
box=$(sed -n 's/^message_box="\(.*\)"$/\1/p' "$launcher")
[ -x "$root/usr/games/$box" ] || fail "the launcher's box helper '$box' is not installed there"

# The prefix is chosen when installing, and the menu entry follows it.
install_into "$tmp/other" /opt/zv
grep -qxF Exec=/opt/zv/games/zelvrand-launcher "$tmp/other/opt/zv/share/applications/org.zelvrand.zelvrand.desktop" ||
  fail "the menu entry does not follow --prefix /opt/zv"
[ -x "$tmp/other/opt/zv/games/$box" ] || fail "the box helper is not where the launcher looks"
echo "ok: launcher paths follow the prefix"

# What the install wrote is in its manifest (by installed path, without the DESTDIR); removing
# those files and the game's own two folders leaves nothing but the folders every prefix has.
install_into "$tmp/gone" /usr
[ "$(sed 's|^/||' "$tmp/manifest" | LC_ALL=C sort)" = "$expected" ] ||
  fail "the manifest lists: $(cat "$tmp/manifest")"
sed "s|^|$tmp/gone|" "$tmp/manifest" | xargs -d '\n' rm -f --
rmdir "$tmp/gone/usr/libexec/zelvrand" "$tmp/gone/usr/share/doc/zelvrand"
left=$(find "$tmp/gone" ! -type d)
[ -z "$left" ] || fail "the manifest left behind: $left"
echo "ok: the install manifest removes what was installed"

echo "PASS: installed tree"
