#!/usr/bin/env bash
# Sets up a fresh Debian machine, builds Zelvrand and starts it.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
bash "$here/scripts/install-deps.sh"
cmake -S "$here" -B "$here/build-release" -DCMAKE_BUILD_TYPE=Release -DZELVRAND_TESTS=OFF -DZELVRAND_BENCH=OFF
cmake --build "$here/build-release" -j"$(nproc)" --target zelvrand
exec "$here/build-release/zelvrand"
