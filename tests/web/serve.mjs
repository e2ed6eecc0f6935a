// A static file server for the browser build, on 127.0.0.1 only, as a real site serves it: the
// precompressed FILE.br or FILE.gz beside a file where the browser takes it (Content-Encoding,
// Vary), validators (ETag, Last-Modified; a request that has the file gets 304) and a short
// cache lifetime (the page and its service worker are checked again on every load).
//
//   node tests/web/serve.mjs DIR [PORT]     serves DIR until interrupted (PORT 0: any free one)
//   import { serve } from './serve.mjs'     await serve(dir, port) gives { server, url }
import { createServer } from 'node:http';
import { readFile, stat } from 'node:fs/promises';
import { extname, join, resolve, sep } from 'node:path';
import { pathToFileURL } from 'node:url';

const types = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.mjs': 'text/javascript; charset=utf-8',
  '.wasm': 'application/wasm',
  '.data': 'application/octet-stream',
  '.ttf': 'font/ttf',
  '.png': 'image/png',
  '.ico': 'image/x-icon',
  '.json': 'application/json',
  '.webmanifest': 'application/manifest+json',
  '.txt': 'text/plain; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
};

// The encodings the request accepts, best first, of those the site has files for.
function encodings(header) {
  const accepted = new Map();
  for (const part of (header ?? '').split(',')) {
    const [name, ...params] = part.trim().toLowerCase().split(';');
    const q = params.map((p) => p.trim()).find((p) => p.startsWith('q='));
    accepted.set(name, q ? Number(q.slice(2)) : 1);
  }
  const star = accepted.get('*') ?? 0;
  return [['br', '.br'], ['gzip', '.gz']].filter(([name]) => (accepted.get(name) ?? star) > 0);
}

async function regularFile(path) {
  try {
    const info = await stat(path);
    return info.isFile() ? info : null;
  } catch {
    return null;
  }
}

export function serve(dir, port = 0) {
  const root = resolve(dir);
  const server = createServer(async (req, res) => {
    if (req.method !== 'GET' && req.method !== 'HEAD') {
      res.writeHead(405, { Allow: 'GET, HEAD' }).end();
      return;
    }
    // The path as sent, runs of slashes taken as one (`GET //` is the page).
    let path = req.url.split(/[?#]/)[0];
    try {
      if (!path.startsWith('/')) throw new Error('not a path');
      path = decodeURIComponent(path.replace(/\/{2,}/g, '/'));
    } catch {
      res.writeHead(400).end();
      return;
    }
    if (path.endsWith('/')) path += 'index.html';
    const file = resolve(join(root, path));
    // Nothing outside the served folder, whatever the request's dots and slashes say.
    if (file !== root && !file.startsWith(root + sep)) {
      res.writeHead(403).end();
      return;
    }
    try {
      const plain = await regularFile(file);
      if (!plain) throw new Error('not a file');
      let sent = file, info = plain, encoding = null;
      for (const [name, suffix] of encodings(req.headers['accept-encoding'])) {
        const packed = await regularFile(file + suffix);
        if (packed) {
          [sent, info, encoding] = [file + suffix, packed, name];
          break;
        }
      }
      const tag = `"${info.size.toString(16)}-${Math.floor(info.mtimeMs).toString(16)}${encoding ? '-' + encoding : ''}"`;
      const name = path.slice(path.lastIndexOf('/') + 1);
      const headers = {
        'Content-Type': types[extname(file)] ?? 'application/octet-stream',
        ETag: tag,
        'Last-Modified': new Date(plain.mtimeMs).toUTCString(),
        // The page and its service worker are checked on every load, so that a new build shows
        // at once; the rest may be reused for a minute.
        'Cache-Control': name === 'index.html' || name === 'sw.js' ? 'no-cache' : 'max-age=60',
        Vary: 'Accept-Encoding',
      };
      if (encoding) headers['Content-Encoding'] = encoding;
      const match = req.headers['if-none-match'];
      const since = Date.parse(req.headers['if-modified-since'] ?? '');
      if (match ? match.split(',').some((t) => t.trim() === tag || t.trim() === '*')
                : since >= Math.floor(plain.mtimeMs / 1000) * 1000) {
        res.writeHead(304, headers).end();
        return;
      }
      const body = await readFile(sent);
      res.writeHead(200, { ...headers, 'Content-Length': body.length });
      res.end(req.method === 'HEAD' ? undefined : body);
    } catch {
      res.writeHead(404, { 'Content-Type': 'text/plain' }).end('not found\n');
    }
  });
  return new Promise((ok, fail) => {
    server.once('error', fail);
    server.listen(port, '127.0.0.1', () => {
      ok({ server, url: `http://127.0.0.1:${server.address().port}/` });
    });
  });
}

if (import.meta.url === pathToFileURL(process.argv[1]).href) {
  const [dir, port] = process.argv.slice(2);
  if (!dir) {
    console.error('usage: node serve.mjs DIR [PORT]');
    process.exit(2);
  }
  let served;
  try {
    served = await serve(dir, Number(port ?? 8080));
  } catch (e) {
    console.error(`serve: cannot listen on 127.0.0.1:${port ?? 8080}: ${e.message}`);
    process.exit(1);
  }
  console.log(`Serving ${resolve(dir)} at ${served.url}`);
  // Ctrl-C or a plain kill: the server stops taking requests and the program ends normally.
  const stop = () => {
    console.log('Stopped serving.');
    served.server.close();
    served.server.closeAllConnections();
    process.exit(0);
  };
  process.once('SIGINT', stop);
  process.once('SIGTERM', stop);
}
