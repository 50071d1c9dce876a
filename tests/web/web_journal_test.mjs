// The game's journal on the page, in headless Chromium: a game whose tab is closed, and one
// whose page the browser kills (its renderer crashed, offline), continues from the page's
// Continue on the picture the game showed at the journal's last moment, paused until a key,
// with one line saying so; journals that cannot be resumed (another build, damaged before
// their end, a picture that differs when replayed) are each refused with one line, set aside
// whole, and a new game starts; Play starts anew; a game the player ends keeps no journal.
//
// Usage: node web_journal_test.mjs PAGE_FOLDER NATIVE_BUILD
import {mkdirSync} from 'node:fs';
import {join} from 'node:path';

import {openPage, servePage, startChromium} from './chromium.mjs';
import {check, endedWith, heldMoment, keyboardOf, makeGameFolder, makeWorkFolder, pageWithGame, readCanvas, runPageTest, scriptPlayer} from './page_driver.mjs';

const [pageFolder, nativeBuild] = process.argv.slice(2);
const FramePeriod = 14268000;  // ns from one retrace to the next
const Store = '/state/zanbrel/';

// Into the game's second level (the first has nothing to clear), steering.
const Game = `idle
press Enter
idle
press Space
wait 2s
down Right
wait 600ms
up Right
down Down
wait 400ms
up Down
wait 100ms
snap steered
`;

// The first moment the journal keeps after `time`: the first retrace of a virtual second.
function momentAfter(time) {
  const second = (Math.floor(time / 1e9) + 1) * 1e9;
  return Math.ceil(second / FramePeriod) * FramePeriod;
}

// Every record of the page's storage under the journals' folder: {key: text} (null when the
// storage does not answer within 20 s: a busy machine makes the browser's storage slow).
async function storedJournals(page) {
  return page.evaluate(`new Promise((resolve) => {
    setTimeout(() => resolve(null), 20000);
    const request = indexedDB.open('/zanbrel', 21);
    request.onsuccess = () => {
      const store = request.result.transaction(['FILE_DATA']).objectStore('FILE_DATA');
      const range = IDBKeyRange.bound('${Store}', '${Store}\\uffff');
      const keys = store.getAllKeys(range), values = store.getAll(range);
      values.onsuccess = () => {
        const kept = {};
        keys.result.forEach((key, i) => { kept[key] = new TextDecoder('latin1').decode(values.result[i].contents); });
        request.result.close();
        resolve(kept);
      };
    };
  })`);
}

// The journals kept whole, each its chunks joined: {path: text} (those set aside apart).
function journalsOf(records) {
  const journals = {};
  for (const key of Object.keys(records).sort()) {
    const path = key.endsWith('.refused') ? key : key.slice(0, key.lastIndexOf('/'));
    journals[path] = (journals[path] || '') + records[key];
  }
  return journals;
}

// Waits until the journal started last holds a moment at `time`.
async function waitForMoment(page, time) {
  for (const until = Date.now() + 60000; Date.now() < until;) {
    const kept = Object.entries(journalsOf(await storedJournals(page) || {})).filter(([path]) => !path.endsWith('.refused')).sort();
    if (kept.length && new RegExp(`^moment \\d+ ${time} `, 'm').test(kept[kept.length - 1][1])) return true;
    await new Promise((resolve) => setTimeout(resolve, 250));
  }
  return false;
}

const go = async (page, next) => {
  await page.evaluate(`window.zanbrelTest.go(${JSON.stringify(next)})`);
  return heldMoment(page);
};
const noticeOf = (page) => page.evaluate('document.getElementById("notice").textContent');
const samePixels = (a, b) => a.width === b.width && a.height === b.height && a.rgb.equals(b.rgb);

// Plays into the game on a page in test mode and holds at the journal's next moment: its
// picture there. The game goes on a little past it, until the moment is kept.
async function playToMoment(page, address) {
  await page.navigate(address);
  await scriptPlayer(page).play(Game);
  const time = momentAfter(await page.evaluate('window.zanbrelTest.time'));
  await go(page, {until: time});
  const picture = await readCanvas(page);
  await go(page, {until: time + 400e6});
  const keptThere = await waitForMoment(page, time);
  // (Not kept: what the page says, and whether its storage still works on something.)
  const state = keptThere ? '' : await page.evaluate(`JSON.stringify({notice: document.getElementById('notice').textContent, busy: window.zanbrelStorage.busy()})`);
  check(keptThere, `the journal's moment at ${time} ns is kept in the page's storage ${state}`);
  return {time, picture};
}

