#!/usr/bin/env bash
# The Debian package from `cpack -G DEB`: its control fields (name, version, section, the
# libraries found by dpkg-shlibdeps and the fonts), its files (those of an install under /usr,
# programs stripped) and no maintainer scripts, so that installing creates nothing beyond its
# file list and removing it leaves nothing behind.
# Usage: deb.sh BUILD SOURCE CMAKE CPACK
set -euo pipefail
build=$1 src=$2 cmake=${3:-cmake} cpack=${4:-cpack}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

(cd "$build" && "$cpack" -G DEB -B "$tmp/out") >"$tmp/cpack.log" 2>&1 ||
  fail "cpack -G DEB failed: $(cat "$tmp/cpack.log")"
debs=("$tmp"/out/*.deb)
[ ${#debs[@]} = 1 ] && [ -f "${debs[0]}" ] || fail "cpack made no single .deb: $(ls "$tmp/out")"
deb=${debs[0]}
version=$(sed -n 's/^project(Zelvrand VERSION \([0-9.]*\).*/\1/p' "$src/CMakeLists.txt")
arch=$(dpkg --print-architecture)
[ "$(basename "$deb")" = "zelvrand_${version}_$arch.deb" ] || fail "the package is named $(basename "$deb")"

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = zelvrand ] || fail "Package is '$(field Package)'"
[ "$(field Version)" = "$version" ] || fail "Version is '$(field Version)', expected $version"
[ "$(field Architecture)" = "$arch" ] || fail "Architecture is '$(field Architecture)'"
[ "$(field Section)" = games ] || fail "Section is '$(field Section)'"
[[ "$(field Maintainer)" =~ ^[^\<]+\ \<[^\>]+@[^\>]+\>$ ]] || fail "Maintainer is '$(field Maintainer)'"
description=$(field Description)
[ -n "$(sed -n 2p <<<"$description")" ] && [ "$(sed -n 2p <<<"$description" | sed 's/^ //')" != "$(sed -n 1p <<<"$description")" ] ||
  fail "the description has no long part of its own: $description"

# Depends: the libraries the programs link, as dpkg-shlibdeps names them, and the fonts.
depends=$(field Depends)
IFS=',' read -r -a alternatives <<<"$depends"
has() {
  local want=$1 item
  for item in "${alternatives[@]}"; do
    item=$(sed 's/^ *//; s/ *$//; s/ *([^)]*)//g' <<<"$item")
    [[ "$item" =~ $want ]] && return 0
  done
  return 1
}
for want in '^libsdl2-2\.0-0$' '^libsdl2-ttf-2\.0-0$' '^libfontconfig1$' '^libc6$' \
  '^libstdc\+\+6$' '^fonts-ipafont-gothic \| fonts-japanese-gothic$' '^fonts-dejavu-core$'; do
  has "$want" || fail "Depends lacks $want: $depends"
done
# The library names carry the versions dpkg-shlibdeps found.
[[ "$depends" =~ libsdl2-2\.0-0\ \(\>=\ [0-9] ]] || fail "libsdl2 has no version in: $depends"
echo "ok: control fields ($depends)"

# The files are those of an install under /usr.
DESTDIR="$tmp/root" "$cmake" --install "$build" --prefix /usr >"$tmp/install.log" 2>&1 ||
  fail "cmake --install failed: $(cat "$tmp/install.log")"
want=$(cd "$tmp/root" && find . -type f | LC_ALL=C sort)
got=$(dpkg-deb --fsys-tarfile "$deb" | tar -t | grep -v '/$' | LC_ALL=C sort)
[ "$want" = "$got" ] || fail "the package's files differ from an install:$(diff <(echo "$want") <(echo "$got"))"
mkdir "$tmp/unpacked"
dpkg-deb -x "$deb" "$tmp/unpacked"
for program in usr/games/zelvrand usr/libexec/zelvrand/zelvrand-msgbox; do
  ! readelf -S "$tmp/unpacked/$program" | grep -q '\.debug_' || fail "$program is not stripped"
done
owners=$(dpkg-deb --fsys-tarfile "$deb" | tar -tv | awk '{print $2}' | sort -u)
[ "$owners" = root/root ] || fail "files are owned by $owners"
grep -qxF Exec=/usr/games/zelvrand-launcher "$tmp/unpacked/usr/share/applications/org.zelvrand.zelvrand.desktop" ||
  fail "the packaged menu entry does not start /usr/games/zelvrand-launcher"
[ "$(stat -c %a "$tmp/unpacked/usr/games/zelvrand-launcher")" = 755 ] || fail "the launcher is not 755"
echo "ok: files"

# No maintainer scripts and no conffiles: dpkg alone puts the files in place and takes them away.
mkdir "$tmp/control"
dpkg-deb -e "$deb" "$tmp/control"
[ "$(ls "$tmp/control" | tr '\n' ' ')" = "control md5sums " ] ||
  fail "the control archive holds $(ls "$tmp/control" | tr '\n' ' ')"
(cd "$tmp/unpacked" && md5sum -c --quiet "$tmp/control/md5sums") || fail "md5sums do not match"
echo "ok: no maintainer scripts, md5sums match"

echo "PASS: Debian package"
