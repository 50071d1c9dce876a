// Serves the page for a web browser (make web-serve): node web_serve.mjs FOLDER [PORT], on
// 127.0.0.1 only. The files whose names carry their contents' hash (page.3f2a….js) may be
// kept by the browser for good; everything else (the page itself, its service worker and app
// manifest) is checked again on every load, answered "not modified" when the browser has it.
// The page's tests and benchmark use servePage too.
import {createHash} from 'node:crypto';
import {existsSync, readFileSync, statSync} from 'node:fs';
import {createServer} from 'node:http';
import {extname, join, normalize, sep} from 'node:path';
import {fileURLToPath} from 'node:url';

const contentTypes = {'.html': 'text/html', '.js': 'text/javascript', '.mjs': 'text/javascript',
  '.css': 'text/css', '.wasm': 'application/wasm', '.txt': 'text/plain', '.png': 'image/png',
  '.json': 'application/json', '.webmanifest': 'application/manifest+json'};
const Versioned = /\.[0-9a-f]{12}\.[a-z]+$/;

// Serves the folder `root` on 127.0.0.1 at `port` (0: a free one). `files` maps a path of the
// page (/game.….dat) to a file served in its place (the tests' own game data); `latency` ms
// delays every answer (the benchmark's network); `offline()` makes every request fail until
// `online()`. Resolves to {port, url, close, offline, online}.
export function servePage(root, {files = {}, port = 0, latency = 0} = {}) {
  let refusing = false;
  const server = createServer((request, response) => {
    if (refusing) {
      request.socket.destroy();
      return;
    }
    let path;
    try {
      path = decodeURIComponent(new URL(request.url, 'http://localhost').pathname);
    } catch {
      response.writeHead(400).end();
      return;
    }
    const parts = path.split('/').filter(Boolean);
    const file = files[path] || normalize(join(root, ...(parts.length ? parts : ['index.html'])));
    if (!files[path] && !(file + sep).startsWith(normalize(root) + sep)) {
      response.writeHead(403).end();
      return;
    }
    if (!existsSync(file) || !statSync(file).isFile()) {
      response.writeHead(404).end();
      return;
    }
    const body = readFileSync(file);
    const tag = '"' + createHash('sha256').update(body).digest('hex').slice(0, 16) + '"';
    const headers = {'Content-Type': contentTypes[extname(file)] || 'application/octet-stream', ETag: tag,
      'Cache-Control': Versioned.test(path) ? 'public, max-age=31536000, immutable' : 'no-cache'};
    const answer = () => {
      if (request.headers['if-none-match'] === tag) response.writeHead(304, headers).end();
      else response.writeHead(200, headers).end(body);
    };
    if (latency > 0) setTimeout(answer, latency);
    else answer();
  });
  return new Promise((resolve) => server.listen(port, '127.0.0.1', () => resolve({
    port: server.address().port,
    url: `http://127.0.0.1:${server.address().port}/`,
    offline: () => { refusing = true; server.closeAllConnections?.(); },
    online: () => { refusing = false; },
    close: () => new Promise((done) => { server.closeAllConnections?.(); server.close(done); }),
  })));
}

if (process.argv[1] === fileURLToPath(import.meta.url)) {
  const [folder, port] = process.argv.slice(2);
  if (!folder || !existsSync(join(folder, 'index.html'))) {
    console.error(`no page in ${folder || '(no folder given)'}: make web builds it`);
    process.exit(1);
  }
  servePage(folder, {port: Number(port || 8021)}).then(({url, close}) => {
    console.log(`Open ${url} (Ctrl+C ends)`);
    // Ctrl+C (or a stop) ends the serving as asked: an orderly end, not a failure of make's.
    for (const signal of ['SIGINT', 'SIGTERM', 'SIGHUP'])
      process.on(signal, () => close().then(() => process.exit(0)));
  });
}
