#!/usr/bin/env bash
# The whole site of the browser build (every file a server hands out) stays within 3 MiB, and
# it is the site: the page, its program and the bundled faces are all there.
#
#   bash tests/web/site_size.sh SITE_DIR
set -euo pipefail
site=${1:?usage: $0 SITE_DIR}
limit=$((3 * 1024 * 1024))
fail=0
for file in index.html zelvrand.js zelvrand.wasm fonts/ZelvrandSans.ttf fonts/ZelvrandGothic.ttf \
  fonts/FONTS-LICENSE.txt; do
  [ -s "$site/$file" ] || { echo "FAIL: the site has no $file"; fail=1; }
done
total=0
while IFS= read -r -d '' file; do
  size=$(stat -c %s "$file")
  total=$((total + size))
  printf '%10d  %s\n' "$size" "${file#"$site"/}"
done < <(find "$site" -type f -print0 | sort -z)
if [ "$total" -le "$limit" ]; then
  echo "ok: the site is $total bytes, within $limit (3 MiB)"
else
  echo "FAIL: the site is $total bytes, over $limit (3 MiB)"
  fail=1
fi
exit "$fail"
