// The one command a player runs: `bash scripts/web.sh` builds the page, says where it serves it,
// serves build-web/site/ on 127.0.0.1 only, and ends normally on Ctrl-C (SIGINT) or SIGTERM.
// It is started twice on a free port (PORT=0), once for each signal, which is sent to its
// process id.
//
//   node tests/web/command.mjs SOURCE_DIR
import { spawn } from 'node:child_process';
import { readFile, stat } from 'node:fs/promises';
import { request } from 'node:http';
import { join } from 'node:path';
import { brotliDecompressSync } from 'node:zlib';

const [root] = process.argv.slice(2);
if (!root) {
  console.error('usage: node command.mjs SOURCE_DIR');
  process.exit(2);
}
const site = join(root, 'build-web', 'site');

const failures = [];
const check = (ok, what) => {
  console.log(`${ok ? 'ok' : 'FAIL'}: ${what}`);
  if (!ok) failures.push(what);
  return ok;
};

// A raw request (the path as it is, dots and all), answered with status, type, headers and
// body.
function get(port, path, method = 'GET', headers = {}) {
  return new Promise((done, fail) => {
    const req = request({ host: '127.0.0.1', port, path, method, headers }, (res) => {
      const parts = [];
      res.on('data', (part) => parts.push(part));
      res.on('end', () => done({
        status: res.statusCode, type: res.headers['content-type'], headers: res.headers,
        body: Buffer.concat(parts),
      }));
    });
    req.on('error', fail);
    req.end();
  });
}

// Starts the command; resolves once it has said its address, with the program and the port.
function start() {
  const program = spawn('bash', [join(root, 'scripts', 'web.sh')], {
    env: { ...process.env, PORT: '0' },
    stdio: ['ignore', 'pipe', 'pipe'],
  });
  let out = '';
  let err = '';
  program.stderr.on('data', (part) => (err += part));
  const ended = new Promise((done) => program.on('exit', (code, signal) => done({ code, signal })));
  const address = new Promise((done, fail) => {
    program.stdout.on('data', (part) => {
      out += part;
      const found = out.match(/ at (http:\/\/127\.0\.0\.1:(\d+)\/)\s*$/m);
      if (found) done({ url: found[1], port: Number(found[2]) });
    });
    ended.then(({ code, signal }) =>
      fail(new Error(`web.sh ended (${code ?? signal}) before it served: ${err.slice(-2000)}`)));
    setTimeout(() => fail(new Error('web.sh said no address within 600 s')), 600000).unref();
  });
  return { program, address, ended, output: () => out };
}

async function run(signal) {
  console.log(`== bash scripts/web.sh, ended by ${signal}`);
  const command = start();
  try {
    const { url, port } = await command.address;
    check(true, `it says the address on standard output: ${url}`);
    const page = await get(port, '/');
    check(page.status === 200 && page.type.startsWith('text/html') &&
          page.body.toString().includes('<canvas id="canvas"'),
      `it serves the page at / (${page.status}, ${page.type})`);
    const wasm = await get(port, '/zelvrand.wasm');
    const size = (await stat(join(site, 'zelvrand.wasm'))).size;
    check(wasm.status === 200 && wasm.type === 'application/wasm' && wasm.body.length === size,
      `it serves build-web/site/zelvrand.wasm as application/wasm (${wasm.status}, ${wasm.body.length} of ${size} bytes)`);
    const face = await get(port, '/fonts/ZelvrandGothic.ttf');
    check(face.status === 200 &&
          face.body.equals(await readFile(join(site, 'fonts', 'ZelvrandGothic.ttf'))),
      `it serves the bundled faces (${face.status})`);
    // Files that are there, outside the site (the escaped slashes get past the URL's own
    // handling of dots).
    const outside = ['/..%2f..%2fREADME.md', '/fonts%2f..%2f..%2f..%2fCMakeLists.txt',
                     '/%2e%2e/%2e%2e/README.md'];
    for (const path of outside) {
      const answer = await get(port, path);
      check(answer.status !== 200, `nothing outside the site: ${path} gives ${answer.status}`);
    }
    const root = await get(port, '//');
    check(root.status === 200 && root.body.toString().includes('<canvas id="canvas"'),
      `GET // is the page too (${root.status})`);
    // As a real site: the precompressed file where the browser takes it, validators, a short
    // cache lifetime.
    const packed = await get(port, '/zelvrand.wasm', 'GET', { 'Accept-Encoding': 'gzip, deflate, br' });
    const plain = await readFile(join(site, 'zelvrand.wasm'));
    check(packed.status === 200 && packed.headers['content-encoding'] === 'br' &&
          packed.headers.vary === 'Accept-Encoding' &&
          brotliDecompressSync(packed.body).equals(plain),
      `the program goes out compressed: ${packed.headers['content-encoding']}, ${packed.body.length} bytes for ${plain.length}`);
    const lifetime = packed.headers['cache-control'] ?? '';
    check(/max-age=\d+/.test(lifetime) && !/no-store/.test(lifetime) &&
          Boolean(packed.headers.etag) && Boolean(packed.headers['last-modified']),
      `with validators and a short lifetime (${lifetime}, ETag ${packed.headers.etag})`);
    const again = await get(port, '/zelvrand.wasm', 'GET',
      { 'Accept-Encoding': 'gzip, deflate, br', 'If-None-Match': packed.headers.etag });
    check(again.status === 304 && again.body.length === 0,
      `a browser that has it gets 304 and no body (${again.status}, ${again.body.length} bytes)`);
    const post = await get(port, '/', 'POST');
    check(post.status === 405, `it only hands files out: POST gives ${post.status}`);

    process.kill(command.program.pid, signal);
    const timer = setTimeout(() => command.program.kill('SIGKILL'), 10000);
    const { code, signal: killed } = await command.ended;
    clearTimeout(timer);
    check(code === 0, `${signal} ends it normally (exit ${code ?? 'by ' + killed})`);
    const after = await get(port, '/').then(() => 'still answers', (e) => e.code);
    check(after === 'ECONNREFUSED', `nothing listens on the port afterwards (${after})`);
  } catch (e) {
    check(false, e.message);
    if (command.program.exitCode === null) command.program.kill('SIGKILL');
  }
}

await run('SIGTERM');
await run('SIGINT');
if (failures.length) {
  console.log(`web command: ${failures.length} check(s) failed`);
  process.exit(1);
}
console.log('web command: all checks passed');
