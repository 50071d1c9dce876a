// The page in headless Chromium as people use it beyond a desktop's keyboard: on a phone's
// touch screen (the controls laid out below the picture or around it, a game started and
// steered by touch, with a swipe on the picture too), with a gamepad, on a desktop (no touch controls, a whole-number scale),
// with refused settings and an unknown program in its address, opened from a file, in test mode with no test, installed, and offline
// after one visit. Played in test mode, a game by touch or by gamepad shows the same pictures as the
// headless host's run of the same script.
//
// Usage: node web_person_test.mjs PAGE_FOLDER NATIVE_BUILD
import {spawnSync} from 'node:child_process';
import {mkdirSync} from 'node:fs';
import {dirname, join} from 'node:path';
import {fileURLToPath} from 'node:url';

import {openPage, servePage, startChromium} from './chromium.mjs';
import {check, compareRun, makeGameFolder, makeWorkFolder, pageWithGame, runPageTest} from './page_driver.mjs';

const [pageFolder, nativeBuild] = process.argv.slice(2);
const here = dirname(fileURLToPath(import.meta.url));
const script = join(here, 'web_touch.script');
const controlOf = {Enter: 'Enter', Escape: 'Escape', S: 'KeyS', Up: 'ArrowUp', Down: 'ArrowDown', Left: 'ArrowLeft', Right: 'ArrowRight'};
const nextFrames = 'new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)))';

// The script's keys tapped on the page's touch controls; Up is a swipe up on the picture.
function touchOf(page) {
  const centre = (selector) => page.evaluate(`(r => ({x: r.x + r.width / 2, y: r.y + r.height / 2}))(document.querySelector('${selector}').getBoundingClientRect())`);
  const touch = (type, touchPoints) => page.send('Input.dispatchTouchEvent', {type, touchPoints});
  return {
    async down(name) {
      if (name !== 'Up') return touch('touchStart', [await centre(`.touch-controls [data-key=${controlOf[name]}]`)]);
      const {x, y} = await centre('#screen');
      await touch('touchStart', [{x, y}]);
      for (const step of [10, 20, 40]) await touch('touchMove', [{x, y: y - step}]);
    },
    async up() { await touch('touchEnd', []); },
  };
}

// A gamepad in the standard layout, which the test holds (the page reads it at its display
// refreshes): A Enter, B Escape, Y S, the d-pad, and the left stick for Left.
const PadScript = `{
  const buttons = Array.from({length: 17}, () => ({pressed: false, touched: false, value: 0}));
  window.testPad = {index: 0, id: 'test pad', connected: true, mapping: 'standard', buttons, axes: [0, 0, 0, 0], timestamp: 0};
  Navigator.prototype.getGamepads = function() { return [window.testPad]; };
}`;
function gamepadOf(page) {
  const buttonOf = {Enter: 0, Escape: 1, S: 3, Up: 12, Down: 13, Right: 15};
  const hold = async (name, down) => {
    if (name === 'Left') await page.evaluate(`window.testPad.axes[0] = ${down ? -1 : 0}`);
    else await page.evaluate(`window.testPad.buttons[${buttonOf[name]}].pressed = ${down}`);
    await page.evaluate(nextFrames);
  };
  return {down: (name) => hold(name, true), up: (name) => hold(name, false)};
}

// The line the native game refuses a setting with, for the same value in its environment.
function nativeRefusal(name, value) {
  const run = spawnSync(join(nativeBuild, 'Zanbrel'), [], {encoding: 'latin1', timeout: 60000,
    env: {...process.env, PC_HOST: 'headless', [name]: value}});
  check(run.status === 125, `the native game refuses ${name} with status 125 (${run.status})`);
  return run.stderr.trim();
}

const rectOf = (page, selector) => page.evaluate(`(r => ({left: r.left, right: r.right, top: r.top, bottom: r.bottom, width: r.width, height: r.height}))(document.querySelector('${selector}').getBoundingClientRect())`);

