#!/usr/bin/env bash
# Installs the Debian packages Zelvrand needs, where missing.
#   install-deps.sh          everything: build and play, the tests, benchmarks and packaging
#   install-deps.sh --play   only what building and playing the game needs
set -euo pipefail
play=(
  build-essential cmake pkg-config
  libsdl2-dev libsdl2-ttf-dev libfontconfig-dev libx11-dev
  fonts-dejavu-core fonts-ipafont-gothic
)
test=(
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth xdotool x11-utils x11-xserver-utils openbox wmctrl imagemagick python3 python3-fonttools
  desktop-file-utils appstream dpkg-dev debhelper file lintian man-db
)
case "${1:-}" in
  --play) packages=("${play[@]}") ;;
  "") packages=("${play[@]}" "${test[@]}") ;;
  *)
    echo "usage: install-deps.sh [--play]" >&2
    exit 2
    ;;
esac
source "$(dirname "$0")/lib/packages.sh"
ensure_packages "${packages[@]}"
