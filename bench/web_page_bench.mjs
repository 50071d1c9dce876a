// The page in headless Chromium, as a person plays it (paced by the page's clock), beside a
// bare page that puts the same number of pictures a second on a canvas of the same size:
// - the time from opening the page to its first picture that is not black (the title fading
//   in), with every answer of the server 40 ms late (a network's round trip), and without,
//   beside the bare page's first picture on its canvas (five of each, in turns);
// - the share of one core the whole browser takes (every process of it) while the title
//   stands (while the page still looks for a gamepad, as it does for a while after its
//   opening and each input, and then left alone), and while the play loop runs, each beside
//   the bare page at the same picture rate (standing, over the same stretches of the browser's
//   life; while playing, also with a tone played through an audio worklet);
// - the PC's pace while playing (virtual seconds per wall second, 1 when it keeps step).
// Usage: node web_page_bench.mjs PAGE_FOLDER [seconds measured, default 10]
import {writeFileSync} from 'node:fs';
import {join} from 'node:path';

import {openPage, servePage, startChromium} from '../tests/web/chromium.mjs';
import {makeWorkFolder} from '../tests/web/page_driver.mjs';
import {treeCpuSeconds} from './process_cpu.mjs';

const [pageFolder, secondsText] = process.argv.slice(2);
const seconds = Number(secondsText || 10);
const Latency = 40;

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// The bare page: a canvas of the picture's size on the page, and `rate` pictures a second of
// 320 x 200 put on it at display refreshes (none: no refreshes asked for); with `sound`, a click
// starts an audio context with a worklet that plays a quiet tone, as the game's sound plays.
const BarePage = `<!DOCTYPE html><html><body style="margin:0;background:#000">
<canvas id="c" width="320" height="200" style="width:640px;height:480px;image-rendering:pixelated"></canvas>
<script>
const rate = Number(new URLSearchParams(location.search).get('rate'));
const context = document.getElementById('c').getContext('2d', {alpha: false});
const picture = new ImageData(320, 200), start = performance.now();
let put = 0;
window.pictures = 0;
function refresh(now) {
  const due = Math.floor((now - start) / 1000 * rate);
  if (due > put) {
    put = due;
    for (let i = 0; i < picture.data.length; i += 4) { picture.data[i] = (i >> 2) + put; picture.data[i + 3] = 255; }
    context.putImageData(picture, 0, 0);
    if (!window.pictures) window.firstPicture = performance.now();
    ++window.pictures;
  }
  requestAnimationFrame(refresh);
}
if (rate > 0) requestAnimationFrame(refresh);
const worklet = "registerProcessor('tone', class extends AudioWorkletProcessor { process(inputs, outputs) {" +
  " const channel = outputs[0][0]; for (let i = 0; i < channel.length; ++i) channel[i] = 0.1 * Math.sin((currentFrame + i) / 20);" +
  " return true; } });";
window.addEventListener('pointerdown', async () => {
  if (!new URLSearchParams(location.search).has('sound') || window.audio) return;
  window.audio = new AudioContext();
  await audio.audioWorklet.addModule(URL.createObjectURL(new Blob([worklet], {type: 'text/javascript'})));
  new AudioWorkletNode(audio, 'tone', {numberOfInputs: 0, outputChannelCount: [1]}).connect(audio.destination);
});
</script></body></html>`;

// A standing page costs a few tenths of a percent of a core, and a process's time is counted in
// hundredths of a second: spans of the standing title are this many times as long.
const StandingSpans = 3;

// The share of a core the whole browser takes over `span` seconds, and the pictures put meanwhile.
async function measureSpan(browser, page, picturesExpression, wakeUpsExpression = '0', span = seconds) {
  const cpuBefore = treeCpuSeconds(browser.pid), picturesBefore = await page.evaluate(picturesExpression);
  const wakeUpsBefore = await page.evaluate(wakeUpsExpression);
  const start = Date.now();
  await sleep(span * 1000);
  const wall = (Date.now() - start) / 1000;
  return {share: 100 * (treeCpuSeconds(browser.pid) - cpuBefore) / wall,
    rate: ((await page.evaluate(picturesExpression)) - picturesBefore) / wall,
    wakeUps: ((await page.evaluate(wakeUpsExpression)) - wakeUpsBefore) / wall, wall};
}

async function barePage(url, rate, sound = false) {
  const browser = await startChromium();
  try {
    const page = await openPage(browser);
    await page.navigate(`${url}bare.html?rate=${rate}${sound ? '&sound' : ''}`);
    for (const type of ['mousePressed', 'mouseReleased']) {
      await page.send('Input.dispatchMouseEvent', {type, x: 5, y: 5, button: 'left', clickCount: 1});
    }
    await sleep(1000);
    return await measureSpan(browser, page, 'window.pictures');
  } finally {
    await browser.close();
  }
}

// The bare page at `rate` pictures a second, standing over the same stretches of the browser's
// life as the page was measured ({from: seconds after its opening, span}): a browser does work
// of its own in its first minute.
async function bareStanding(url, rate, stretches) {
  const browser = await startChromium();
  try {
    const page = await openPage(browser);
    const opened = Date.now();
    await page.navigate(`${url}bare.html?rate=${rate}`);
    const shares = [];
    for (const {from, span} of stretches) {
      await sleep(Math.max(0, from * 1000 - (Date.now() - opened)));
      shares.push(await measureSpan(browser, page, 'window.pictures', '0', span));
    }
    return shares;
  } finally {
    await browser.close();
  }
}

