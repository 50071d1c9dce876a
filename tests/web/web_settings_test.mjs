// The page's settings file in headless Chromium: kept in the browser's storage, edited in the
// page's settings panel and read by the programs' own reader of zanbrel.conf. A key map kept
// there moves the game's keys (the page's Right sends Left and Left sends Right, and the game
// played that way shows the headless host's pictures of the script's keys); the volume is taken
// (at 0 the PC's sound goes out silent); a bad text is refused in one line, as the native
// programs refuse the file, and the settings kept before stay in force; the file is still there
// after a reload; a bad file kept by other means is said at start, and the game has the defaults.
//
// Usage: node web_settings_test.mjs PAGE_FOLDER NATIVE_BUILD
import {mkdirSync} from 'node:fs';
import {dirname, join} from 'node:path';
import {fileURLToPath} from 'node:url';

import {openPage, servePage, startChromium} from './chromium.mjs';
import {check, compareRun, keyboardOf, makeGameFolder, makeWorkFolder, pageWithGame, runPageTest} from './page_driver.mjs';

const [pageFolder, nativeBuild] = process.argv.slice(2);
const here = dirname(fileURLToPath(import.meta.url));
const script = join(here, 'web_keymap.script');

const SwappedArrows = '; Mine.\n[keys]\nLeft = Right\nRight = Left\n[window]\nscale = 3\n[game]\nspeed = 50\n';

// The script's keys pressed as a player with SwappedArrows presses them: the page's Right for
// the script's Left, and its Left for Right.
function swappedKeysOf(page) {
  const keyboard = keyboardOf(page);
  const swapped = (name) => ({Left: 'Right', Right: 'Left'})[name] || name;
  return {down: (name) => keyboard.down(swapped(name)), up: (name) => keyboard.up(swapped(name))};
}

// Keeps `text` through the settings panel; the panel's answer.
async function keepSettings(page, text) {
  await page.evaluate(`(() => {
    if (document.getElementById('settings').hidden) document.getElementById('settings-open').click();
  })()`);
  await page.waitFor('document.getElementById("settings-text").value !== ""', 10);
  await page.evaluate(`(() => {
    document.getElementById('settings-text').value = ${JSON.stringify(text)};
    document.getElementById('settings-answer').textContent = '';
    document.getElementById('settings-keep').click();
  })()`);
  return page.waitFor('(a => a && a !== "Checking…" && a)(document.getElementById("settings-answer").textContent)', 30);
}

// The text the panel shows once opened on a fresh page.
async function shownSettings(page, url) {
  await page.navigate(url);
  await page.evaluate('document.getElementById("settings-open").click()');
  await page.waitFor('document.getElementById("settings-text").value !== ""', 10);
  return page.evaluate('document.getElementById("settings-text").value');
}

// The settings text kept, put in the page's storage as another version of the page might have.
const plantSettings = (page, text) => page.evaluate(`new Promise((resolve, reject) => {
  const request = indexedDB.open('/zanbrel', 21);
  request.onupgradeneeded = () => request.result.createObjectStore('FILE_DATA');
  request.onsuccess = () => {
    const transaction = request.result.transaction(['FILE_DATA'], 'readwrite');
    transaction.objectStore('FILE_DATA').put({timestamp: new Date(), mode: 0o100644,
      contents: new TextEncoder().encode(${JSON.stringify(text)})}, '/config/zanbrel/zanbrel.conf');
    transaction.oncomplete = () => { request.result.close(); resolve(true); };
    transaction.onerror = () => reject(transaction.error);
  };
  request.onerror = () => reject(request.error);
})`);

