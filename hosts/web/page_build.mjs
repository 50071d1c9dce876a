// Assembles the page (make web): node page_build.mjs PAGE_SOURCES PROGRAMS GAME ICONS TITLE OUT,
// TITLE being the game's title screen, which the page shows before a program is chosen.
// Every file the page loads that changes with a build goes out under a name that carries its
// contents' hash (page.3f2a….js), so the server may let browsers keep it for good; what
// names them (index.html, the service worker, the app manifest) keeps its name and is
// revalidated. The game's data goes out as one bundle. page-files.json says which name each
// file got (the tests and the benchmark read it).
import {createHash} from 'node:crypto';
import {copyFileSync, mkdirSync, readdirSync, readFileSync, rmSync, statSync, writeFileSync} from 'node:fs';
import {basename, extname, join} from 'node:path';
import {fileURLToPath} from 'node:url';

export const BundleMagic = 'ZANBREL-DATA 1';
// The icons of the app manifest, of those the build draws.
const IconSizes = [48, 128, 256];

// The game folder's files as one bundle: a line naming its kind, a line of JSON listing
// [name, bytes] of each file, then the files' bytes one after another.
export function writeGameBundle(folder, path) {
  const names = readdirSync(folder).filter((name) => statSync(join(folder, name)).isFile()).sort();
  const contents = names.map((name) => readFileSync(join(folder, name)));
  const index = JSON.stringify(names.map((name, i) => [name, contents[i].length]));
  writeFileSync(path, Buffer.concat([Buffer.from(`${BundleMagic}\n${index}\n`, 'latin1'), ...contents]));
}

function hashOf(bytes) {
  return createHash('sha256').update(bytes).digest('hex').slice(0, 12);
}

// Copies `bytes` into OUT as NAME.HASH.EXT; returns that name.
function writeVersioned(out, name, bytes) {
  const extension = extname(name);
  const versioned = `${basename(name, extension)}.${hashOf(bytes)}${extension}`;
  writeFileSync(join(out, versioned), bytes);
  return versioned;
}

function buildPage(sources, programs, game, icons, title, out) {
  rmSync(out, {recursive: true, force: true});
  mkdirSync(out, {recursive: true});
  const files = {};
  for (const name of ['page.js', 'page.css', 'storage.js', 'sound_worklet.js']) {
    files[name] = writeVersioned(out, name, readFileSync(join(sources, name)));
  }
  for (const program of ['Zanbrel', 'speedset']) {
    for (const extension of ['.js', '.wasm']) {
      files[program + extension] = writeVersioned(out, program + extension, readFileSync(join(programs, program + extension)));
    }
  }
  files['title.png'] = writeVersioned(out, 'title.png', readFileSync(title));
  const bundle = join(out, 'game.dat');
  writeGameBundle(game, bundle);
  files.game = writeVersioned(out, 'game.dat', readFileSync(bundle));
  rmSync(bundle);
  const iconEntries = [];
  for (const size of IconSizes) {
    copyFileSync(join(icons, `icon-${size}.png`), join(out, `icon-${size}.png`));
    iconEntries.push({src: `icon-${size}.png`, sizes: `${size}x${size}`, type: 'image/png'});
  }
  writeFileSync(join(out, 'manifest.webmanifest'), JSON.stringify({
    name: 'Zanbrel', short_name: 'Zanbrel', description: 'An action-puzzle game for a PC with a VGA card, and its speed utility',
    start_url: './', scope: './', display: 'standalone', orientation: 'any',
    background_color: '#000000', theme_color: '#000000', icons: iconEntries,
  }, null, 2) + '\n');
  // The page names its files; the service worker keeps all of them, under this build's name.
  const fileList = JSON.stringify(files);
  let page = readFileSync(join(sources, 'index.html'), 'utf8');
  for (const name of ['page.js', 'page.css', 'storage.js']) page = page.replaceAll(`"${name}"`, `"${files[name]}"`);
  page = page.replace('<!-- PAGE_FILES -->', `<script type="application/json" id="page-files">${fileList}</script>`);
  writeFileSync(join(out, 'index.html'), page);
  const kept = ['./', 'manifest.webmanifest', ...iconEntries.map((icon) => icon.src), ...Object.values(files)];
  const worker = readFileSync(join(sources, 'service_worker.js'), 'utf8')
    .replace('PAGE_VERSION', JSON.stringify(hashOf(Buffer.from(page + kept.join('\n')))))
    .replace('PAGE_FILES', JSON.stringify(kept));
  writeFileSync(join(out, 'service_worker.js'), worker);
  writeFileSync(join(out, 'page-files.json'), fileList + '\n');
}

if (process.argv[1] === fileURLToPath(import.meta.url)) {
  const [sources, programs, game, icons, title, out] = process.argv.slice(2);
  if (!out) {
    console.error('usage: node page_build.mjs PAGE_SOURCES PROGRAMS GAME ICONS TITLE OUT');
    process.exit(2);
  }
  buildPage(sources, programs, game, icons, title, out);
}
