#!/usr/bin/env bash
# Sets up a fresh Debian machine, builds everything and runs every test headless.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
bash "$here/scripts/install-deps.sh"
# The browser build, whose tests run below with the others (its libraries are cached in
# build-web/deps).
ZELVRAND_WERROR=ON bash "$here/scripts/web.sh" --build-only
build="$here/build-test"
cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZELVRAND_WERROR=ON \
  -DZELVRAND_WEB_BUILD="$here/build-web"
cmake --build "$build" -j"$(nproc)"
cd "$build"
# Unit tests run on SDL's dummy drivers (set per test), in parallel. The real-window tests
# start their own Xvfb and time real key presses, and the page's test plays in Chromium, so
# they run one at a time afterwards.
jobs=$(( $(nproc) > 8 ? 8 : $(nproc) ))
status=0
ctest --output-on-failure -j"$jobs" --timeout 600 -LE 'e2e|web' || status=1
# The unit tests once more under the address and undefined-behaviour sanitizers, with leak
# checks (the asan preset, in build-asan/): freed memory used, say while the program ends, fails
# here even where the optimised build happens to survive it. The package is the optimised
# build's to test.
(cd "$here" && cmake --preset asan -DZELVRAND_WERROR=ON -DZELVRAND_BENCH=OFF &&
  cmake --build --preset asan -j"$(nproc)" &&
  ctest --preset asan -j"$jobs" --timeout 600 -LE 'e2e|web|package') || status=1
ctest --output-on-failure --timeout 600 -L 'e2e|web' || status=1
# The Windows build, cross-built and tested under Wine (its unit tests, the golden traces, the
# game from its zip in a real window).
bash "$here/scripts/windows.sh" test "$build" || status=1
exit $status
