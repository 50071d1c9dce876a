// What the page's tests share: the checks' report, the tests' game folder, and a player of the
// headless host's scripts on a page in its test mode (keys pressed through the DevTools
// protocol at the script's virtual times).
import {copyFileSync, mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync} from 'node:fs';
import {tmpdir} from 'node:os';
import {basename, join} from 'node:path';

import {writeGameBundle} from '../../hosts/web/page_build.mjs';
import {parseScript, readFilmFrames, readPng, runHeadless} from './snaps.mjs';

const PressLength = 50e6;  // ns, as the script language presses a key

const failures = [];
export function check(condition, what) {
  console.log(`${condition ? 'ok  ' : 'FAIL'} ${what}`);
  if (!condition) failures.push(what);
}
// The test's folder, in the temporary folder; it goes at whatever end the process comes to
// (a failed set-up, a thrown error, process.exit), so no test leaves it behind.
export function makeWorkFolder(name) {
  const work = mkdtempSync(join(tmpdir(), `zanbrel-${name}-`));
  process.on('exit', () => rmSync(work, {recursive: true, force: true}));
  return work;
}

// Runs the test's body (a failure in it is a failed check), then closes the browser and the
// server, and ends the process with the checks' outcome.
export async function runPageTest(body, {browser, server}) {
  try {
    await body();
  } catch (problem) {
    check(false, String(problem && problem.stack || problem));
  } finally {
    await browser.close();
    await server.close();
  }
  if (failures.length) {
    console.log(`${failures.length} failed`);
    process.exit(1);
  }
  console.log('PASS');
}

// A game folder for the tests: level 1 has nothing to clear (completed after one pass, so a
// game enters the table), level 2 is the game's first level.
export function makeGameFolder(folder, nativeBuild) {
  const game = join(nativeBuild, 'game');
  for (const name of readdirSync(game)) {
    if (!/^Zanb\d{4}\.Rel$/i.test(name)) copyFileSync(join(game, name), join(folder, name));
  }
  writeFileSync(join(folder, 'Zanb0001.Rel'), Buffer.alloc(510, 1));
  copyFileSync(join(game, 'Zanb0001.Rel'), join(folder, 'Zanb0002.Rel'));
}

// The page's files with the game's data of `folder` in place of the page's own: the page
// folder's files, and the data bundle the page names made from `folder` (for servePage).
export function pageWithGame(pageFolder, folder, bundlePath) {
  const names = JSON.parse(readFileSync(join(pageFolder, 'page-files.json'), 'utf8'));
  writeGameBundle(folder, bundlePath);
  return {['/' + names.game]: bundlePath};
}

function lengthOf(text) {
  const match = /^(\d*\.?\d*)(ns|us|ms|s)$/.exec(text);
  return Number(match[1]) * {ns: 1, us: 1e3, ms: 1e6, s: 1e9}[match[2]];
}

// The script language's key names as the page's keyboard sends them: [code, key, shifted].
export function pageKey(name) {
  const named = {Enter: ['Enter', 'Enter'], Escape: ['Escape', 'Escape'], Space: ['Space', ' '],
    Backspace: ['Backspace', 'Backspace'], Tab: ['Tab', 'Tab'], Up: ['ArrowUp', 'ArrowUp'],
    Down: ['ArrowDown', 'ArrowDown'], Left: ['ArrowLeft', 'ArrowLeft'], Right: ['ArrowRight', 'ArrowRight']};
  if (named[name]) return [...named[name], false];
  if (/^[A-Za-z]$/.test(name)) return [`Key${name.toUpperCase()}`, name, name !== name.toLowerCase()];
  if (/^[0-9]$/.test(name)) return [`Digit${name}`, name, false];
  if (name === ' ') return ['Space', ' ', false];
  throw new Error(`the page's test has no key ${name}`);
}

export async function heldMoment(page) {
  const state = await page.waitFor('(t => t.held || t.ended !== null ? {held: t.held, time: t.time, ended: t.ended} : null)(window.zanbrelTest)', 120);
  if (!state.held) throw new Error(`the program ended (${state.ended}) where the test expected it to wait`);
  return state.time;
}

// The program's end in the page: its exit status.
export async function endedWith(page) {
  return (await page.waitFor('(t => t.ended !== null ? {code: t.ended} : null)(window.zanbrelTest)', 120)).code;
}

export async function readCanvas(page) {
  const answer = await page.evaluate(`(() => {
    const canvas = document.getElementById('screen');
    const data = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
    const rgb = new Uint8Array(data.length / 4 * 3);
    for (let i = 0, j = 0; i < data.length; i += 4, j += 3) { rgb[j] = data[i]; rgb[j + 1] = data[i + 1]; rgb[j + 2] = data[i + 2]; }
    let text = '';
    for (let i = 0; i < rgb.length; i += 8192) text += String.fromCharCode.apply(null, rgb.subarray(i, i + 8192));
    return {width: canvas.width, height: canvas.height, rgb: btoa(text)};
  })()`);
  return {width: answer.width, height: answer.height, rgb: Buffer.from(answer.rgb, 'base64')};
}

