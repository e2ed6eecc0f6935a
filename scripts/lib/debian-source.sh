#!/usr/bin/env bash
# Fetches and unpacks Debian source packages of the archive this machine installs from,
# through a private apt configuration: the system's own apt lists are never edited.
#
#   bash scripts/lib/debian-source.sh CACHE_DIR PACKAGE[=VERSION]...
#       prints one line per package: the folder its unpacked sources are in
#   source scripts/lib/debian-source.sh
#   dir=$(debian_source CACHE_DIR PACKAGE[=VERSION])
#
# The deb-src entries are the system's own deb entries (URIs, suites, components and keys of
# /etc/apt/sources.list.d/*.sources, else /etc/apt/sources.list), turned into deb-src. Only
# with neither file is the Debian mirror of this release named here.
#
# CACHE_DIR holds the private apt state (CACHE_DIR/apt/) and one folder per package with its
# downloaded files and unpacked tree; CACHE_DIR/PACKAGE.dir names the tree once it is
# complete, so a second call finds it there and neither downloads nor updates anything.
# Runs as root or as a normal user; needs apt-get, dpkg-source (dpkg-dev) and flock.

# Writes deb-src entries for the system's deb entries to stdout (DEBIAN_SOURCE_APT_ETC
# stands for /etc/apt in the tests).
debian_source_entries() {
  local found=0 f etc=${DEBIAN_SOURCE_APT_ETC:-/etc/apt}
  for f in "$etc"/sources.list.d/*.sources; do
    [ -f "$f" ] || continue
    # Keep every stanza that offers binary packages, offering its sources instead.
    awk '
      BEGIN { RS = ""; FS = "\n" }
      {
        out = ""; deb = 0; enabled = 1
        for (i = 1; i <= NF; i++) {
          line = $i
          if (line ~ /^[ \t]*#/) continue
          if (line ~ /^Types:/) { if (line ~ /[ \t]deb([ \t]|$)/) deb = 1; line = "Types: deb-src" }
          if (line ~ /^Enabled:[ \t]*no/) enabled = 0
          out = out line "\n"
        }
        if (deb && enabled) printf "%s\n", out
      }' "$f"
    found=1
  done
  if [ -f "$etc/sources.list" ] && grep -qE '^[[:space:]]*deb[[:space:]]' "$etc/sources.list"; then
    echo "#one-line"
    sed -nE 's/^[[:space:]]*deb([[:space:]])/deb-src\1/p' "$etc/sources.list"
    found=1
  fi
  if [ "$found" -eq 0 ]; then
    local codename
    codename=$(. /etc/os-release && echo "${VERSION_CODENAME:-bookworm}")
    printf 'Types: deb-src\nURIs: http://deb.debian.org/debian\nSuites: %s %s-updates\nComponents: main\n\n' \
      "$codename" "$codename"
    printf 'Types: deb-src\nURIs: http://deb.debian.org/debian-security\nSuites: %s-security\nComponents: main\n\n' \
      "$codename"
  fi
}

# Sets up CACHE_DIR/apt and fills the array debian_source_apt with the apt-get options that
# point apt at it.
debian_source_setup() {
  local cache=$1 apt=$1/apt
  mkdir -p "$apt/sources.list.d" "$apt/lists/partial" "$apt/cache/archives/partial"
  : >"$apt/sources.list"
  local entries
  entries=$(debian_source_entries)
  rm -f "$apt/sources.list.d/"*
  if [ "${entries%%$'\n'*}" = "#one-line" ]; then
    # Entries from a one-line sources.list; any deb822 ones stand before the marker.
    printf '%s\n' "$entries" | sed -n '/^#one-line$/,$p' | sed 1d >"$apt/sources.list.d/deb-src.list"
  else
    printf '%s\n' "$entries" | sed '/^#one-line$/,$d' >"$apt/sources.list.d/deb-src.sources"
    printf '%s\n' "$entries" | sed -n '/^#one-line$/,$p' | sed 1d >"$apt/sources.list.d/deb-src.list"
  fi
  [ -s "$apt/sources.list.d/deb-src.list" ] || rm -f "$apt/sources.list.d/deb-src.list"
  debian_source_apt=(
    # As every apt-get call of the scripts: waits for a lock another apt holds.
    -o DPkg::Lock::Timeout=900
    -o "Dir::Etc::SourceList=$apt/sources.list"
    -o "Dir::Etc::SourceParts=$apt/sources.list.d"
    -o "Dir::State::Lists=$apt/lists"
    -o "Dir::Cache=$apt/cache"
    -o "Dir::Cache::pkgcache="
    -o "Dir::Cache::srcpkgcache="
    -o "APT::Get::List-Cleanup=false"
  )
  if [ "$(id -u)" -eq 0 ]; then
    # apt hands downloads to its own unprivileged user, who cannot write into a folder of
    # the caller's; these downloads are checked against the signed lists all the same.
    debian_source_apt+=(-o "APT::Sandbox::User=root")
  fi
}

# debian_source_cached CACHE_DIR PACKAGE[=VERSION]: prints the unpacked tree already there.
debian_source_cached() {
  local cache=$1 wanted=$2 pkg=${2%%=*} have
  [ -f "$cache/$pkg.dir" ] || return 1
  have=$(cat "$cache/$pkg.dir")
  [ -d "$cache/$have" ] || return 1
  if [ "$wanted" != "$pkg" ] &&
    [ "$(debian_source_version "$cache/$have")" != "${wanted#*=}" ]; then
    return 1
  fi
  echo "$cache/$have"
}

# debian_source CACHE_DIR PACKAGE[=VERSION]: prints the unpacked source folder of PACKAGE.
debian_source() {
  local cache=$1 wanted=$2 pkg=${2%%=*}
  mkdir -p "$cache"
  cache=$(cd "$cache" && pwd)
  local stamp="$cache/$pkg.dir"
  debian_source_cached "$cache" "$wanted" && return 0
  command -v dpkg-source >/dev/null || {
    echo "debian-source: dpkg-source is missing (Debian package dpkg-dev)" >&2
    return 1
  }
  (
    set -euo pipefail
    # Two builds fetching into one cache at once take turns.
    exec 9>"$cache/.lock"
    flock 9
    debian_source_cached "$cache" "$wanted" && exit 0
    debian_source_setup "$cache"
    # The lists are fetched once per cache; a package missing from them fetches them anew.
    if [ ! -f "$cache/apt/updated" ] ||
      ! apt-get "${debian_source_apt[@]}" -qq --print-uris source "$wanted" >/dev/null 2>&1; then
      apt-get "${debian_source_apt[@]}" -q update >"$cache/apt/update.log" 2>&1 || {
        cat "$cache/apt/update.log" >&2
        exit 1
      }
      touch "$cache/apt/updated"
    fi
    # Unpacked aside first, so that a failed fetch leaves the tree there before untouched.
    local work="$cache/.new-$pkg"
    rm -rf "$work"
    mkdir -p "$work"
    echo "debian-source: fetching $wanted" >&2
    if ! (cd "$work" && apt-get "${debian_source_apt[@]}" -q source "$wanted" >"$cache/$pkg.log" 2>&1); then
      cat "$cache/$pkg.log" >&2
      rm -rf "$work"
      exit 1
    fi
    local tree
    tree=$(cd "$work" && find . -mindepth 1 -maxdepth 1 -type d -printf '%f\n' | head -n1)
    [ -n "$tree" ] || {
      echo "debian-source: apt-get source $wanted unpacked nothing" >&2
      exit 1
    }
    rm -rf "${cache:?}/$pkg"
    mv "$work" "$cache/$pkg"
    echo "$pkg/$tree" >"$stamp"
    echo "$cache/$pkg/$tree"
  )
}

# debian_source_version DIR: the Debian version of an unpacked source tree.
debian_source_version() {
  dpkg-parsechangelog -l "$1/debian/changelog" -S Version
}

if [ "${BASH_SOURCE[0]}" = "$0" ]; then
  set -euo pipefail
  if [ $# -lt 2 ]; then
    echo "usage: $0 CACHE_DIR PACKAGE[=VERSION]..." >&2
    exit 2
  fi
  cache=$1
  shift
  for wanted in "$@"; do
    debian_source "$cache" "$wanted"
  done
fi
