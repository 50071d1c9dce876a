// The page in headless Chromium against the headless host. The page runs in its test mode; a
// script of the headless host's language is played on it by pressing keys through the DevTools
// protocol at the script's virtual times, and the canvas read back at each snap must be the
// same pixels as the headless host's snap of the same script. Then: a high score entered in
// the page is still there after a reload, the factor speedset measures in the page is the one
// the game starts with there, a second tab does not run a second copy, and, played as a person
// plays it, the game's sound starts with the first key, and the game pauses while its tab is
// hidden.
//
// Usage: node web_page_test.mjs PAGE_FOLDER NATIVE_BUILD SCREENSHOT
import {copyFileSync, mkdirSync, readdirSync, readFileSync, writeFileSync} from 'node:fs';
import {dirname, join} from 'node:path';
import {fileURLToPath} from 'node:url';

import {openPage, servePage, startChromium} from './chromium.mjs';
import {check, compareRun, heldMoment, makeGameFolder, makeWorkFolder, pageWithGame, runPageTest} from './page_driver.mjs';

const [pageFolder, nativeBuild, screenshotPath] = process.argv.slice(2);
const here = dirname(fileURLToPath(import.meta.url));

const work = makeWorkFolder('web');
const served = join(work, 'served'), gameRuns = join(work, 'game'), speedRuns = join(work, 'speed');
for (const folder of [served, gameRuns, speedRuns]) mkdirSync(folder);
makeGameFolder(served, nativeBuild);
for (const name of readdirSync(served)) copyFileSync(join(served, name), join(gameRuns, name));

const server = await servePage(pageFolder, {files: pageWithGame(pageFolder, served, join(work, 'game.dat'))});
const browser = await startChromium();
await runPageTest(async () => {
  const page = await openPage(browser);
  // A game that enters the table, then (the page opened again) the table is still there.
  await compareRun(page, server.url, 'Zanbrel', gameRuns, join(here, 'web_game.script'), nativeBuild, {
    onSnap: async (name) => { if (name === 'play') writeFileSync(screenshotPath, await page.screenshot()); },
  });
  await compareRun(page, server.url, 'Zanbrel', gameRuns, join(here, 'web_kept.script'), nativeBuild);
  // speedset in the page, then the game starts with the factor it wrote.
  await compareRun(page, server.url, 'speedset', speedRuns, join(here, 'web_speed.script'), nativeBuild);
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
  // Hidden while it plays (another tab in front): the PC's clock stands still, its sound
  // stops and the page says "Paused"; in front again, the game goes on.
  await page.send('Page.bringToFront');
  await other.waitFor('document.hidden && !document.getElementById("paused").hidden', 10);
  const hiddenAt = await other.evaluate('window.zanbrelTimes.virtualTime');
  await new Promise((resolve) => setTimeout(resolve, 1500));
  const hidden = await other.evaluate('({time: window.zanbrelTimes.virtualTime, sound: window.zanbrelTimes.audioState})');
  check(hidden.time === hiddenAt, `hidden, the PC's clock stands still (${hiddenAt} ms, then ${hidden.time} ms)`);
  check(hidden.sound !== 'running', `hidden, the sound stops (${hidden.sound})`);
  await other.send('Page.bringToFront');
  await other.waitFor(`document.getElementById("paused").hidden && window.zanbrelTimes.virtualTime > ${hiddenAt} + 500`, 10);
  const shown = await other.evaluate('window.zanbrelTimes.virtualTime');
  check(shown - hiddenAt < 3000, `in front again, the game goes on from where it stood (${hiddenAt} ms, then ${shown} ms)`);
  // The program's script, its WebAssembly and the game's data are asked for from the page's
  // head, along with the page's own script, not one after another (each answer 200 ms late).
  const slow = await servePage(pageFolder, {latency: 200});
  let early;
  try {
    early = await openPage(browser);
    await early.navigate(`${slow.url}?program=Zanbrel`);
    await early.waitFor('window.zanbrelTimes.firstPicture', 60);
    const asked = JSON.parse(await early.evaluate(
      'JSON.stringify(performance.getEntriesByType("resource").map((e) => [e.name.replace(/^.*\\//, ""), e.startTime, e.responseEnd]))'));
    const pageScript = asked.find(([name]) => /^page\.[0-9a-f]+\.js$/.test(name));
    check(pageScript, `the page's script is asked for (${JSON.stringify(asked)})`);
    for (const pattern of [/^Zanbrel\.[0-9a-f]+\.js$/, /^Zanbrel\.[0-9a-f]+\.wasm$/, /^game\.[0-9a-f]+\.dat$/]) {
      const entry = asked.find(([name]) => pattern.test(name));
      check(entry && entry[1] < pageScript[2], `${entry ? entry[0] : pattern} is asked for before the page's script has come (${JSON.stringify(asked)})`);
    }
  } finally {
    await slow.close();
  }
  check(page.problems.length === 0 && other.problems.length === 0 && early.problems.length === 0,
    `no errors on the page ${[...page.problems, ...other.problems, ...early.problems].join('; ')}`);
}, {browser, server});
