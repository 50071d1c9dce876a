// The page in headless Chromium against the headless host. The page runs in its test mode; a
// script of the headless host's language is played on it by pressing keys through the DevTools
// protocol at the script's virtual times, and the canvas read back at each snap must be the
// same pixels as the headless host's snap of the same script. Then: a high score entered in
// the page is still there after a reload, the factor speedset measures in the page is the one
// the game starts with there, a second tab does not run a second copy, and, played as a person
// plays it, the game's sound starts with the first key.
//
// Usage: node web_page_test.mjs PAGE_FOLDER NATIVE_BUILD SCREENSHOT
import {copyFileSync, mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync} from 'node:fs';
import {tmpdir} from 'node:os';
import {dirname, join} from 'node:path';
import {fileURLToPath} from 'node:url';

import {openPage, servePage, startChromium} from './chromium.mjs';
import {parseScript, readFilmFrames, readPng, runHeadless} from './snaps.mjs';

const [pageFolder, nativeBuild, screenshotPath] = process.argv.slice(2);
const here = dirname(fileURLToPath(import.meta.url));
const PressLength = 50e6;  // ns, as the script language presses a key

const failures = [];
function check(condition, what) {
  console.log(`${condition ? 'ok  ' : 'FAIL'} ${what}`);
  if (!condition) failures.push(what);
}

// A game folder for the tests: level 1 has nothing to clear (completed after one pass, so a
// game enters the table), level 2 is the game's first level.
function makeGameFolder(folder) {
  const game = join(nativeBuild, 'game');
  for (const name of readdirSync(game)) {
    if (!/^Zanb\d{4}\.Rel$/i.test(name)) copyFileSync(join(game, name), join(folder, name));
  }
  writeFileSync(join(folder, 'Zanb0001.Rel'), Buffer.alloc(510, 1));
  copyFileSync(join(game, 'Zanb0001.Rel'), join(folder, 'Zanb0002.Rel'));
  writeFileSync(join(folder, 'files.txt'), readdirSync(folder).join('\n') + '\n');
}

function lengthOf(text) {
  const match = /^(\d*\.?\d*)(ns|us|ms|s)$/.exec(text);
  return Number(match[1]) * {ns: 1, us: 1e3, ms: 1e6, s: 1e9}[match[2]];
}

// The script language's key names as the page's keyboard sends them: [code, key, shifted].
function pageKey(name) {
  const named = {Enter: ['Enter', 'Enter'], Escape: ['Escape', 'Escape'], Space: ['Space', ' '],
    Backspace: ['Backspace', 'Backspace'], Tab: ['Tab', 'Tab'], Up: ['ArrowUp', 'ArrowUp'],
    Down: ['ArrowDown', 'ArrowDown'], Left: ['ArrowLeft', 'ArrowLeft'], Right: ['ArrowRight', 'ArrowRight']};
  if (named[name]) return [...named[name], false];
  if (/^[A-Za-z]$/.test(name)) return [`Key${name.toUpperCase()}`, name, name !== name.toLowerCase()];
  if (/^[0-9]$/.test(name)) return [`Digit${name}`, name, false];
  if (name === ' ') return ['Space', ' ', false];
  throw new Error(`the page's test has no key ${name}`);
}

async function heldMoment(page) {
  const state = await page.waitFor('(t => t.held || t.ended !== null ? {held: t.held, time: t.time, ended: t.ended} : null)(window.zanbrelTest)', 120);
  if (!state.held) throw new Error(`the program ended (${state.ended}) where the test expected it to wait`);
  return state.time;
}

