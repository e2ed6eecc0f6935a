#!/usr/bin/env python3
"""Finishes the browser build's site (cmake/Web.cmake runs it once every file is in place):

    tools/web-site.py SOURCE_DIR SITE_DIR

- index.html from SOURCE_DIR/index.html, with the program's size for the loading indicator;
- the icons' PNGs (written by zelvrand-icon-png with stored blocks) deflated for real, their
  pixels unchanged;
- sw.js from SOURCE_DIR/sw.js, with the list of the site's files and a version made from their
  contents, so that a new build replaces the offline copy and the same build keeps it;
- beside every file that compresses, FILE.gz (gzip -9) and FILE.br (brotli, where the brotli
  command is there), for servers that send precompressed files; stale ones are removed.

Every output depends only on the inputs: two runs on the same files give the same bytes.
"""
import gzip
import hashlib
import io
import json
import os
import shutil
import struct
import subprocess
import sys
import zlib

COMPRESSED_KINDS = ('.png',)
SKIPPED = ('.gz', '.br')


def site_files(site):
    found = []
    for folder, _, names in os.walk(site):
        for name in names:
            path = os.path.relpath(os.path.join(folder, name), site).replace(os.sep, '/')
            if not path.endswith(SKIPPED):
                found.append(path)
    return sorted(found)


def deflate_png(path):
    data = open(path, 'rb').read()
    if data[:8] != b'\x89PNG\r\n\x1a\n':
        sys.exit(f'web-site: {path} is not a PNG')
    chunks, idat, at = [], b'', 8
    while at < len(data):
        length, kind = struct.unpack('>I4s', data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        at += 12 + length
        if kind == b'IDAT':
            if not idat:
                chunks.append((b'IDAT', None))
            idat += body
        else:
            chunks.append((kind, body))
    packed = zlib.compress(zlib.decompress(idat), 9)
    out = io.BytesIO()
    out.write(data[:8])
    for kind, body in chunks:
        body = packed if body is None else body
        out.write(struct.pack('>I', len(body)) + kind + body)
        out.write(struct.pack('>I', zlib.crc32(kind + body) & 0xFFFFFFFF))
    write_if_changed(path, out.getvalue())


def write_if_changed(path, data):
    if os.path.exists(path) and open(path, 'rb').read() == data:
        return
    open(path, 'wb').write(data)


def main():
    if len(sys.argv) != 3:
        sys.exit('usage: web-site.py SOURCE_DIR SITE_DIR')
    source, site = sys.argv[1:]

    page = open(os.path.join(source, 'index.html'), encoding='utf-8').read()
    wasm = os.path.getsize(os.path.join(site, 'zelvrand.wasm'))
    write_if_changed(os.path.join(site, 'index.html'),
                     page.replace('@ZELVRAND_WASM_BYTES@', str(wasm)).encode('utf-8'))

    icons = os.path.join(site, 'icons')
    for name in sorted(os.listdir(icons)) if os.path.isdir(icons) else []:
        if name.endswith('.png'):
            deflate_png(os.path.join(icons, name))

    files = [f for f in site_files(site) if f != 'sw.js']
    digest = hashlib.sha256()
    for f in files:
        digest.update(f.encode('utf-8') + b'\0')
        digest.update(open(os.path.join(site, f), 'rb').read())
    worker = open(os.path.join(source, 'sw.js'), encoding='utf-8').read()
    worker = worker.replace('@VERSION@', digest.hexdigest()[:16])
    worker = worker.replace('@FILES@', json.dumps(['./'] + files))
    write_if_changed(os.path.join(site, 'sw.js'), worker.encode('utf-8'))

    brotli = shutil.which('brotli')
    for f in site_files(site):
        path = os.path.join(site, f)
        plain = open(path, 'rb').read()
        packed = {}
        if not f.endswith(COMPRESSED_KINDS):
            out = io.BytesIO()
            with gzip.GzipFile(filename='', mode='wb', fileobj=out, compresslevel=9, mtime=0) as g:
                g.write(plain)
            packed['.gz'] = out.getvalue()
            if brotli:
                packed['.br'] = subprocess.run([brotli, '-c', '-q', '11', path], check=True,
                                               stdout=subprocess.PIPE).stdout
        for suffix in SKIPPED:
            if suffix in packed and len(packed[suffix]) < len(plain):
                write_if_changed(path + suffix, packed[suffix])
            elif os.path.exists(path + suffix):
                os.remove(path + suffix)


if __name__ == '__main__':
    main()