// Continue on a new tab (test mode): the picture the game is handed over on, and the line.
async function continueOn(url) {
  const page = await openPage(browser);
  await page.navigate(`${url}?test`);
  await page.waitFor('!document.getElementById("continue").hidden', 60);
  await page.evaluate('document.getElementById("continue").click()');
  await heldMoment(page);
  const time = await go(page, {idle: true});
  return {page, time, picture: await readCanvas(page), line: await noticeOf(page)};
}

// FNV-1a, 64 bits: the check a journal's line ends with.
function lineOf(record) {
  let hash = 0xcbf29ce484222325n;
  for (const byte of Buffer.from(record, 'latin1')) hash = BigInt.asUintN(64, (hash ^ BigInt(byte)) * 0x100000001b3n);
  return `${record} ${hash.toString(16).padStart(16, '0')}\n`;
}
const recordsOf = (text) => text.split('\n').filter(Boolean).map((line) => line.slice(0, -17));
const rewritten = (text, change) => recordsOf(text).map((record, i, all) => change(record, i, all)).map(lineOf).join('');

const work = makeWorkFolder('web-journal');
const served = join(work, 'served');
mkdirSync(served);
makeGameFolder(served, nativeBuild);
const server = await servePage(pageFolder, {files: pageWithGame(pageFolder, served, join(work, 'game.dat'))});
const browser = await startChromium();
const address = `${server.url}?program=Zanbrel&test&PC_CLOCK=12:00:00.00`;
await runPageTest(async () => {
  // The tab closed during a game.
  let page = await openPage(browser);
  await page.navigate(`${server.url}?test`);
  // The first opening of a new profile's storage is let finish before the page is left: a page
  // left while it makes the storage may hold it, kept for going back, until the browser drops it.
  await page.waitFor('document.getElementById("continue").dataset.asked', 60);
  check(await page.evaluate('document.getElementById("continue").hidden'), 'with no journal kept, the page offers no Continue');
  const closed = await playToMoment(page, address);
  await browser.send('Target.closeTarget', {targetId: page.targetId});
  const first = await continueOn(server.url);
  check(samePixels(first.picture, closed.picture), 'the tab closed, Continue hands the game over on the picture of the journal\'s last moment');
  check(/^Zanbrel: the game left unfinished goes on where it stopped, 0:\d\d into the run; paused: press a key to go on\.$/.test(first.line),
    `one line says the game goes on, paused (${first.line})`);
  // Handed over, the game waits for a key with nothing due (paused); a key goes on, and the game
  // steers again.
  const keys = keyboardOf(first.page);
  await keys.down('Space');
  await go(first.page, {until: first.time + 50e6});
  await keys.up('Space');
  await keys.down('Left');
  await go(first.page, {until: first.time + 1e9});
  await keys.up('Left');
  await go(first.page, {until: first.time + 1.05e9});
  check(!samePixels(await readCanvas(first.page), closed.picture), 'after a key the game goes on');

  // Killed by the browser, offline: the page and the game come from what the page kept.
  page = first.page;
  await page.navigate(server.url);
  await page.waitFor('navigator.serviceWorker.controller && true', 30);
  server.offline();
  const crashed = await playToMoment(page, address);
  const kept = journalsOf(await storedJournals(page) || {});
  page.send('Page.crash').catch(() => {});  // answered by no one: the page is gone
  await new Promise((resolve) => setTimeout(resolve, 500));
  const second = await continueOn(server.url);
  check(samePixels(second.picture, crashed.picture), 'the page killed, Continue offline hands the game over on the picture of the journal\'s last moment');
  server.online();
  page = second.page;

  // Journals that cannot be resumed, each alone in the storage: one line, the journal set aside
  // as it was, and a new game.
  const latest = Object.entries(kept).filter(([path]) => !path.endsWith('.refused')).sort().pop()[1];
  const lastMoment = recordsOf(latest).findLastIndex((record) => record.startsWith('moment '));
  const cases = [
    ['kept by another build', rewritten(latest, (record) => record.startsWith('version ') ? 'version page-other.wasm' : record),
      /is not resumed, it was kept by another build of the game; a new game starts/],
    ['damaged before its end', latest.replace(/\nkey (\d)/, '\nkey x'),
      /is not resumed, it is damaged before its end; a new game starts/],
    ['whose picture differs', rewritten(latest, (record, i) => i === lastMoment ? record.replace(/ [0-9a-f]{16}$/, ' 0123456789abcdef') : record),
      /is not resumed, its picture is not the same when replayed; a new game starts/],
  ];
  for (const [what, text, said] of cases) {
    await page.navigate(`${server.url}?test`);
    const path = `${Store}0000000000001-00000000.journal`;
    await page.evaluate(`new Promise((resolve) => {
      const request = indexedDB.open('/zanbrel', 21);
      request.onsuccess = () => {
        const transaction = request.result.transaction(['FILE_DATA'], 'readwrite');
        const store = transaction.objectStore('FILE_DATA');
        store.delete(IDBKeyRange.bound('${Store}', '${Store}\\uffff'));
        store.put({timestamp: new Date(), mode: 0o100600, contents: new TextEncoder().encode(${JSON.stringify(text)})}, '${path}/00000000');
        transaction.oncomplete = () => { request.result.close(); resolve(); };
      };
    })`);
    await page.navigate(`${server.url}?test`);
    await page.waitFor('!document.getElementById("continue").hidden', 20);
    await page.evaluate('document.getElementById("continue").click()');
    await heldMoment(page);
    await page.evaluate('window.zanbrelTest.go({idle: true})');
    const line = await page.waitFor(`(n => ${said}.test(n) && n)(document.getElementById("notice").textContent)`, 60).catch(() => noticeOf(page));
    check(said.test(line), `a journal ${what} is refused with one line (${line})`);
    // The new game keeps a journal of its own from its start.
    let after = {};
    for (let tries = 0; tries < 40; ++tries) {
      after = journalsOf(await storedJournals(page) || {});
      if (Object.keys(after).some((kept) => kept !== path && !kept.endsWith('.refused'))) break;
      await new Promise((resolve) => setTimeout(resolve, 250));
    }
    check(Object.keys(after).some((kept) => kept !== path && !kept.endsWith('.refused')), `after a journal ${what}, a new game runs, with a journal of its own`);
    check(after[`${path}.refused`] === text && !(path in after), `the journal ${what} is set aside as it was`);
    page.problems.splice(0);  // the refusal, on the program's standard error
  }

  // Play starts anew, and a game the player ends leaves no journal.
  await page.navigate(`${server.url}?test&PC_CLOCK=12:00:00.00`);
  await page.waitFor('!document.getElementById("continue").hidden', 20);
  const before = Object.keys(journalsOf(await storedJournals(page) || {})).filter((path) => !path.endsWith('.refused'));
  await page.evaluate('document.querySelector("button[data-program=Zanbrel]").click()');
  const player = scriptPlayer(page);
  await player.play('idle\nsnap title\n');
  check(await noticeOf(page) === '', `Play starts a new game, resuming nothing (${await noticeOf(page)})`);
  await player.play('press Enter\nidle\npress Space\nwait 1s\npress Escape\nidle\ntype Ann\npress Enter\nidle\npress Space\nidle\npress Escape\n');
  await player.finish();
  check(await endedWith(page) === 0, 'the game ended by the player ends with status 0');
  await page.evaluate('new Promise((resolve) => setTimeout(resolve, 500))');
  const left = Object.keys(journalsOf(await storedJournals(page) || {})).filter((path) => !path.endsWith('.refused'));
  check(JSON.stringify(left) === JSON.stringify(before), `the game the player ended keeps no journal, the one left unfinished stays (${left})`);
  check(page.problems.length === 0, `no errors on the page ${page.problems.join('; ')}`);
}, {browser, server});