async function firstPicture(url) {
  const browser = await startChromium();
  try {
    const page = await openPage(browser);
    await page.navigate(url + '?program=Zanbrel');
    return (await page.waitFor('(t => t.firstPicture ? t : null)(window.zanbrelTimes)', 30)).firstPicture;
  } finally {
    await browser.close();
  }
}

// The bare page's first picture on its canvas, from its opening (ms of its clock).
async function bareFirstPicture(url) {
  const browser = await startChromium();
  try {
    const page = await openPage(browser);
    await page.navigate(`${url}bare.html?rate=70`);
    return await page.waitFor('window.firstPicture', 30);
  } finally {
    await browser.close();
  }
}

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const range = (values) => `${Math.min(...values).toFixed(0)}-${Math.max(...values).toFixed(0)}`;

// The first pictures of the page and of the bare page, in turns, `runs` each: medians and ranges.
async function firstPictures(url, runs) {
  const page = [], bare = [];
  for (let run = 0; run < runs; ++run) {
    page.push(await firstPicture(url));
    bare.push(await bareFirstPicture(url));
  }
  return `${median(page).toFixed(0)} ms (${range(page)}); bare page ${median(bare).toFixed(0)} ms (${range(bare)}): ` +
    `${(median(page) / median(bare)).toFixed(2)} times (medians of ${runs} in turns)`;
}

const work = makeWorkFolder('web-bench');
writeFileSync(join(work, 'bare.html'), BarePage);
const files = {'/bare.html': join(work, 'bare.html')};
const server = await servePage(pageFolder, {files});
const slow = await servePage(pageFolder, {files, latency: Latency});
try {
  const FirstRuns = 5;
  console.log(`page opened to the title's first picture:   ${await firstPictures(server.url, FirstRuns)}`);
  console.log(`the same, ${Latency} ms a request:               ${await firstPictures(slow.url, FirstRuns)}`);
  const browser = await startChromium();
  let watched, title, play, paced;
  const stretches = [];
  try {
    const page = await openPage(browser);
    const opened = Date.now();
    const stretch = (span) => { stretches.push({from: (Date.now() - opened) / 1000, span}); return span; };
    await page.navigate(server.url + '?program=Zanbrel');
    await page.waitFor('window.zanbrelTimes.firstPicture', 30);
    await sleep(10000);  // the title has faded in, and the browser has compiled the PC's hot code
    // (Within the page's first minute, whatever the seconds asked for.)
    watched = await measureSpan(browser, page, 'window.zanbrelTimes.pictures', 'window.zanbrelTimes.wakeUps', stretch(Math.min(StandingSpans * seconds, 40)));
    // Left alone, the page stops looking for a gamepad (and the browser reading its devices).
    await page.waitFor('window.zanbrelTimes.padLooking === false', 90);
    title = await measureSpan(browser, page, 'window.zanbrelTimes.pictures', 'window.zanbrelTimes.wakeUps', stretch(StandingSpans * seconds));
    // Enter on the title; the level fades in; then the play loop alone.
    await page.key('down', 'Enter', 'Enter');
    await sleep(50);
    await page.key('up', 'Enter', 'Enter');
    await sleep(2500);
    const virtualBefore = await page.evaluate('window.zanbrelTimes.virtualTime');
    play = await measureSpan(browser, page, 'window.zanbrelTimes.pictures', 'window.zanbrelTimes.wakeUps');
    paced = ((await page.evaluate('window.zanbrelTimes.virtualTime')) - virtualBefore) / 1000 / play.wall;
  } finally {
    await browser.close();
  }
  const [bareWatched, bareTitle] = await bareStanding(server.url, Math.round(title.rate), stretches);
  const barePlay = await barePage(server.url, Math.round(play.rate));
  const barePlaySound = await barePage(server.url, Math.round(play.rate), true);
  console.log(`title, the page looking for a gamepad:      ${watched.share.toFixed(2)} % of a core (${watched.rate.toFixed(1)} pictures/s, ${watched.wakeUps.toFixed(0)} waits/s); bare page ${bareWatched.share.toFixed(2)} %: ${(watched.share / bareWatched.share).toFixed(2)} times`);
  console.log(`title standing, the whole browser:           ${title.share.toFixed(2)} % of a core (${title.rate.toFixed(1)} pictures/s, ${title.wakeUps.toFixed(0)} waits/s); bare page ${bareTitle.share.toFixed(2)} %: ${(title.share / bareTitle.share).toFixed(2)} times`);
  console.log(`playing, the whole browser:                  ${play.share.toFixed(1)} % of a core (${play.rate.toFixed(1)} pictures/s, ${play.wakeUps.toFixed(0)} waits/s); bare page ${barePlay.share.toFixed(1)} % (${barePlay.rate.toFixed(1)} pictures/s): ${(play.share / barePlay.share).toFixed(2)} times`);
  console.log(`the bare page playing a tone:                ${barePlaySound.share.toFixed(1)} %: the game ${(play.share / barePlaySound.share).toFixed(2)} times`);
  console.log(`virtual seconds per wall second, playing:    ${paced.toFixed(3)}`);
} finally {
  await server.close();
  await slow.close();
}
