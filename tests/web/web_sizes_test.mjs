// The page at the screen sizes people open it at: a phone standing and lying, a tablet (these
// three with touch, as a phone or tablet is emulated), a laptop and a desktop screen. At each:
// before a program is chosen, the page shows what it is (the game's name and its title screen,
// at the PC's pixels) with its menu; once the game runs, the picture keeps 4:3 and takes the
// room there is, whole on screen, no control or line of the page covers it, nothing lies
// outside the screen sideways, and the keys' help is folded away under one line (one tap opens it).
// A screenshot of each is kept for a person to look at.
//
// Usage: node web_sizes_test.mjs PAGE_FOLDER NATIVE_BUILD SCREENSHOT_FOLDER
import {mkdirSync, rmSync, writeFileSync} from 'node:fs';
import {dirname, join} from 'node:path';
import {fileURLToPath} from 'node:url';

import {openPage, servePage, startChromium} from './chromium.mjs';
import {check, makeGameFolder, makeWorkFolder, pageWithGame, readCanvas, runPageTest} from './page_driver.mjs';
import {readPng} from './snaps.mjs';

const [pageFolder, nativeBuild, screenshots] = process.argv.slice(2);
const here = dirname(fileURLToPath(import.meta.url));
const titleScreen = join(here, '..', '..', 'docs', 'title.png');

// Each size, with what the picture takes there once the game runs: at least `wide` of the
// screen's width or `high` of its height.
const Sizes = [
  {name: 'phone-standing', width: 375, height: 667, scale: 2, touch: true, wide: 0.95},
  {name: 'phone-lying', width: 667, height: 375, scale: 2, touch: true, high: 0.8},
  {name: 'tablet', width: 768, height: 1024, scale: 2, touch: true, wide: 0.95},
  {name: 'laptop', width: 1280, height: 800, scale: 1, touch: false, high: 0.85},
  {name: 'desktop', width: 1920, height: 1080, scale: 1, touch: false, high: 0.85},
];
const nextFrames = 'new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)))';

// The rectangles of what the player sees of the page's main parts: every element shown in
// main, but the picture's place and what holds it.
const PartsScript = `[...document.querySelectorAll('main *')].filter((e) => {
    const r = e.getBoundingClientRect();
    return r.width > 0 && r.height > 0 && getComputedStyle(e).visibility !== 'hidden' &&
      !e.contains(document.getElementById('screen')) && !document.getElementById('picture').contains(e);
  }).map((e) => (r => ({what: e.id || e.tagName.toLowerCase() + (e.dataset.key ? ':' + e.dataset.key : e.dataset.program ? ':' + e.dataset.program : ''),
    left: r.left, right: r.right, top: r.top, bottom: r.bottom}))(e.getBoundingClientRect()))`;
const rectOf = (page, selector) => page.evaluate(`(r => r && ({left: r.left, right: r.right, top: r.top, bottom: r.bottom, width: r.width, height: r.height}))(document.querySelector('${selector}')?.getBoundingClientRect())`);
const overlaps = (a, b) => a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
const round = (rect) => `${rect.width.toFixed(1)} x ${rect.height.toFixed(1)} at (${rect.left.toFixed(1)}, ${rect.top.toFixed(1)})`;

// The title screen at the PC's 320 x 200: the 4:3 screenshot read at the middle of each pixel.
function titleAtPcSize() {
  const shot = readPng(titleScreen);
  const rgb = Buffer.alloc(320 * 200 * 3);
  for (let y = 0; y < 200; ++y) {
    for (let x = 0; x < 320; ++x) {
      const from = (Math.floor((y + 0.5) * shot.height / 200) * shot.width + Math.floor((x + 0.5) * shot.width / 320)) * 3;
      shot.rgb.copy(rgb, (y * 320 + x) * 3, from, from + 3);
    }
  }
  return rgb;
}

async function checkWhole(page, size, when) {
  const picture = await rectOf(page, '#screen');
  const screen = {left: 0, top: 0, right: size.width, bottom: size.height};
  check(Math.abs(picture.width * 3 - picture.height * 4) <= 3, `${size.name}, ${when}: the picture is 4:3 (${round(picture)})`);
  check(picture.left >= 0 && picture.top >= 0 && picture.right <= size.width + 0.5 && picture.bottom <= size.height + 0.5,
    `${size.name}, ${when}: the picture is whole on screen (${round(picture)})`);
  const parts = await page.evaluate(PartsScript);
  const covering = parts.filter((part) => overlaps(part, picture));
  check(covering.length === 0, `${size.name}, ${when}: nothing covers the picture (${JSON.stringify(covering)})`);
  const outside = parts.filter((part) => part.left < -0.5 || part.right > screen.right + 0.5);
  const scrollWidth = await page.evaluate('document.documentElement.scrollWidth');
  check(outside.length === 0 && scrollWidth <= size.width, `${size.name}, ${when}: nothing lies outside the screen sideways (${JSON.stringify(outside)}, page ${scrollWidth} wide)`);
  return {picture, parts};
}

