#!/usr/bin/env bash
# The Windows build's tests, under Wine in a prefix of its own on an Xvfb display of its own:
#   1. the unit tests, cross-built (ctest -L wine in BUILD/game), with the count of cases passed;
#   2. the golden traces, replayed by the Linux build's test_golden through zelvrand-sim.exe;
#   3. the game from the zip, in a real window (tests/windows/game.sh);
#   4. the boxes as Windows' own behave: owned, modal, held keys, the box of a fatal error
#      (tests/windows/boxes.sh);
#   5. the installer: install, play, update and uninstall (tests/windows/install.sh);
#   6. a second build of the same sources gives the same zip and installer
#      (tests/windows/reproducible.sh).
# Wine, Xvfb and the game are ended by their process ids (and wineserver -k for this prefix).
#
#   bash tests/windows/run.sh BUILD NATIVE_BUILD
#     BUILD         build-windows, as scripts/windows.sh leaves it
#     NATIVE_BUILD  the Linux build with test_golden, zelvrand-sim and zelvrand-msgbox
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
source "$root/scripts/lib/packages.sh"
if [ $# -ne 2 ]; then
  echo "usage: run.sh BUILD NATIVE_BUILD" >&2
  exit 2
fi
build=$(cd "$1" && pwd)
native=$(cd "$2" && pwd)
for tool in test_golden zelvrand-sim zelvrand-msgbox; do
  [ -x "$native/$tool" ] || { echo "run.sh: $native/$tool is missing: build the Linux build first" >&2; exit 2; }
done
ensure_packages wine64 xvfb xauth xdotool x11-utils imagemagick python3 icoutils

source "$root/tests/e2e/lib.sh"
export WINE=/usr/lib/wine/wine64 WINEPREFIX=$E2E_TMP/prefix WINEDEBUG=-all
# Wine gives Windows programs the file names of Linux in the locale's encoding: without a UTF-8
# one (a fresh machine has no LANG) the tests' folders with Japanese names cannot be made.
export LC_ALL=C.UTF-8
# No downloads of Wine's .NET and HTML engines, and no dialogs asking for them; no menu
# entries in this machine's desktop for what the tests install.
export WINEDLLOVERRIDES="mscoree=;mshtml=;winemenubuilder.exe=d"
# The wineserver of this prefix keeps its socket in /tmp/wine-XXXXXX/server-DEV-INODE (the
# prefix's device and inode, in hex), which stays after the server has ended: it goes with the
# prefix, and so does its folder once nothing else is in it.
wine_server_cleanup() {
  local id dir
  id=$(stat -c '%D %i' "$WINEPREFIX" 2>/dev/null) || return 0
  id="server-${id% *}-$(printf '%x' "${id#* }")"
  for dir in /tmp/wine-* "/tmp/.wine-$(id -u)"; do
    [ -d "$dir/$id" ] || continue
    rm -rf "${dir:?}/$id"
    rmdir "$dir" 2>/dev/null || true
  done
}
windows_cleanup() {
  local status=$?
  /usr/lib/wine/wineserver -k 2>/dev/null || true
  wine_server_cleanup
  e2e_cleanup "$status"
}
trap windows_cleanup EXIT
start_xvfb
start=$SECONDS
"$WINE" wineboot -i </dev/null >"$E2E_TMP/wineboot.log" 2>&1 || fail "wineboot: $(cat "$E2E_TMP/wineboot.log")"
echo "wine prefix made in $((SECONDS - start)) s"

status=0
echo "== unit tests under Wine"
results=$E2E_TMP/gtest
mkdir -p "$results"
jobs=$(deps_jobs)
(cd "$build/game" && GTEST_OUTPUT="xml:Z:${results//\//\\}\\" ctest -L wine -j"$jobs" \
  --output-on-failure --timeout 600) || status=1
/usr/bin/python3 - "$results" <<'PY' || status=1
import glob, sys, xml.etree.ElementTree as ET
total = failed = skipped = 0
files = glob.glob(sys.argv[1] + "/*.xml")
for f in files:
    for case in ET.parse(f).getroot().iter("testcase"):
        total += 1
        if case.find("failure") is not None or case.find("error") is not None:
            failed += 1
        elif case.find("skipped") is not None or case.get("result") == "skipped":
            skipped += 1
print(f"unit tests under Wine: {total - failed - skipped} of {total} cases passed, {skipped} skipped, "
      f"{failed} failed, in {len(files)} programs")
sys.exit(1 if failed or not files else 0)
PY

echo "== golden traces through zelvrand-sim.exe"
ZELVRAND_SIM="$WINE $build/game/zelvrand-sim.exe" "$native/test_golden" || status=1

echo "== the game from the zip in a real window"
bash "$here/game.sh" "$build" "$native" || status=1

echo "== the boxes"
bash "$here/boxes.sh" "$build" || status=1

echo "== the installer"
bash "$here/install.sh" "$build" "$native" || status=1

echo "== two builds"
bash "$here/reproducible.sh" "$build" || status=1

[ "$status" -eq 0 ] && echo "windows tests: passed" || echo "windows tests: FAILED"
exit "$status"
