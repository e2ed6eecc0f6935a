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
  xvfb xauth xdotool x11-utils x11-xserver-utils openbox imagemagick python3 python3-fonttools
  desktop-file-utils appstream dpkg-dev man-db
)
case "${1:-}" in
  --play) packages=("${play[@]}") ;;
  "") packages=("${play[@]}" "${test[@]}") ;;
  *)
    echo "usage: install-deps.sh [--play]" >&2
    exit 2
    ;;
esac
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi
echo "Installing: ${missing[*]}"
sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
"${sudo_cmd[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