const work = makeWorkFolder('web-sizes');
const served = join(work, 'served');
mkdirSync(served);
makeGameFolder(served, nativeBuild);
rmSync(screenshots, {recursive: true, force: true});
mkdirSync(screenshots, {recursive: true});
const server = await servePage(pageFolder, {files: pageWithGame(pageFolder, served, join(work, 'game.dat'))});
const browser = await startChromium();
const title = titleAtPcSize();
await runPageTest(async () => {
  const page = await openPage(browser);
  for (const size of Sizes) {
    await page.send('Emulation.setDeviceMetricsOverride', {width: size.width, height: size.height, deviceScaleFactor: size.scale, mobile: size.touch});
    await page.send('Emulation.setTouchEmulationEnabled', {enabled: size.touch, maxTouchPoints: size.touch ? 5 : 1});

    // Before a program is chosen: the game's name, its title screen and the menu.
    await page.navigate(server.url);
    await page.waitFor(`(c => c.getContext('2d').getImageData(0, 0, c.width, c.height).data.some((v, i) => i % 4 < 3 && v))(document.getElementById('screen'))`, 30);
    await page.evaluate(nextFrames);
    writeFileSync(join(screenshots, `${size.name}-menu.png`), await page.screenshot());
    const shown = await readCanvas(page);
    check(shown.width === 320 && shown.height === 200 && shown.rgb.equals(title), `${size.name}: before a program is chosen, the picture is the game's title screen`);
    const {parts: menuParts} = await checkWhole(page, size, 'at the menu');
    const name = await page.evaluate('document.getElementById("name").textContent');
    const onScreen = (what) => menuParts.some((part) => part.what === what && part.top >= 0 && part.bottom <= size.height);
    check(name === 'Zanbrel' && onScreen('name'), `${size.name}: the game's name heads the page (${name})`);
    check(onScreen('button:Zanbrel') && onScreen('button:speedset') && onScreen('speed'),
      `${size.name}: the menu is on screen (${JSON.stringify(menuParts.filter((part) => part.what.startsWith('button') || part.what === 'speed'))})`);

    // The game running (its title screen): the picture takes the room there is.
    await page.evaluate('document.querySelector("[data-program=Zanbrel]").click()');
    await page.waitFor('document.getElementById("status").textContent.startsWith("Running") && window.zanbrelTimes.virtualTime > 5000', 60);
    await page.evaluate(nextFrames);
    writeFileSync(join(screenshots, `${size.name}.png`), await page.screenshot());
    const {picture, parts} = await checkWhole(page, size, 'playing');
    if (size.wide) check(picture.width >= size.wide * size.width, `${size.name}: the picture takes the screen's width (${round(picture)})`);
    if (size.high) check(picture.height >= size.high * size.height, `${size.name}: the picture takes most of the screen's height (${round(picture)})`);
    const controls = parts.filter((part) => part.what.startsWith('button:Arrow') || /^button:(Enter|Escape|KeyS)$/.test(part.what));
    check(controls.length === (size.touch ? 7 : 0), `${size.name}: ${size.touch ? 'the seven touch controls are shown' : 'no touch controls'} (${controls.length})`);
    const summary = parts.find((part) => part.what === 'summary');
    const open = await page.evaluate('document.getElementById("help").open');
    check(summary && summary.bottom <= size.height && !open, `${size.name}: the keys' help is folded away, its line on screen (${JSON.stringify(summary)})`);
    // One tap opens it; the picture is still whole and uncovered.
    await page.evaluate('document.querySelector("#help summary").click()');
    await page.evaluate(nextFrames);
    const help = await rectOf(page, '#help p');
    check(help && help.height > 0, `${size.name}: a tap on the help's line shows the keys' help`);
    await checkWhole(page, size, 'with the help open');
    writeFileSync(join(screenshots, `${size.name}-help.png`), await page.screenshot());
    await page.evaluate('document.querySelector("#help summary").click()');
    check(page.problems.length === 0, `${size.name}: no errors on the page ${page.problems.join('; ')}`);
  }
}, {browser, server});
