#!/usr/bin/env bash
# The browser build in headless Chromium (tests/web/page.mjs, or another test of the page's
# that takes the same arguments), against frames the native simulator draws.
#
#   bash tests/web/page.sh WEB_BUILD_DIR NATIVE_SIM [TEST.mjs]
#
# WEB_BUILD_DIR is what scripts/web.sh --build-only made (build-web); NATIVE_SIM is the
# zelvrand-sim of a desktop build. Installs Chromium, node and npm when missing and the test's
# npm packages from the lockfile.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
source "$root/scripts/lib/packages.sh"
if [ $# -lt 2 ] || [ $# -gt 3 ]; then
  echo "usage: $0 WEB_BUILD_DIR NATIVE_SIM [TEST.mjs]" >&2
  exit 2
fi
web=$(cd "$1" && pwd)
sim=$(realpath "$2")
test=${3:-page.mjs}
[ -f "$web/site/index.html" ] || { echo "FAIL: no page in $web/site (scripts/web.sh --build-only)"; exit 1; }

ensure_packages chromium nodejs
[ "$test" != firefox.mjs ] || ensure_packages firefox-esr
command -v npm >/dev/null || ensure_packages npm
(
  cd "$here"
  # Two tests may ask at once; the lockfile decides what is installed.
  exec 9<"$here/package-lock.json"
  flock 9
  if [ ! -d node_modules/puppeteer-core ] || [ package-lock.json -nt node_modules/.package-lock.json ]; then
    npm ci --no-audit --no-fund
  fi
)

references=$(mktemp -d)
trap 'rm -rf "$references"' EXIT
(
  cd "$references"
  "$sim" --ticks 1 --frame 1:title.bmp >/dev/null
  printf '1 space\n' >keys.txt
  "$sim" --ticks 15 --input keys.txt --frame 15:game.bmp >/dev/null
)
node "$here/$test" "$web/site" "$references"
