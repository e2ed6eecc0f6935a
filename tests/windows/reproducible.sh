#!/usr/bin/env bash
# Two builds of one commit give the same zip and the same installer, byte for byte: the game
# is built and packed a second time in a folder of its own (on the libraries already built in
# build-windows/deps) and both files are compared with the first build's.
#
#   bash tests/windows/reproducible.sh BUILD     (BUILD: build-windows, as scripts/windows.sh leaves it)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=$(cd "$1" && pwd)
again=$build/again
start=$SECONDS
# From nothing: only the libraries are shared.
rm -rf "$again"
bash "$root/scripts/windows.sh" package "$again" >"$build/again.log" 2>&1 ||
  { tail -n 30 "$build/again.log" >&2; echo "FAIL: the second build failed" >&2; exit 1; }
status=0
for file in Zelvrand-win64.zip Zelvrand-setup.exe; do
  if cmp "$build/$file" "$again/$file"; then
    echo "ok: $file is the same in both builds ($(stat -c %s "$build/$file") bytes)"
  else
    echo "FAIL: $file differs between two builds of the same sources" >&2
    status=1
  fi
done
echo "second build in $((SECONDS - start)) s"
exit $status