const work = makeWorkFolder('web-person');
const served = join(work, 'served');
mkdirSync(served);
makeGameFolder(served, nativeBuild);
const server = await servePage(pageFolder, {files: pageWithGame(pageFolder, served, join(work, 'game.dat'))});
const browser = await startChromium();
await runPageTest(async () => {
  const page = await openPage(browser);
  const testAddress = `${server.url}?program=Zanbrel&test&PC_CLOCK=12:00:00.00`;

  // A phone standing: large touch controls below the picture; a game played by touch.
  await page.send('Emulation.setDeviceMetricsOverride', {width: 375, height: 667, deviceScaleFactor: 2, mobile: true});
  await page.send('Emulation.setTouchEmulationEnabled', {enabled: true, maxTouchPoints: 5});
  const runFolder = (name) => { const folder = join(work, name); mkdirSync(folder); makeGameFolder(folder, nativeBuild); return folder; };
  await compareRun(page, server.url, 'Zanbrel', runFolder('touch'), script, nativeBuild, {
    keys: touchOf(page),
    onSnap: async (name) => {
      if (name !== 'title') return;
      const picture = await rectOf(page, '#screen');
      const controls = await page.evaluate(`[...document.querySelectorAll('.touch-controls button')].map((b) => (r => ({top: r.top, width: r.width, height: r.height}))(b.getBoundingClientRect()))`);
      check(controls.length === 7 && controls.every((c) => c.top >= picture.bottom && c.width >= 64 && c.height >= 64),
        `standing, seven large controls below the picture (${JSON.stringify(controls)}, picture to ${picture.bottom})`);
      // Lying: the steering left of the picture, the keys right of it.
      await page.send('Emulation.setDeviceMetricsOverride', {width: 667, height: 375, deviceScaleFactor: 2, mobile: true});
      await page.evaluate(nextFrames);
      const [steer, lying, keys] = await Promise.all(['#touch-steer', '#screen', '#touch-keys'].map((selector) => rectOf(page, selector)));
      check(steer.right <= lying.left && keys.left >= lying.right && lying.width > 0,
        `lying, the controls around the picture (${steer.right} ≤ ${lying.left}, ${lying.right} ≤ ${keys.left})`);
      await page.send('Emulation.setDeviceMetricsOverride', {width: 375, height: 667, deviceScaleFactor: 2, mobile: true});
    },
  });

  // A desktop: no touch controls, and the picture at a whole number of pixels a PC pixel.
  await page.send('Emulation.setTouchEmulationEnabled', {enabled: false});
  await page.send('Emulation.clearDeviceMetricsOverride');
  await page.send('Emulation.setDeviceMetricsOverride', {width: 1024, height: 768, deviceScaleFactor: 1, mobile: false});
  // With a gamepad, on a fresh storage (as the headless run's fresh folder).
  await page.send('Storage.clearDataForOrigin', {origin: server.url.replace(/\/$/, ''), storageTypes: 'indexeddb'});
  await page.send('Page.addScriptToEvaluateOnNewDocument', {source: PadScript});
  await compareRun(page, server.url, 'Zanbrel', runFolder('pad'), script, nativeBuild, {
    keys: gamepadOf(page),
    onSnap: async (name) => {
      if (name === 'title') {
        // The browser tells of a gamepad while the page listens: until one has been used here,
        // in spells.
        await page.waitFor('window.zanbrelTimes.padListening', 10);
        await page.evaluate("window.dispatchEvent(new Event('gamepadconnected'))");
        const picture = await rectOf(page, '#screen');
        const controls = await rectOf(page, '#touch-steer');
        check(controls.width === 0, 'on a desktop, no touch controls');
        check(picture.width === 640 && picture.height === 480, `at 1024 x 768, the picture at twice its size (${picture.width} x ${picture.height})`);
      }
    },
  });

  // A gamepad used here is listened for always; else the page looks for one in spells of
  // listening (the browser reads its devices only then), and left alone it stops looking until
  // the mouse moves on it. (Spells of 100 ms every 1600, for 4 s.)
  const pads = () => page.evaluate('(t => ({looking: t.padLooking, listening: t.padListening}))(window.zanbrelTimes)');
  const padAddress = `${server.url}?test&padListenSpan=4000&padSpellEvery=1600`;
  await page.navigate(padAddress);
  await page.evaluate('new Promise((resolve) => setTimeout(resolve, 4500))');  // past the span
  check((await pads()).listening, 'once a gamepad has been used, the page listens for one always');
  await page.evaluate("localStorage.removeItem('zanbrel-gamepad')");
  await page.navigate(padAddress);
  const spells = JSON.parse(await page.evaluate(`new Promise((resolve) => {
    const seen = [];
    const look = () => {
      const t = window.zanbrelTimes;
      if (!seen.length || seen[seen.length - 1][1] !== t.padListening || !t.padLooking) seen.push([t.padLooking, t.padListening]);
      if (t.padLooking) setTimeout(look, 10); else resolve(JSON.stringify(seen));
    };
    look();
  })`));
  const shown = JSON.stringify(spells);
  check(spells.filter(([, listening]) => listening).length >= 2 &&
        spells.some(([looking, listening]) => looking && !listening) && spells.at(-1).join() === 'false,false',
    `opened, the page listens for a gamepad in spells, then stops looking (${shown})`);
  await page.send('Input.dispatchMouseEvent', {type: 'mouseMoved', x: 20, y: 20});
  const moved = await pads();
  check(moved.looking && moved.listening, `the mouse moved, the page listens for a gamepad again (${JSON.stringify(moved)})`);

  // Settings of the address the PC refuses, each value taken whole: the line the native
  // program says for the same value (or, for a NUL byte, which no environment holds, the
  // line given here) on the page; a name the page does not take the same way.
  const status = () => page.evaluate('document.getElementById("status").textContent');
  for (const [setting, said] of [
    ['PC_CPU=fast', null],
    [`PC_CPU=${'1.' + '0'.repeat(61)}x`, null],  // 64 characters, a bad one at the end
    ['PC_CPU=1%00junk', 'PC_CPU: bad value "1\\x00junk" (a NUL byte in the value)'],
    ['PC_CLOCK=12:00:00.00%00junk', 'PC_CLOCK: bad value "12:00:00.00\\x00junk" (a NUL byte in the value)'],
    ['PC_CLCOK=12:00:00.00', 'PC_CLCOK: no setting of the page (it takes PC_CLOCK, PC_CPU, PC_HEAP, PC_VIDEO, PC_SOUNDBLASTER, PC_SPEED, PC_JOURNAL)'],
  ]) {
    const [name, value] = setting.split('=');
    const line = said || nativeRefusal(name, decodeURIComponent(value));
    await page.navigate(`${server.url}?program=Zanbrel&${setting}`);
    const refused = await page.waitFor('(s => /ended|^Running/.test(s) && s)(document.getElementById("status").textContent)', 30);
    check(refused === `Zanbrel ended with exit status 125: ${line}`, `?${setting} is refused with one line (${refused})`);
    page.problems.splice(0);  // the refusal, on the program's standard error
  }
  // A value longer than 63 bytes that the PC takes runs.
  await page.navigate(`${server.url}?program=Zanbrel&PC_CPU=${'1.' + '0'.repeat(68)}`);
  const longSpeed = await page.waitFor('(s => /^Running|ended/.test(s) && s)(document.getElementById("status").textContent)', 30);
  check(/^Running: Zanbrel/.test(longSpeed), `a speed of 70 characters is taken (${longSpeed})`);
  // A program the page does not have: one line says which it has, and the menu stays.
  await page.navigate(`${server.url}?program=Zanbrl`);
  const noProgram = await status();
  check(noProgram === 'There is no program "Zanbrl" here: ?program=Zanbrel or ?program=speedset.' &&
        await page.evaluate('!document.getElementById("menu").hidden'), `an unknown program is said (${noProgram})`);

  // Opened from a file: one sentence says how to open it.
  await page.navigate(`file://${join(pageFolder, 'index.html')}`);
  const fromFile = await page.evaluate('document.getElementById("status").textContent');
  check(/make web-serve/.test(fromFile), `opened from a file, the page says to serve it (${fromFile})`);

  // The test mode with no test: after a while, the page runs as usual.
  await page.navigate(testAddress);
  await page.evaluate('window.zanbrelTest.driverWait = 500');
  await page.waitFor('window.zanbrelTimes.virtualTime > 1000', 30);
  const left = await page.evaluate('document.getElementById("notice").textContent');
  check(/no test answered/.test(left), `?test with no test runs on (${left})`);

  // Offline, after one visit: the page and the game come from what the page kept.
  await page.navigate(server.url);
  await page.waitFor('navigator.serviceWorker.controller && true', 30);
  const {installabilityErrors} = await page.send('Page.getInstallabilityErrors');
  check(installabilityErrors.length === 0, `the page can be installed as an app (${JSON.stringify(installabilityErrors)})`);
  server.offline();
  await page.navigate(`${server.url}?program=Zanbrel`);
  await page.waitFor('window.zanbrelTimes.firstPicture', 30);
  const running = await page.evaluate('document.getElementById("status").textContent');
  check(/^Running: Zanbrel/.test(running), `offline, the game runs from what the page kept (${running})`);
  server.online();
  check(page.problems.length === 0, `no errors on the page ${page.problems.join('; ')}`);
}, {browser, server});