const work = makeWorkFolder('web-settings');
const served = join(work, 'served');
mkdirSync(served);
makeGameFolder(served, nativeBuild);
const server = await servePage(pageFolder, {files: pageWithGame(pageFolder, served, join(work, 'game.dat'))});
const origin = server.url.replace(/\/$/, '');
const runFolder = (name) => { const folder = join(work, name); mkdirSync(folder); makeGameFolder(folder, nativeBuild); return folder; };
const browser = await startChromium();
await runPageTest(async () => {
  const page = await openPage(browser);
  await page.send('Emulation.setDeviceMetricsOverride', {width: 1024, height: 768, deviceScaleFactor: 1, mobile: false});

  // Nothing kept yet: the panel offers an example, which the reader takes.
  const example = await shownSettings(page, server.url);
  check(/^\[keys\]/m.test(example) && /^volume = 100/m.test(example), `with nothing kept, the panel shows an example (${JSON.stringify(example)})`);
  const exampleAnswer = await keepSettings(page, example);
  check(/^Kept/.test(exampleAnswer), `the example is taken (${exampleAnswer})`);

  // A key map, with settings the page leaves aside, saying so (a game at half speed would not
  // show the headless host's pictures below).
  const kept = await keepSettings(page, SwappedArrows);
  check(kept === 'Kept: the next program started takes them (the page leaves aside scale, speed: it sizes its own picture, and its game speed is chosen on it).',
        `a good file is kept (${kept})`);

  // Bad files: refused in one line naming the line, as the native start says it; nothing kept.
  const refusals = [
    ['[keys]\nLeft = Right\nRight = Left\n[sound]\nvolume = 101\n', 'zanbrel.conf: line 5: bad value "101" for volume (0 to 100)'],
    ['[keys]\nEscape = Q\n', 'zanbrel.conf: line 2: "Escape = Q": no key of the keyboard is left to send Escape'],
    ['[keys]\nW = Upward\n', 'zanbrel.conf: line 2: "W = Upward": no PC key'],
    ['[window]\nscale = 17\n', 'zanbrel.conf: line 2: bad value "17" for scale (0 to 16)'],
    ['[display]\nscale = 3\n', 'zanbrel.conf: line 2: unknown section [display]'],
    ['[sound]\nvolume 5\n', 'zanbrel.conf: line 2: not a setting: "volume 5"'],
    ['[sound]\nvolume = 5\u0000\n', 'zanbrel.conf: line 2: a NUL byte in "volume = 5\\x00"'],
  ];
  for (const [text, line] of refusals) {
    const answer = await keepSettings(page, text);
    check(answer === line, `${JSON.stringify(text)} is refused in one line (${answer})`);
  }
  check(page.problems.length === 0, `no errors on the page ${page.problems.join('; ')}`);

  // After a reload the kept file is the one the panel shows, and the one the game plays with:
  // the page's Right moves the marker left, its Left right, as the headless host's Left and Right.
  check(await shownSettings(page, server.url) === SwappedArrows, 'the file kept is still there after a reload');
  await compareRun(page, server.url, 'Zanbrel', runFolder('swapped'), script, nativeBuild, {keys: swappedKeysOf(page)});
  check(await page.evaluate('document.getElementById("notice").hidden'), 'the game says nothing of a good file');

  // The volume: the file's is the page's as the game starts (its minus and plus keys set another
  // before); at 0 the PC's sound goes out silent.
  check(/^Kept/.test(await keepSettings(page, '[sound]\nvolume = 0\n')), 'a file with volume 0 is kept');
  await page.send('Page.bringToFront');
  await page.navigate(`${server.url}?program=Zanbrel`);
  await page.waitFor('window.zanbrelTimes.firstPicture', 60);
  for (const [code, key] of [['Minus', '-'], ['Enter', 'Enter']]) {
    await page.key('down', code, key);
    await page.key('up', code, key);
  }
  const shown = await page.evaluate('document.getElementById("volume").textContent');
  let heard = 0;
  for (let second = 0; second < 30 && !heard; ++second) {
    await new Promise((resolve) => setTimeout(resolve, 1000));
    heard = await page.evaluate('window.zanbrelTimes.soundHeard');
    if (!heard) {
      await page.key('down', 'Space', ' ');
      await page.key('up', 'Space', ' ');
    }
  }
  const peak = await page.evaluate('window.zanbrelTimes.soundPeak');
  check(shown === '0 %' && heard > 0 && peak === 0, `at volume 0 the PC's sound (${heard} s) is played silent (${shown}, loudest ${peak})`);

  // A bad file kept by other means: said on the page in one line at start; the game runs with
  // the defaults (the script's own keys give the headless host's pictures).
  await page.send('Storage.clearDataForOrigin', {origin, storageTypes: 'indexeddb'});
  await plantSettings(page, '[keys]\nLeft = Right\nRight = Left\n[sound]\nvolume = loud\n');
  await compareRun(page, server.url, 'Zanbrel', runFolder('planted'), script, nativeBuild);
  const notice = await page.evaluate('document.getElementById("notice").textContent');
  check(notice === 'zanbrel.conf: line 5: bad value "loud" for volume (0 to 100) (the page\'s settings): this run has the defaults',
        `a bad file kept is said at start (${notice})`);
  check(page.problems.length === 0, `no errors on the page ${page.problems.join('; ')}`);
}, {browser, server});