// The keys of the script language pressed on the page's keyboard.
export function keyboardOf(page) {
  return {
    async down(name) {
      const [code, key, shifted] = pageKey(name);
      if (shifted) await page.key('down', 'ShiftLeft', 'Shift');
      await page.key('down', code, key);
    },
    async up(name) {
      const [code, key, shifted] = pageKey(name);
      await page.key('up', code, key);
      if (shifted) await page.key('up', 'ShiftLeft', 'Shift');
    },
  };
}

// A player of scripts on a page whose program holds at virtual time 0: play(text) plays the
// script's lines from where the last play ended, and returns the canvas at each snap;
// finish() lets the program run on without stops. `keys` presses the keys (the page's
// keyboard unless told otherwise); `onSnap(name)` runs at each snap.
export function scriptPlayer(page, {keys = keyboardOf(page), onSnap = null} = {}) {
  let time = 0, at = null;
  const go = async (next) => {
    await page.evaluate(`window.zanbrelTest.go(${JSON.stringify(next)})`);
    return heldMoment(page);
  };
  const reach = async () => { if (at !== time) at = await go({until: time}); };
  const press = async (name) => {
    await reach();
    await keys.down(name);
    time += PressLength;
    await reach();
    await keys.up(name);
  };
  return {
    async play(text) {
      if (at === null) at = await heldMoment(page);
      const pictures = {};
      for (const [verb, argument, ...rest] of parseScript(text)) {
        if (verb === 'clock') continue;
        else if (verb === 'wait') time += lengthOf(argument);
        else if (verb === 'idle') at = time = await go({idle: true});
        else if (verb === 'press') await press(argument);
        else if (verb === 'type') for (const character of [argument, ...rest].join(' ')) await press(character);
        else if (verb === 'down' || verb === 'up') {
          await reach();
          await keys[verb](argument);
        } else if (verb === 'snap') {
          await reach();
          pictures[argument] = await readCanvas(page);
          if (onSnap) await onSnap(argument);
        } else throw new Error(`the page's test does not play ${verb}`);
      }
      return pictures;
    },
    async finish() { await page.evaluate('window.zanbrelTest.go({end: true})'); },
  };
}

function samePicture(canvas, snapPath) {
  const snap = readPng(snapPath);
  if (canvas.width !== snap.width || canvas.height !== snap.height) {
    return `canvas ${canvas.width} x ${canvas.height}, snap ${snap.width} x ${snap.height}`;
  }
  let differing = 0, first = -1;
  for (let i = 0; i < snap.width * snap.height; ++i) {
    if (canvas.rgb[i * 3] !== snap.rgb[i * 3] || canvas.rgb[i * 3 + 1] !== snap.rgb[i * 3 + 1] ||
        canvas.rgb[i * 3 + 2] !== snap.rgb[i * 3 + 2]) {
      if (first < 0) first = i;
      ++differing;
    }
  }
  return differing === 0 ? '' : `${differing} pixels differ, the first at (${first % snap.width}, ${Math.floor(first / snap.width)})`;
}

// Runs the script headless in `folder` and on the page (program and settings in the page's
// address), and compares every snap; `options` as scriptPlayer's.
export async function compareRun(page, url, program, folder, scriptPath, nativeBuild, options = {}) {
  const scriptName = basename(scriptPath);
  const text = readFileSync(scriptPath, 'utf8');
  const filmPath = join(folder, scriptName + '.film');
  const headless = runHeadless(join(nativeBuild, program), folder, scriptPath, filmPath);
  check(headless.status === 0, `${scriptName}: the headless run ends with status 0 (${headless.status}) ${headless.status !== 0 ? headless.output + (headless.error || "") : ''}`);
  const clock = /^\s*clock\s+(\S+)/m.exec(text);
  await page.navigate(`${url}?program=${program}&test${clock ? '&PC_CLOCK=' + clock[1] : ''}`);
  const player = scriptPlayer(page, options);
  const pictures = await player.play(text);
  await player.finish();
  for (const [name, canvas] of Object.entries(pictures)) {
    const difference = samePicture(canvas, join(folder, name + '.png'));
    check(difference === '', `${scriptName}: the canvas at snap ${name} is the headless snap ${difference}`);
  }
  const code = await endedWith(page);
  check(code === 0, `${scriptName}: the program ends in the page with status 0 (${code})`);
  const film = await page.evaluate('window.zanbrelTest.film');
  const expected = readFilmFrames(filmPath);
  check(film && film.digest === expected.digest && film.shown === expected.shown,
        `${scriptName}: the page's film is the headless host's (${film && film.shown} frames ${film && film.digest}, ` +
        `headless ${expected.shown} ${expected.digest})`);
  rmSync(filmPath);
}
