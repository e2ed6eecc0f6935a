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
# The leak checks stop the program's threads through ptrace at its end; a machine that forbids
# that (some containers do) cannot run them, and the sanitizers' other checks still run there.
leaks=1
probe=$(mktemp -d)
printf 'int main(void) { return 0; }\n' >"$probe/probe.c"
if ! { cc -fsanitize=address "$probe/probe.c" -o "$probe/probe" &&
  ASAN_OPTIONS=detect_leaks=1 "$probe/probe"; } >/dev/null 2>&1; then
  leaks=0
  echo "test.sh: leak checks cannot run on this machine; the sanitizers' other checks still do" >&2
fi
rm -rf "$probe"
# Run as root, some tests start the programs as nobody, who must read the suppressions too,
# wherever the tree lies (a clone in a private folder, say).
suppressions=$(mktemp)
cp "$here/tests/lsan.supp" "$suppressions"
chmod 644 "$suppressions"
(cd "$here" && cmake --preset asan -DZELVRAND_WERROR=ON -DZELVRAND_BENCH=OFF &&
  cmake --build --preset asan -j"$(nproc)" &&
  ASAN_OPTIONS=detect_leaks=$leaks \
    LSAN_OPTIONS="suppressions=$suppressions:print_suppressions=0" \
    ctest --test-dir build-asan --output-on-failure -j"$jobs" --timeout 600 \
    -LE 'e2e|web|package') || status=1
rm -f "$suppressions"
ctest --output-on-failure --timeout 600 -L 'e2e|web' || status=1
# The Windows build, cross-built and tested under Wine (its unit tests, the golden traces, the
# game from its zip in a real window).
bash "$here/scripts/windows.sh" test "$build" || status=1
exit $status
