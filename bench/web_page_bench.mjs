// The page in headless Chromium, as a person plays it (paced by the page's clock): the time
// from opening the page to its first picture that is not black (the title fading in), and the
// share of one core used while the play loop runs: the page's main thread (the PC, the canvas,
// the page's script), and every process of the browser together; and the PC's pace there
// (virtual seconds per wall second, 1 when it keeps step).
// Usage: node web_page_bench.mjs PAGE_FOLDER [seconds measured, default 10]
import {readdirSync, readFileSync} from 'node:fs';

import {openPage, servePage, startChromium} from '../tests/web/chromium.mjs';

const [pageFolder, secondsText] = process.argv.slice(2);
const seconds = Number(secondsText || 10);
const ticksPerSecond = 100;  // USER_HZ on Linux

// User plus system time of a process and all its descendants, in seconds.
function treeCpuSeconds(root) {
  const parents = new Map(), times = new Map();
  for (const name of readdirSync('/proc')) {
    if (!/^\d+$/.test(name)) continue;
    try {
      const text = readFileSync(`/proc/${name}/stat`, 'latin1');
      const fields = text.slice(text.lastIndexOf(')') + 2).split(' ');
      parents.set(Number(name), Number(fields[1]));
      times.set(Number(name), (Number(fields[11]) + Number(fields[12])) / ticksPerSecond);
    } catch { /* the process has ended */ }
  }
  let total = 0;
  for (const [pid, time] of times) {
    for (let at = pid; at; at = parents.get(at)) if (at === root) { total += time; break; }
  }
  return total;
}

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const server = await servePage(pageFolder);
const browser = await startChromium();
try {
  const page = await openPage(browser);
  await page.send('Performance.enable');
  await page.navigate(server.url + '?program=Zanbrel');
  const times = await page.waitFor('(t => t.firstPicture ? t : null)(window.zanbrelTimes)', 30);
  console.log(`page opened to the program started:        ${times.programStart.toFixed(0)} ms`);
  console.log(`page opened to the title's first picture:  ${times.firstPicture.toFixed(0)} ms`);
  // Enter on the title once it has faded in; the level fades in; then the play loop alone.
  await sleep(3000);
  await page.key('down', 'Enter', 'Enter');
  await sleep(50);
  await page.key('up', 'Enter', 'Enter');
  await sleep(2500);
  const metric = async (name) => (await page.send('Performance.getMetrics')).metrics.find((m) => m.name === name).value;
  const virtualTime = () => page.evaluate('window.zanbrelTimes.virtualTime');
  const taskBefore = await metric('TaskDuration'), cpuBefore = treeCpuSeconds(browser.pid);
  const virtualBefore = await virtualTime(), start = Date.now();
  await sleep(seconds * 1000);
  const wall = (Date.now() - start) / 1000;
  const task = (await metric('TaskDuration')) - taskBefore, cpu = treeCpuSeconds(browser.pid) - cpuBefore;
  const paced = ((await virtualTime()) - virtualBefore) / 1000;
  const sound = await page.evaluate('window.zanbrelTimes');
  const caption = await page.evaluate('document.getElementById("status").textContent');
  console.log(`play loop measured for ${wall.toFixed(1)} s (${caption})`);
  console.log(`virtual seconds per wall second:           ${(paced / wall).toFixed(3)}`);
  console.log(`sound through Web Audio since the start:   ${sound.soundSeconds.toFixed(1)} s, not silent ${sound.soundHeard.toFixed(1)} s`);
  console.log(`core used, the page's main thread:         ${(100 * task / wall).toFixed(1)} %`);
  console.log(`core used, the whole browser:               ${(100 * cpu / wall).toFixed(1)} %`);
} finally {
  await browser.close();
  await server.close();
}
