// The game's journal on the page, in headless Chromium, beside the native game's:
// - a resume of a 30-minute game: from the page's Continue to the game handed over (the
//   program loaded and started, its journal read from the browser's storage and replayed
//   unpaced, unseen and silent), beside the native headless start that resumes the same kind
//   of game (its journal made by the native game);
// - what keeping the journal costs while playing: the share of a core the whole browser takes
//   in the play loop with the journal on (Play) and off (PC_JOURNAL=off), in turns.
// The 30 minutes: from power-on the player starts game after game from the title and stands
// still (Enter every 2 s), as journal_bench plays them; on the page in its test mode, unpaced.
// Usage: node web_journal_bench.mjs PAGE_FOLDER NATIVE_BUILD [seconds measured, default 10]
import {spawnSync} from 'node:child_process';
import {cpSync, mkdirSync, writeFileSync} from 'node:fs';
import {join, resolve} from 'node:path';

import {openPage, servePage, startChromium} from '../tests/web/chromium.mjs';
import {heldMoment, makeWorkFolder} from '../tests/web/page_driver.mjs';
import {treeCpuSeconds} from './process_cpu.mjs';

const [pageFolder, nativeBuildGiven, secondsText] = process.argv.slice(2);
const nativeBuild = resolve(nativeBuildGiven);
const seconds = Number(secondsText || 10);
const PlayedSeconds = 30 * 60, Rounds = 3;
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

// The native game: its 30 minutes with a journal, then starts that resume them (wall seconds).
function nativeResume(work) {
  const game = join(work, 'native-game'), state = join(work, 'native-state'), script = join(work, 'thirty.script');
  cpSync(join(nativeBuild, 'game'), game, {recursive: true});
  mkdirSync(state);
  let text = 'clock 10:00:00.00\n';
  for (let second = 0; second < PlayedSeconds; second += 2) text += 'wait 2s\npress Enter\n';
  writeFileSync(script, text);
  const run = (more) => {
    const started = process.hrtime.bigint();
    const child = spawnSync(join(nativeBuild, 'Zanbrel'), [], {cwd: game, encoding: 'latin1', timeout: 300000,
      stdio: ['ignore', 'ignore', 'pipe'], maxBuffer: 64 << 20,
      env: {...process.env, PC_HOST: 'headless', XDG_STATE_HOME: state, PC_TIMEOUT: String(PlayedSeconds), ...more}});
    return {status: child.status, wall: Number(process.hrtime.bigint() - started) / 1e9, said: child.stderr || String(child.error)};
  };
  const played = run({PC_JOURNAL: 'new', PC_SCRIPT: script});
  if (played.status !== 124) throw new Error(`the native 30 minutes ended with ${played.status}: ${played.said}`);
  const resumes = [];
  for (let round = 0; round < Rounds; ++round) {
    const resumed = run({PC_JOURNAL: 'on'});
    if (!/goes on where it stopped/.test(resumed.said)) throw new Error(`the native start did not resume: ${resumed.said}`);
    resumes.push(resumed.wall);
  }
  return median(resumes);
}

// The page's 30 minutes, in its test mode: the journal it keeps, up to its last moment.
async function pageThirtyMinutes(browser, url) {
  const page = await openPage(browser);
  await page.navigate(`${url}?program=Zanbrel&test&PC_CLOCK=10:00:00.00`);
  await heldMoment(page);
  const go = async (until) => {
    await page.evaluate(`window.zanbrelTest.go({until: ${until}})`);
    return heldMoment(page);
  };
  for (let second = 2; second <= PlayedSeconds; second += 2) {
    await go(second * 1e9);
    await page.key('down', 'Enter', 'Enter');
    await go(second * 1e9 + 50e6);
    await page.key('up', 'Enter', 'Enter');
  }
  await go(PlayedSeconds * 1e9 + 500e6);
  // Kept up to its last moment, the 30th minute's.
  const keptLength = () => page.evaluate(`new Promise((resolve) => {
    const request = indexedDB.open('/zanbrel', 21);
    request.onsuccess = () => {
      const values = request.result.transaction(['FILE_DATA']).objectStore('FILE_DATA').getAll(IDBKeyRange.bound('/state/zanbrel/', '/state/zanbrel/\\uffff'));
      values.onsuccess = () => {
        request.result.close();
        const text = values.result.map((value) => new TextDecoder('latin1').decode(value.contents)).join('');
        resolve(/^moment \\d+ 1800\\d{9} /m.test(text) && text.length);
      };
    };
  })`);
  let kept = 0;
  for (let tries = 0; tries < 40 && !(kept = await keptLength()); ++tries) await sleep(250);
  if (!kept) throw new Error('the page kept no journal of its 30 minutes');
  await page.send('Target.closeTarget', {targetId: page.targetId}).catch(() => {});
  return kept;
}

