#!/usr/bin/env bash
# scripts/lib/debian-source.sh without the network: the deb-src entries it derives from the
# machine's apt sources in each of their layouts, and a second fetch served from the cache
# without running apt at all.
set -euo pipefail
root=$(cd "${1:-$(dirname "$0")/../..}" && pwd)
source "$root/scripts/lib/debian-source.sh"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail=0
expect() {
  if [ "$2" = "$3" ]; then
    echo "ok: $1"
  else
    printf 'FAIL: %s\n--- got\n%s\n--- expected\n%s\n' "$1" "$2" "$3"
    fail=1
  fi
}

# deb822 stanzas: binary ones offered as sources, keys kept, disabled and source-only
# stanzas and comments left out.
mkdir -p "$tmp/a/sources.list.d"
cat >"$tmp/a/sources.list.d/debian.sources" <<'SRC'
Types: deb
# a snapshot comment
URIs: http://deb.debian.org/debian
Suites: bookworm bookworm-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg

Types: deb-src
URIs: http://src.example/debian
Suites: bookworm
Components: main

Types: deb
Enabled: no
URIs: http://off.example/debian
Suites: bookworm
Components: main
SRC
expect "deb822 sources" "$(DEBIAN_SOURCE_APT_ETC=$tmp/a debian_source_entries)" "Types: deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm bookworm-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg"

# One-line sources.list: deb lines become deb-src lines with their options; comments go.
mkdir -p "$tmp/b"
printf '%s\n' 'deb [signed-by=/k.gpg] http://deb.debian.org/debian bookworm main' \
  '# deb http://old.example/debian buster main' 'deb-src http://x.example/debian bookworm main' \
  'deb http://deb.debian.org/debian-security bookworm-security main' >"$tmp/b/sources.list"
expect "one-line sources" "$(DEBIAN_SOURCE_APT_ETC=$tmp/b debian_source_entries)" "#one-line
deb-src [signed-by=/k.gpg] http://deb.debian.org/debian bookworm main
deb-src http://deb.debian.org/debian-security bookworm-security main"

# Neither: the release's own mirror.
mkdir -p "$tmp/c"
codename=$(. /etc/os-release && echo "${VERSION_CODENAME:-bookworm}")
expect "no sources at all" "$(DEBIAN_SOURCE_APT_ETC=$tmp/c debian_source_entries | sed -n 2,3p)" \
  "URIs: http://deb.debian.org/debian
Suites: $codename $codename-updates"

# The private configuration lands in the cache and points apt nowhere else.
DEBIAN_SOURCE_APT_ETC=$tmp/a debian_source_setup "$tmp/cache"
expect "private sources file" "$(ls "$tmp/cache/apt/sources.list.d")" "deb-src.sources"
expect "apt options name only the cache" \
  "$(printf '%s\n' "${debian_source_apt[@]}" | grep -c "^Dir::" )" "6"
printf '%s\n' "${debian_source_apt[@]}" | grep '^Dir::' | grep -v -e "=$tmp/cache/apt" -e '=$' &&
  { echo "FAIL: an apt folder outside the cache"; fail=1; }

# A tree already unpacked is found without apt: apt-get here fails loudly.
mkdir -p "$tmp/bin" "$tmp/cache/libfoo/libfoo-1.0/debian"
printf '#!/bin/sh\necho "apt-get ran" >&2\nexit 1\n' >"$tmp/bin/apt-get"
chmod +x "$tmp/bin/apt-get"
printf 'libfoo (1.0-2) bookworm; urgency=medium\n\n  * x\n\n -- A <a@example.org>  Mon, 01 Jan 2024 00:00:00 +0000\n' \
  >"$tmp/cache/libfoo/libfoo-1.0/debian/changelog"
echo "libfoo/libfoo-1.0" >"$tmp/cache/libfoo.dir"
expect "cached tree found" "$(PATH=$tmp/bin:$PATH debian_source "$tmp/cache" libfoo)" "$tmp/cache/libfoo/libfoo-1.0"
expect "cached tree of the asked version found" \
  "$(PATH=$tmp/bin:$PATH debian_source "$tmp/cache" libfoo=1.0-2)" "$tmp/cache/libfoo/libfoo-1.0"
got=$(PATH=$tmp/bin:$PATH debian_source "$tmp/cache" libfoo=1.0-3 2>&1) && status=0 || status=$?
expect "another version goes to apt (and fails here, leaving the tree)" \
  "$status $(echo "$got" | grep -c 'apt-get ran') $(cat "$tmp/cache/libfoo.dir")" "1 1 libfoo/libfoo-1.0"
[ -d "$tmp/cache/libfoo/libfoo-1.0" ] || { echo "FAIL: the cached tree went"; fail=1; }

[ "$fail" -eq 0 ] || exit 1
echo "debian-source checks passed"
