#!/usr/bin/env bash
# The Debian package, made as a packager makes it: `dpkg-buildpackage -us -uc -b` on the
# tracked files of the source tree (what a clean clone holds), twice, in two folders and with
# another umask, time zone and locale the second time; the two builds' packages must be the
# same byte for byte. Then lintian at --pedantic on the packages and on the source package
# (no error, no warning, and only the remarks listed below); the control fields (the libraries
# dpkg-shlibdeps found, the fonts); the files, those of an install under /usr; and, where this
# test may install packages (as root, or with sudo that asks for no password), the package
# installed with apt-get, started from its menu entry by the launcher test, its manual pages
# found by name, and removed without a trace.
# Usage: deb.sh BUILD SOURCE CMAKE
set -euo pipefail
build=$1 src=$2 cmake=${3:-cmake}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
source "$src/scripts/lib/packages.sh"

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# The tracked files as they are in the work tree, with nothing else: no build folder, no file
# left lying about.
export_tree() {
  mkdir -p "$1"
  git -C "$src" ls-files -z --cached | (cd "$src" && tar --null -T - -c) | tar -x -C "$1"
}

version=$(sed -n 's/^project(Zelvrand VERSION \([0-9.]*\).*/\1/p' "$src/CMakeLists.txt")
arch=$(dpkg --print-architecture)
# A native package: its version is the game's own.
changelog_version=$(cd "$src" && dpkg-parsechangelog -S Version)
[ "$changelog_version" = "$version" ] ||
  fail "debian/changelog is at $changelog_version, the game at $version"

# --- Two builds at once, each with half the jobs.
jobs=$(deps_jobs)
half=$(((jobs + 1) / 2))
first=$tmp/one/zelvrand
second=$tmp/two/zelvrand-second-build
export_tree "$first"
export_tree "$second"
(cd "$first" && umask 022 && TZ=UTC LC_ALL=C.UTF-8 dpkg-buildpackage -us -uc -b -j"$half") \
  >"$tmp/one.log" 2>&1 &
one=$!
(cd "$second" && umask 002 && TZ=Asia/Tokyo LC_ALL=C dpkg-buildpackage -us -uc -b -j"$half") \
  >"$tmp/two.log" 2>&1 &
two=$!
wait "$one" || fail "dpkg-buildpackage failed: $(tail -n 40 "$tmp/one.log")"
wait "$two" || fail "the second dpkg-buildpackage failed: $(tail -n 40 "$tmp/two.log")"
grep -q -- '-D_FORTIFY_SOURCE=2' "$tmp/one.log" || fail "the build did not use dpkg-buildflags"

debs=$(cd "$tmp/one" && ls -- *.deb | LC_ALL=C sort)
[ "$debs" = "zelvrand-dbgsym_${version}_$arch.deb
zelvrand_${version}_$arch.deb" ] || fail "the build made: $debs"
[ "$(cd "$tmp/two" && ls -- *.deb | LC_ALL=C sort)" = "$debs" ] || fail "the builds made other packages"
for name in $debs; do
  if ! cmp -s "$tmp/one/$name" "$tmp/two/$name"; then
    for side in one two; do
      dpkg-deb -c "$tmp/$side/$name" >"$tmp/$side.list"
      mkdir "$tmp/$side.control" && dpkg-deb -e "$tmp/$side/$name" "$tmp/$side.control"
    done
    fail "two builds gave different $name:
$(diff "$tmp/one.list" "$tmp/two.list"; diff -r "$tmp/one.control" "$tmp/two.control")"
  fi
done
echo "ok: two builds, byte for byte the same ($debs)"
deb=$tmp/one/zelvrand_${version}_$arch.deb

# --- lintian, on what the build made and on the source package.
export_tree "$tmp/source/zelvrand"
(cd "$tmp/source" && dpkg-source -b zelvrand) >"$tmp/source.log" 2>&1 ||
  fail "dpkg-source -b failed: $(cat "$tmp/source.log")"
# The remarks that stay, each for its reason:
# - the text "the display connection was lost" is written into memory in two overlapping
#   16-byte pieces, "the display conn" and "nection was lost", which lintian reads as one
#   misspelt word.
expected_remarks="I: zelvrand: spelling-error-in-binary connnection connection [usr/games/zelvrand]
I: zelvrand: spelling-error-in-binary connnection connection [usr/libexec/zelvrand/zelvrand-msgbox]"
status=0
lintian --pedantic --display-info --fail-on error,warning "$tmp/one/zelvrand_${version}_${arch}.changes" \
  "$tmp/source/zelvrand_$version.dsc" >"$tmp/lintian.log" 2>&1 || status=$?
remarks=$(grep -E '^[A-Z]: ' "$tmp/lintian.log" | LC_ALL=C sort || true)
[ $status -ne 1 ] || fail "lintian: $(grep -E '^[EW]: ' <<<"$remarks")"
[ $status -eq 0 ] || fail "lintian could not check the packages: $(cat "$tmp/lintian.log")"
unexpected=$(comm -13 <(LC_ALL=C sort <<<"$expected_remarks") <(echo "$remarks") | sed '/^$/d')
[ -z "$unexpected" ] || fail "lintian has new remarks: $unexpected"
echo "ok: lintian --pedantic: no error, no warning; remarks: $(wc -l <<<"$remarks")"

# --- The control fields.
field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = zelvrand ] || fail "Package is '$(field Package)'"
[ "$(field Version)" = "$version" ] || fail "Version is '$(field Version)', expected $version"
[ "$(field Architecture)" = "$arch" ] || fail "Architecture is '$(field Architecture)'"
[ "$(field Section)" = games ] || fail "Section is '$(field Section)'"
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
  '^libstdc\+\+6$' '^libx11-6$' '^fonts-ipafont-gothic \| fonts-japanese-gothic$' '^fonts-dejavu-core$'; do
  has "$want" || fail "Depends lacks $want: $depends"
