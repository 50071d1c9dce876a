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
import {check, endedWith, heldMoment, makeGameFolder, pageWithGame, reportChecks, scriptPlayer} from './page_driver.mjs';
import {readPng, runHeadless} from './snaps.mjs';

const [pageFolder, nativeBuild, screenshotPath] = process.argv.slice(2);
const here = dirname(fileURLToPath(import.meta.url));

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
// address), and compares every snap.
async function compareRun(page, url, program, folder, scriptName, options = {}) {
  const scriptPath = join(here, scriptName);
  const text = readFileSync(scriptPath, 'utf8');
  const headless = runHeadless(join(nativeBuild, program), folder, scriptPath);
  check(headless.status === 0, `${scriptName}: the headless run ends with status 0 (${headless.status}) ${headless.status ? headless.output : ''}`);
  const clock = /^\s*clock\s+(\S+)/m.exec(text);
  await page.navigate(`${url}?program=${program}&test${clock ? '&PC_CLOCK=' + clock[1] : ''}`);
  const player = scriptPlayer(page, {onSnap: options.onSnap});
  const pictures = await player.play(text);
  await player.finish();
  for (const [name, canvas] of Object.entries(pictures)) {
    const difference = samePicture(canvas, join(folder, name + '.png'));
    check(difference === '', `${scriptName}: the canvas at snap ${name} is the headless snap ${difference}`);
  }
  const code = await endedWith(page);
  check(code === 0, `${scriptName}: the program ends in the page with status 0 (${code})`);
}

const work = mkdtempSync(join(tmpdir(), 'zanbrel-web-'));
const served = join(work, 'served'), gameRuns = join(work, 'game'), speedRuns = join(work, 'speed');
for (const folder of [served, gameRuns, speedRuns]) mkdirSync(folder);
makeGameFolder(served, nativeBuild);
for (const name of readdirSync(served)) copyFileSync(join(served, name), join(gameRuns, name));

const server = await servePage(pageFolder, {files: pageWithGame(pageFolder, served, join(work, 'game.dat'))});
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
reportChecks();
