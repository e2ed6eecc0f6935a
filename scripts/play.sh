#!/usr/bin/env bash
# Sets up a fresh Debian machine with what the game needs, builds Zelvrand into build-play/
# and starts it from the current folder (where it keeps Lank.dat).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
bash "$here/scripts/install-deps.sh" --play
cmake -S "$here" -B "$here/build-play" -DCMAKE_BUILD_TYPE=Release -DZELVRAND_TESTS=OFF -DZELVRAND_BENCH=OFF
cmake --build "$here/build-play" -j"$(nproc)" --target zelvrand
exec "$here/build-play/zelvrand"
