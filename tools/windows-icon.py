#!/usr/bin/env python3
"""Writes the Windows program icon: the sizes Windows asks for, made from the program icon.

    windows-icon.py ICON.ico OUTPUT.ico

The program icon is one 32 x 32 picture of pixel lettering in a clear margin. Every size
is made from it by whole factors only, so that no pixel is smeared over two:
  32   the picture itself;
  24   the lettering's own pixels, with the clear margin cut down (it is 23 x 20 pixels);
  48   that 24-pixel picture with every pixel doubled;
  256  the 32-pixel picture with every pixel repeated 8 times (stored as PNG, as Windows
       expects of its largest size);
  16   the 32-pixel picture halved: each pixel takes the share of its four that is lettering
       as its opacity, in the lettering's colour. The lettering is one pixel thin, so some
       pixels are part-covered whatever is done; of the four ways the 2 x 2 blocks can lie
       on it (the lettering moved by no pixel or one each way, inside its clear margin), the
       one that leaves the most pixels wholly opaque or wholly clear is taken.
Windows would otherwise make the 16-pixel picture (title bar, task bar, small lists) by
resampling the 32-pixel one itself, and blow the 32-pixel one up for its large views.
The output depends on the input alone, byte for byte.
"""
import os
import struct
import sys
import zlib


def fail(message):
    sys.stderr.write("windows-icon.py: %s\n" % message)
    sys.exit(1)


def read_icon(path):
    """The first picture of an .ico file as rows of (r, g, b, a), top row first."""
    with open(path, "rb") as f:
        data = f.read()
    if len(data) < 22 or struct.unpack_from("<HHH", data) != (0, 1, 1):
        fail("%s: not an icon file with one picture" % path)
    width, height, _, _, _, bits, size, offset = struct.unpack_from("<BBBBHHII", data, 6)
    width, height = width or 256, height or 256
    header = struct.unpack_from("<IiiHHI", data, offset)
    if header[0] != 40 or header[1] != width or header[2] != 2 * height or bits != 32:
        fail("%s: the picture is not a %dx%d bitmap of 32 bits a pixel" % (path, width, height))
    pixels = data[offset + 40 : offset + 40 + width * height * 4]
    rows = []
    for y in range(height - 1, -1, -1):
        row = []
        for x in range(width):
            b, g, r, a = pixels[(y * width + x) * 4 : (y * width + x) * 4 + 4]
            row.append((r, g, b, a))
        rows.append(row)
    return rows


def enlarge(rows, factor):
    out = []
    for row in rows:
        wide = [p for p in row for _ in range(factor)]
        out.extend([list(wide) for _ in range(factor)])
    return out


def crop(rows, x0, y0, size):
    return [row[x0 : x0 + size] for row in rows[y0 : y0 + size]]


def lettering_box(rows):
    """The smallest box holding every pixel that is not clear: (left, top, right, bottom)."""
    xs = [x for row in rows for x, p in enumerate(row) if p[3]]
    ys = [y for y, row in enumerate(rows) for p in row if p[3]]
    if not xs:
        fail("the icon is clear all over")
    return min(xs), min(ys), max(xs), max(ys)


def colour_of(rows):
    colours = {p[:3] for row in rows for p in row if p[3]}
    if len(colours) != 1:
        fail("the lettering is not of one colour")
    return colours.pop()


def halve(rows, dx, dy):
    """The picture moved by (dx, dy) and halved, each pixel as opaque as its four are covered."""
    size = len(rows)
    colour = colour_of(rows)

    def alpha(x, y):
        x, y = x - dx, y - dy
        return rows[y][x][3] if 0 <= x < size and 0 <= y < size else 0

    out = []
    for y in range(0, size, 2):
        row = []
        for x in range(0, size, 2):
            total = alpha(x, y) + alpha(x + 1, y) + alpha(x, y + 1) + alpha(x + 1, y + 1)
            a = (total + 2) // 4
            row.append(colour + (a,) if a else (0, 0, 0, 0))
        out.append(row)
    return out


def sharpest_half(rows):
    left, top, right, bottom = lettering_box(rows)
    size = len(rows)
    best = None
    for dy in (0, 1):
        for dx in (0, 1):
            if right + dx >= size or bottom + dy >= size:
                continue
            half = halve(rows, dx, dy)
            whole = sum(1 for row in half for p in row if p[3] in (0, 255))
            if best is None or whole > best[0]:
                best = (whole, half)
    return best[1]


def bitmap(rows):
    """An icon picture as Windows stores the smaller sizes: a bottom-up 32-bit bitmap with its
    1-bit mask (set where the picture is clear)."""
    size = len(rows)
    mask_stride = ((size + 31) // 32) * 4
    colour = bytearray()
    mask = bytearray()
    for row in reversed(rows):
        for r, g, b, a in row:
            colour += bytes((b, g, r, a))
        bits = bytearray(mask_stride)
        for x, p in enumerate(row):
            if p[3] == 0:
                bits[x // 8] |= 0x80 >> (x % 8)
        mask += bits
    header = struct.pack("<IiiHHIIiiII", 40, size, 2 * size, 1, 32, 0,
                         len(colour) + len(mask), 0, 0, 0, 0)
    return header + colour + mask


def png(rows):
    size = len(rows)
    raw = b"".join(b"\0" + bytes(c for p in row for c in p) for row in rows)

    def chunk(kind, body):
        return (struct.pack(">I", len(body)) + kind + body +
                struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF))

    return (b"\x89PNG\r\n\x1a\n" +
            chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def main():
    if len(sys.argv) != 3:
        sys.stderr.write("usage: windows-icon.py ICON.ico OUTPUT.ico\n")
        sys.exit(2)
    source = read_icon(sys.argv[1])
    if len(source) != 32:
        fail("the program icon is not 32 x 32")
    left, top, right, bottom = lettering_box(source)
    if right - left >= 24 or bottom - top >= 24:
        fail("the lettering does not fit in 24 x 24")
    # The 24-pixel window keeps the lettering where it sits in the 32-pixel picture as far as
    # whole pixels allow: the clear margin is shared out as it is there.
    x0 = left - ((24 - (right - left + 1)) * left) // (left + 31 - right)
    y0 = top - ((24 - (bottom - top + 1)) * top) // (top + 31 - bottom)
    small = crop(source, x0, y0, 24)
    pictures = [
        (16, bitmap(sharpest_half(source))),
        (24, bitmap(small)),
        (32, bitmap(source)),
        (48, bitmap(enlarge(small, 2))),
        (256, png(enlarge(source, 8))),
    ]
    offset = 6 + 16 * len(pictures)
    directory = struct.pack("<HHH", 0, 1, len(pictures))
    for size, body in pictures:
        directory += struct.pack("<BBBBHHII", size % 256, size % 256, 0, 0, 1, 32, len(body), offset)
        offset += len(body)
    with open(sys.argv[2] + ".part", "wb") as f:
        f.write(directory + b"".join(body for _, body in pictures))
    os.replace(sys.argv[2] + ".part", sys.argv[2])


if __name__ == "__main__":
    main()
