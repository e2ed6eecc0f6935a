// Pixel maps for the browser tests: PNG screenshots and PPM pictures as { width, height,
// rgba }, and the helpers the checks use.
import { inflateSync } from 'node:zlib';

// Decodes the 8-bit, non-interlaced RGB and RGBA PNGs that Chromium's screenshots are.
export function decodePng(buffer) {
  const data = Buffer.from(buffer);
  if (!data.subarray(0, 8).equals(Buffer.from([137, 80, 78, 71, 13, 10, 26, 10])))
    throw new Error('not a PNG');
  let width = 0, height = 0, channels = 0;
  const idat = [];
  for (let at = 8; at < data.length;) {
    const length = data.readUInt32BE(at);
    const type = data.toString('latin1', at + 4, at + 8);
    const body = data.subarray(at + 8, at + 8 + length);
    if (type === 'IHDR') {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      const [depth, colour, , , interlace] = body.subarray(8, 13);
      channels = { 2: 3, 6: 4 }[colour];
      if (depth !== 8 || !channels || interlace !== 0)
        throw new Error(`PNG kind not handled: depth ${depth}, colour ${colour}`);
    } else if (type === 'IDAT') {
      idat.push(body);
    } else if (type === 'IEND') {
      break;
    }
    at += 12 + length;
  }
  const raw = inflateSync(Buffer.concat(idat));
  const stride = width * channels;
  const out = new Uint8Array(width * height * channels);
  for (let y = 0; y < height; ++y) {
    const filter = raw[y * (stride + 1)];
    const line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    const row = out.subarray(y * stride, (y + 1) * stride);
    const up = y > 0 ? out.subarray((y - 1) * stride, y * stride) : new Uint8Array(stride);
    for (let i = 0; i < stride; ++i) {
      const a = i >= channels ? row[i - channels] : 0;
      const b = up[i];
      const c = i >= channels ? up[i - channels] : 0;
      let v = line[i];
      if (filter === 1) v += a;
      else if (filter === 2) v += b;
      else if (filter === 3) v += (a + b) >> 1;
      else if (filter === 4) {
        const p = a + b - c;
        const pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
        v += pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
      } else if (filter !== 0) throw new Error(`PNG filter ${filter}`);
      row[i] = v & 255;
    }
  }
  return toRgba(width, height, channels, out);
}

// Decodes a binary PPM (P6, maxval 255).
export function decodePpm(buffer) {
  const data = Buffer.from(buffer);
  const header = data.toString('latin1', 0, 64).match(/^P6\s+(\d+)\s+(\d+)\s+255\s/);
  if (!header) throw new Error('not a P6 PPM');
  const [, width, height] = header.map(Number);
  return toRgba(width, height, 3, data.subarray(header[0].length));
}

// Decodes the uncompressed 24-bit BMPs that the simulator writes (bottom-up or top-down rows,
// each padded to four bytes).
export function decodeBmp(buffer) {
  const data = Buffer.from(buffer);
  if (data.toString('latin1', 0, 2) !== 'BM') throw new Error('not a BMP');
  const offset = data.readUInt32LE(10);
  const width = data.readInt32LE(18);
  const rawHeight = data.readInt32LE(22);
  const bits = data.readUInt16LE(28);
  const compression = data.readUInt32LE(30);
  if (bits !== 24 || compression !== 0) throw new Error(`BMP kind not handled: ${bits} bits`);
  const height = Math.abs(rawHeight);
  const stride = Math.ceil((width * 3) / 4) * 4;
  const rgb = new Uint8Array(width * height * 3);
  for (let y = 0; y < height; ++y) {
    const row = offset + (rawHeight > 0 ? height - 1 - y : y) * stride;
    for (let x = 0; x < width; ++x) {
      rgb[(y * width + x) * 3] = data[row + x * 3 + 2];
      rgb[(y * width + x) * 3 + 1] = data[row + x * 3 + 1];
      rgb[(y * width + x) * 3 + 2] = data[row + x * 3];
    }
  }
  return toRgba(width, height, 3, rgb);
}

function toRgba(width, height, channels, pixels) {
  const rgba = new Uint8Array(width * height * 4);
  for (let i = 0; i < width * height; ++i) {
    rgba[i * 4] = pixels[i * channels];
    rgba[i * 4 + 1] = pixels[i * channels + 1];
    rgba[i * 4 + 2] = pixels[i * channels + 2];
    rgba[i * 4 + 3] = channels === 4 ? pixels[i * channels + 3] : 255;
  }
  return { width, height, rgba };
}

export function pixel(map, x, y) {
  const i = (y * map.width + x) * 4;
  return [map.rgba[i], map.rgba[i + 1], map.rgba[i + 2]];
}

// How many pixels in rows [y0, y1) satisfy test(r, g, b).
export function countIn(map, y0, y1, test) {
  let n = 0;
  for (let y = y0; y < y1; ++y)
    for (let x = 0; x < map.width; ++x) if (test(...pixel(map, x, y))) ++n;
  return n;
}

// Pixels of the w by h area at (x0, y0) whose colour differs between two maps: how many, and
// the first one.
export function areaDifferences(a, b, x0, y0, w, h) {
  let count = 0, first = '';
  for (let y = y0; y < y0 + h; ++y)
    for (let x = x0; x < x0 + w; ++x) {
      const p = pixel(a, x, y), q = pixel(b, x, y);
      if (p.every((v, i) => v === q[i])) continue;
      if (count++ === 0) first = `(${x}, ${y}): ${p} against ${q}`;
    }
  return { count, first };
}

// Pixels in rows [y0, y1) whose colour differs between two maps of one size: how many, the
// largest difference in one channel, and the first one.
export function differences(a, b, y0 = 0, y1 = a.height) {
  if (a.width !== b.width || a.height !== b.height)
    return {
      count: Infinity, largest: Infinity,
      first: `size ${a.width}x${a.height} against ${b.width}x${b.height}`,
    };
  let count = 0, largest = 0, first = '';
  for (let y = y0; y < y1; ++y)
    for (let x = 0; x < a.width; ++x) {
      const p = pixel(a, x, y), q = pixel(b, x, y);
      const d = Math.max(...p.map((v, i) => Math.abs(v - q[i])));
      if (d === 0) continue;
      if (count++ === 0) first = `(${x}, ${y}): ${p} against ${q}`;
      largest = Math.max(largest, d);
    }
  return { count, largest, first };
}