// From Continue on a page opened anew to the game handed over (ms), and the part of it before
// the program's start.
async function pageResume(browser, url) {
  const page = await openPage(browser);
  await page.navigate(url);
  await page.waitFor('!document.getElementById("continue").hidden', 20);
  const clicked = await page.evaluate('(() => { const now = performance.now(); document.getElementById("continue").click(); return now; })()');
  const line = await page.waitFor('window.zanbrelTimes.journalLine', 60);
  if (!/goes on where it stopped, 30:00/.test(line.text)) throw new Error(`the page did not resume: ${line.text}`);
  const started = await page.evaluate('window.zanbrelTimes.programStart');
  await page.send('Target.closeTarget', {targetId: page.targetId}).catch(() => {});
  return {total: line.at - clicked, loading: started - clicked};
}

// The share of a core the whole browser takes in the play loop (a game started from the title).
async function playingShare(browser, url) {
  const page = await openPage(browser);
  await page.navigate(url);
  await page.waitFor('window.zanbrelTimes.firstPicture', 30);
  await sleep(3000);
  await page.key('down', 'Enter', 'Enter');
  await sleep(50);
  await page.key('up', 'Enter', 'Enter');
  await sleep(2500);
  const before = treeCpuSeconds(browser.pid), start = Date.now();
  await sleep(seconds * 1000);
  const share = 100 * (treeCpuSeconds(browser.pid) - before) / ((Date.now() - start) / 1000);
  await page.send('Target.closeTarget', {targetId: page.targetId}).catch(() => {});
  return share;
}

const work = makeWorkFolder('web-journal-bench');
const server = await servePage(pageFolder, {});
try {
  const native = nativeResume(work);
  let browser = await startChromium();
  try {
    const bytes = await pageThirtyMinutes(browser, server.url);
    const resumes = [];
    for (let round = 0; round < Rounds; ++round) resumes.push(await pageResume(browser, server.url));
    const total = median(resumes.map((resume) => resume.total)), loading = median(resumes.map((resume) => resume.loading));
    console.log(`a resume of a 30-minute game (journal of ${bytes} bytes), median of ${Rounds}:`);
    console.log(`  the page, Continue to the game handed over: ${(total / 1000).toFixed(3)} s (of which ${(loading / 1000).toFixed(3)} s before the program starts)`);
    console.log(`  native, headless start to its end:          ${native.toFixed(3)} s`);
  } finally {
    await browser.close();
  }
  browser = await startChromium();
  try {
    const on = [], off = [];
    for (let round = 0; round < Rounds; ++round) {
      on.push(await playingShare(browser, `${server.url}?program=Zanbrel`));
      off.push(await playingShare(browser, `${server.url}?program=Zanbrel&PC_JOURNAL=off`));
    }
    console.log(`playing, the whole browser (median of ${Rounds}, in turns, ${seconds} s each):`);
    console.log(`  journal on:  ${median(on).toFixed(1)} % of a core (${on.map((share) => share.toFixed(1)).join(', ')})`);
    console.log(`  journal off: ${median(off).toFixed(1)} % of a core (${off.map((share) => share.toFixed(1)).join(', ')})`);
  } finally {
    await browser.close();
  }
} finally {
  await server.close();
}