done
[[ "$depends" =~ libsdl2-2\.0-0\ \(\>=\ [0-9] ]] || fail "libsdl2 has no version in: $depends"
echo "ok: control fields ($depends)"

# --- The files: those of an install under /usr, with Debian's changelog beside the licence.
DESTDIR="$tmp/root" flock "$build/install.lock" "$cmake" --install "$build" --prefix /usr >"$tmp/install.log" 2>&1 ||
  fail "cmake --install failed: $(cat "$tmp/install.log")"
want=$( (cd "$tmp/root" && find . ! -type d && echo ./usr/share/doc/zelvrand/changelog.gz) | LC_ALL=C sort)
got=$(dpkg-deb --fsys-tarfile "$deb" | tar -t | grep -v '/$' | LC_ALL=C sort)
[ "$want" = "$got" ] || fail "the package's files differ from an install:$(diff <(echo "$want") <(echo "$got"))"
owners=$(dpkg-deb --fsys-tarfile "$deb" | tar -tv | awk '{print $2}' | sort -u)
[ "$owners" = root/root ] || fail "files are owned by $owners"
mkdir "$tmp/control"
dpkg-deb -e "$deb" "$tmp/control"
[ "$(ls "$tmp/control" | tr '\n' ' ')" = "control md5sums " ] ||
  fail "the control archive holds $(ls "$tmp/control" | tr '\n' ' ')"
echo "ok: files, and no maintainer scripts"

# --- Installed on this system, started from the menu, removed.
as_root=()
if [ "$(id -u)" -ne 0 ]; then
  if ! sudo -n true 2>/dev/null; then
    echo "SKIP: installing the package needs root or sudo without a password" >&2
    exit 77
  fi
  as_root=(sudo -n)
fi
# One test at a time installs it; a zelvrand installed by someone else is left alone.
marker=/var/tmp/zelvrand-package-test.installed
exec 8>/run/lock/zelvrand-package-test.lock
flock -w 1200 8 || fail "another package test held the lock for 20 minutes"
if dpkg-query -W -f='${Status}' zelvrand 2>/dev/null | grep -q 'install ok installed' && [ ! -e "$marker" ]; then
  echo "SKIP: a zelvrand package is installed on this system; not touching it" >&2
  exit 77
fi
"${as_root[@]}" touch "$marker"
cp "$deb" "$tmp/install.deb"
chmod 644 "$tmp/install.deb"
chmod 755 "$tmp"
remove() {
  "${as_root[@]}" apt-get -o DPkg::Lock::Timeout=900 purge -y -qq zelvrand >"$tmp/purge.log" 2>&1 &&
    "${as_root[@]}" rm -f "$marker"
}
trap 'remove || true; rm -rf "$tmp"' EXIT
DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get -o DPkg::Lock::Timeout=900 install -y -qq \
  --no-install-recommends "$tmp/install.deb" >"$tmp/apt.log" 2>&1 ||
  fail "apt-get install of the package failed: $(cat "$tmp/apt.log")"
dpkg-query -W -f='${Status} ${Version}' zelvrand | grep -qx "install ok installed $version" ||
  fail "the package is not installed: $(dpkg-query -W -f='${Status} ${Version}' zelvrand)"
for page in zelvrand zelvrand-launcher; do
  # man follows the launcher's link to the game's page.
  [ "$(man -w "$page" 2>&1)" = /usr/share/man/man6/zelvrand.6.gz ] || fail "man -w $page: $(man -w "$page" 2>&1)"
  text=$(MANWIDTH=1000 man "$page" 2>&1 | sed 's/.\x08//g')
  grep -qF "THE LAUNCHER" <<<"$text" || fail "man $page does not show the page that describes the launcher: $text"
done
echo "ok: installed; man zelvrand and man zelvrand-launcher show the page"
bash "$src/tests/e2e/launcher.sh" "$build" "$src" / || fail "the installed package's launcher test failed"
remove || fail "apt-get purge failed: $(cat "$tmp/purge.log")"
! dpkg-query -W zelvrand >/dev/null 2>&1 || dpkg-query -W -f='${Status}' zelvrand | grep -q not-installed ||
  fail "the package is still known after purge"
for path in /usr/games/zelvrand /usr/games/zelvrand-launcher /usr/libexec/zelvrand \
  /usr/share/doc/zelvrand /usr/share/man/man6/zelvrand-launcher.6.gz; do
  [ ! -e "$path" ] && [ ! -L "$path" ] || fail "$path is still there after purge"
done
echo "ok: removed without a trace"

echo "PASS: Debian package"