async function readCanvas(page) {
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

// Plays the script on the page, which holds at virtual time 0; returns the canvas at each snap.
async function playScript(page, commands, onSnap) {
  const pictures = {};
  let time = 0, at = await heldMoment(page);
  const go = async (next) => {
    await page.evaluate(`window.zanbrelTest.go(${JSON.stringify(next)})`);
    return heldMoment(page);
  };
  const reach = async () => { if (at !== time) at = await go({until: time}); };
  const press = async (name) => {
    const [code, key, shifted] = pageKey(name);
    await reach();
    if (shifted) await page.key('down', 'ShiftLeft', 'Shift');
    await page.key('down', code, key);
    time += PressLength;
    await reach();
    await page.key('up', code, key);
    if (shifted) await page.key('up', 'ShiftLeft', 'Shift');
  };
  for (const [verb, argument, ...rest] of commands) {
    if (verb === 'clock') continue;
    else if (verb === 'wait') time += lengthOf(argument);
    else if (verb === 'idle') at = time = await go({idle: true});
    else if (verb === 'press') await press(argument);
    else if (verb === 'type') for (const character of [argument, ...rest].join(' ')) await press(character);
    else if (verb === 'down' || verb === 'up') {
      await reach();
      const [code, key] = pageKey(argument);
      await page.key(verb, code, key);
    } else if (verb === 'snap') {
      await reach();
      pictures[argument] = await readCanvas(page);
      if (onSnap) await onSnap(argument);
    } else throw new Error(`the page's test does not play ${verb}`);
  }
  await page.evaluate('window.zanbrelTest.go({end: true})');
  return pictures;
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
// address), and compares every snap and the film of every frame.
async function compareRun(page, url, program, folder, scriptName, options = {}) {
  const scriptPath = join(here, scriptName);
  const text = readFileSync(scriptPath, 'utf8');
  const filmPath = join(folder, scriptName + '.film');
  const headless = runHeadless(join(nativeBuild, program), folder, scriptPath, filmPath);
  check(headless.status === 0, `${scriptName}: the headless run ends with status 0 (${headless.status}) ${headless.status ? headless.output : ''}`);
  const clock = /^\s*clock\s+(\S+)/m.exec(text);
  await page.navigate(`${url}?program=${program}&test${clock ? '&PC_CLOCK=' + clock[1] : ''}`);
  const pictures = await playScript(page, parseScript(text), options.onSnap);
  for (const [name, canvas] of Object.entries(pictures)) {
    const difference = samePicture(canvas, join(folder, name + '.png'));
    check(difference === '', `${scriptName}: the canvas at snap ${name} is the headless snap ${difference}`);
  }
  const ended = await page.waitFor('(t => t.ended !== null ? {code: t.ended} : null)(window.zanbrelTest)', 120);
  check(ended.code === 0, `${scriptName}: the program ends in the page with status 0 (${ended.code})`);
  const film = await page.evaluate('window.zanbrelTest.film');
  const expected = readFilmFrames(filmPath);
  check(film && film.digest === expected.digest && film.shown === expected.shown,
        `${scriptName}: the page's film is the headless host's (${film && film.shown} frames ${film && film.digest}, ` +
        `headless ${expected.shown} ${expected.digest})`);
  rmSync(filmPath);
}

const work = mkdtempSync(join(tmpdir(), 'zanbrel-web-'));
const served = join(work, 'served'), gameRuns = join(work, 'game'), speedRuns = join(work, 'speed');
for (const folder of [served, gameRuns, speedRuns]) mkdirSync(folder);
makeGameFolder(served);
for (const name of readdirSync(served)) if (name !== 'files.txt') copyFileSync(join(served, name), join(gameRuns, name));

const server = await servePage(pageFolder, {game: served});
const browser = await startChromium();
try {
  const page = await openPage(browser);
  // A game that enters the table, then (the page opened again) the table is still there.
  await compareRun(page, server.url, 'Zanbrel', gameRuns, 'web_game.script', {
    onSnap: async (name) => { if (name === 'play') writeFileSync(screenshotPath, await page.screenshot()); },
  });
  await compareRun(page, server.url, 'Zanbrel', gameRuns, 'web_kept.script');
  // speedset in the page, then the game starts with the factor it wrote.
  await compareRun(page, server.url, 'speedset', speedRuns, 'web_speed.script');
  const batch = readdirSync(speedRuns).find((name) => name.toLowerCase() === 'go.bat');
  const factor = batch && /Zanbrel\.Exe (\S+)\r\n/.exec(readFileSync(join(speedRuns, batch), 'latin1'));
  check(factor !== null && factor !== undefined, 'the headless speedset writes Go.Bat with a factor');
  // Started again from the page's menu, where speedset ended.
  await page.evaluate('document.querySelector("[data-program=Zanbrel]").click()');
  await heldMoment(page);
  const status = await page.evaluate('document.getElementById("status").textContent');
  check(factor && status === `Running: Zanbrel ${factor[1]}`, `the game in the page starts with speedset's factor (${status})`);
  // A second tab of the same browser does not run a second copy on the same files.
  const other = await openPage(browser);
  await other.navigate(`${server.url}?program=Zanbrel`);
  const refusal = await other.waitFor('(s => s.includes("could not run") ? s : null)(document.getElementById("status").textContent)', 30);
  check(/running in another tab/.test(refusal), `a second tab is told the game runs in another (${refusal})`);
  await page.evaluate('window.zanbrelTest.go({end: true})');
  await page.waitFor('window.zanbrelTest.ended !== null', 60);
  // As a person plays it: paced, and the sound starts with the first key. (A tab in the
  // background gets the browser's turn about once a second: this one comes to the front.)
  await other.send('Page.bringToFront');
  await other.navigate(`${server.url}?program=Zanbrel`);
  await other.waitFor('window.zanbrelTimes.firstPicture', 60);
  check(await other.evaluate('window.zanbrelTimes.soundSeconds') === 0, 'no sound before the first key');
  await other.key('down', 'Enter', 'Enter');
  await other.key('up', 'Enter', 'Enter');
  // The first level has nothing to clear: Space (pressed until the level-complete screen takes
  // it) goes on to the second, where the sentries fire.
  let heard = 0;
  for (let second = 0; second < 30 && !heard; ++second) {
    await new Promise((resolve) => setTimeout(resolve, 1000));
    heard = await other.evaluate('window.zanbrelTimes.soundHeard');
    if (!heard) {
      await other.key('down', 'Space', ' ');
      await other.key('up', 'Space', ' ');
    }
  }
  check(heard > 0, 'the game is heard through Web Audio after the first key');
  check(page.problems.length === 0 && other.problems.length === 0,
    `no errors on the page ${[...page.problems, ...other.problems].join('; ')}`);
} catch (problem) {
  check(false, String(problem && problem.stack || problem));
} finally {
  await browser.close();
  await server.close();
  rmSync(work, {recursive: true, force: true});
}
if (failures.length) {
  console.log(`${failures.length} failed`);
  process.exit(1);
}
console.log('PASS');
