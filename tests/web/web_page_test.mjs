// The page in headless Chromium against the headless host. The page runs in its test mode; a
// script of the headless host's language is played on it by pressing keys through the DevTools
// protocol at the script's virtual times, and the canvas read back at each snap must be the
// same pixels as the headless host's snap of the same script. Then: a high score entered in
// the page is still there after a reload, the factor speedset measures in the page is the one
// the game starts with there (times the ratio of the game speed chosen), a second tab does not run a second copy, and, played as a person
// plays it, the game's sound starts with the first key, the game pauses while its tab is
// hidden, the Pause key's hold shows the pause sign until the next key, and minus and plus
// set the volume.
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
  // A first visit suggests the speed test, until a program runs.
  await page.navigate(server.url);
  await page.waitFor('!document.getElementById("first-visit").hidden', 30);
  await page.evaluate('document.querySelector("[data-program=Zanbrel]").click()');
  await page.waitFor('document.getElementById("status").textContent.startsWith("Running")', 60);
  check(await page.evaluate('document.getElementById("first-visit").hidden'), 'the first visit\'s hint goes once a program runs');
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
  // Started again from the page's menu, where speedset ended, at the game speed chosen there
  // (67 %): the factor times 1.5, kept in the browser; Go.Bat keeps the measured one.
  const chooseSpeed = (value) => page.evaluate(`(c => { c.value = '${value}'; c.dispatchEvent(new Event('change')); })(document.getElementById('speed'))`);
  await chooseSpeed('67');
  await page.evaluate('document.querySelector("[data-program=Zanbrel]").click()');
  await heldMoment(page);
  const status = await page.evaluate('document.getElementById("status").textContent');
  const slowed = factor && (Math.round(Number(factor[1]) * 1.5 * 100) / 100).toFixed(2);
  check(factor && status === `Running: Zanbrel ${slowed} (67 % speed)`, `the game in the page starts with speedset's factor at the speed chosen (${status})`);
  check(await page.evaluate('localStorage.getItem("zanbrel-speed")') === '67', 'the speed chosen is kept');
  await chooseSpeed('100');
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
  // The Pause key holds the game: the page shows the same sign over the picture, and the next
  // key ends the hold and takes the sign away.
  await other.key('down', 'Pause', 'Pause');
  await other.key('up', 'Pause', 'Pause');
  await other.waitFor('!document.getElementById("paused").hidden', 10);
  const heldAt = await other.evaluate('window.zanbrelTimes.virtualTime');
  // Held for a while (many waits of the same length on the page's coarse clock), it is held
  // still, never ended for want of input.
  await new Promise((resolve) => setTimeout(resolve, 2000));
  const held = await other.evaluate('({time: window.zanbrelTimes.virtualTime, status: document.getElementById("status").textContent})');
  check(held.time === heldAt && held.status.startsWith('Running'), `held by the Pause key, the PC's clock stands still (${held.status})`);
  await other.key('down', 'KeyX', 'x');
  await other.key('up', 'KeyX', 'x');
  await other.waitFor(`document.getElementById("paused").hidden && window.zanbrelTimes.virtualTime > ${heldAt}`, 10);
  // Minus and plus turn the page's volume down and up by ten, kept for the next visit.
  for (const [code, key] of [['Minus', '-'], ['Minus', '-'], ['NumpadSubtract', '-'], ['Equal', '=']]) {
    await other.key('down', code, key);
    await other.key('up', code, key);
  }
  const volume = await other.evaluate('({shown: document.getElementById("volume").textContent, kept: localStorage.getItem("zanbrel-volume")})');
  check(volume.shown === '80 %' && volume.kept === '80', `the volume keys set the volume (${volume.shown}, kept ${volume.kept})`);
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
