#!/usr/bin/env bash
# The whole site of the browser build (every file a server hands out, its precompressed copies
# aside) stays within 3 MiB, and it is the site: the page, its program, the bundled faces, the
# touch controls, the manifest with its icons and the service worker are all there. Every
# FILE.gz and FILE.br beside a file holds exactly that file (the page and its program have
# both, .br where Debian's brotli is there). Prints what a browser that takes brotli transfers.
#
#   bash tests/web/site_size.sh SITE_DIR
set -euo pipefail
site=${1:?usage: $0 SITE_DIR}
limit=$((3 * 1024 * 1024))
fail=0
for file in index.html zelvrand.js zelvrand.wasm fonts/ZelvrandSans.ttf fonts/ZelvrandGothic.ttf \
  fonts/FONTS-LICENSE.txt touch.js manifest.webmanifest sw.js icons/icon-192.png icons/icon-512.png; do
  [ -s "$site/$file" ] || { echo "FAIL: the site has no $file"; fail=1; }
done
for file in index.html zelvrand.js zelvrand.wasm; do
  [ -s "$site/$file.gz" ] || { echo "FAIL: the site has no $file.gz"; fail=1; }
  if command -v brotli >/dev/null; then
    [ -s "$site/$file.br" ] || { echo "FAIL: the site has no $file.br"; fail=1; }
  fi
done
total=0 sent=0
while IFS= read -r -d '' file; do
  size=$(stat -c %s "$file")
  total=$((total + size))
  out=$size how=plain
  if [ -f "$file.gz" ]; then
    if gzip -dc "$file.gz" | cmp -s - "$file"; then
      out=$(stat -c %s "$file.gz") how=gzip
    else
      echo "FAIL: ${file#"$site"/}.gz does not hold ${file#"$site"/}"
      fail=1
    fi
  fi
  if [ -f "$file.br" ]; then
    if command -v brotli >/dev/null && brotli -dc "$file.br" | cmp -s - "$file"; then
      out=$(stat -c %s "$file.br") how=br
    else
      echo "FAIL: ${file#"$site"/}.br does not hold ${file#"$site"/} (or no brotli to read it)"
      fail=1
    fi
  fi
  sent=$((sent + out))
  printf '%10d  %10d %-5s %s\n' "$size" "$out" "$how" "${file#"$site"/}"
done < <(find "$site" -type f ! -name '*.gz' ! -name '*.br' -print0 | sort -z)
echo "the site sends $sent bytes compressed ($total bytes plain)"
if [ "$total" -le "$limit" ]; then
  echo "ok: the site is $total bytes, within $limit (3 MiB)"
else
  echo "FAIL: the site is $total bytes, over $limit (3 MiB)"
  fail=1
fi
exit "$fail"
