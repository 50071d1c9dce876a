// Serves the page for a web browser (make web-serve): node web_serve.mjs FOLDER [PORT], on
// 127.0.0.1 only. The page's test and benchmark use servePage too.
import {existsSync, readFileSync, statSync} from 'node:fs';
import {createServer} from 'node:http';
import {extname, join, normalize, sep} from 'node:path';
import {fileURLToPath} from 'node:url';

const contentTypes = {'.html': 'text/html', '.js': 'text/javascript', '.mjs': 'text/javascript',
  '.css': 'text/css', '.wasm': 'application/wasm', '.txt': 'text/plain', '.png': 'image/png'};

// Serves the folder `root` on 127.0.0.1 at `port` (0: a free one); `folders` maps a first path
// part to another folder (the tests' own game data for game/). Resolves to {port, url, close}.
export function servePage(root, folders = {}, port = 0) {
  const server = createServer((request, response) => {
    let path;
    try {
      path = decodeURIComponent(new URL(request.url, 'http://localhost').pathname);
    } catch {
      response.writeHead(400).end();
      return;
    }
    const parts = path.split('/').filter(Boolean);
    let base = root;
    if (parts.length > 1 && folders[parts[0]]) base = folders[parts.shift()];
    const file = normalize(join(base, ...(parts.length ? parts : ['index.html'])));
    if (!(file + sep).startsWith(normalize(base) + sep) && file !== normalize(base)) {
      response.writeHead(403).end();
      return;
    }
    if (!existsSync(file) || !statSync(file).isFile()) {
      response.writeHead(404).end();
      return;
    }
    response.writeHead(200, {'Content-Type': contentTypes[extname(file)] || 'application/octet-stream',
      'Cache-Control': 'no-store'});
    response.end(readFileSync(file));
  });
  return new Promise((resolve) => server.listen(port, '127.0.0.1', () => resolve({
    port: server.address().port,
    url: `http://127.0.0.1:${server.address().port}/`,
    close: () => new Promise((done) => { server.closeAllConnections?.(); server.close(done); }),
  })));
}

if (process.argv[1] === fileURLToPath(import.meta.url)) {
  const [folder, port] = process.argv.slice(2);
  if (!folder || !existsSync(join(folder, 'index.html'))) {
    console.error(`no page in ${folder || '(no folder given)'}: make web builds it`);
    process.exit(1);
  }
  servePage(folder, {}, Number(port || 8021)).then(({url, close}) => {
    console.log(`Open ${url} (Ctrl+C ends)`);
    // Ctrl+C (or a stop) ends the serving as asked: an orderly end, not a failure of make's.
    for (const signal of ['SIGINT', 'SIGTERM', 'SIGHUP'])
      process.on(signal, () => close().then(() => process.exit(0)));
  });
}
