// The page's storage in headless Chromium, when it is shared or fails: two tabs of a browser
// without Web Locks (so both run) save new high scores at once, and the table kept holds both,
// ranked as the headless game ranks the two one after the other; the storage cleared during a
// save, and a full one, leave the game going (a full one with a message on the page), and the
// table is kept once the storage takes it again.
//
// Usage: node web_keeps_test.mjs PAGE_FOLDER NATIVE_BUILD
import {mkdirSync, readdirSync, readFileSync, writeFileSync} from 'node:fs';
import {join} from 'node:path';

import {openPage, servePage, startChromium} from './chromium.mjs';
import {check, endedWith, makeGameFolder, makeWorkFolder, pageWithGame, runPageTest, scriptPlayer} from './page_driver.mjs';
import {runHeadless} from './snaps.mjs';

const [pageFolder, nativeBuild] = process.argv.slice(2);

// A game that completes level 1 and ends on level 2 (so it enters the table), up to the name
// typed; then the name's Enter, which saves the table; then the end of the program.
const untilName = (name) => `clock 12:00:00.00\nidle\npress Enter\nidle\npress Space\nwait 1s\npress Escape\nidle\ntype ${name}\n`;
const saving = 'press Enter\nidle\n';
const ending = 'press Space\nidle\npress Escape\n';

// The tests' game folder with a table of ten slow results (one level in 1024 s), so that every
// one of these games enters it.
function makeFolder(folder) {
  mkdirSync(folder);
  makeGameFolder(folder, nativeBuild);
  const table = Buffer.alloc(190);
  for (let place = 0; place < 10; ++place) {
    table.write('\x04Slow', place * 19, 'latin1');
    table[place * 19 + 11] = 139;  // 2^10
    table[place * 19 + 17] = 1;
  }
  const name = readdirSync(folder).find((entry) => entry.toLowerCase() === 'zanbrel.hig');
  writeFileSync(join(folder, name), table);
}

// The table the headless game keeps after games entering these names, one after the other.
function headlessTable(folder, names) {
  makeFolder(folder);
  for (const name of names) {
    const script = join(folder, `${name}.script`);
    writeFileSync(script, untilName(name) + saving + ending);
    const run = runHeadless(join(nativeBuild, 'Zanbrel'), folder, script);
    if (run.status !== 0) throw new Error(`the headless game ended with ${run.status}: ${run.output}`);
  }
  return readFileSync(join(folder, readdirSync(folder).find((name) => name.toLowerCase() === 'zanbrel.hig')));
}

// The table the page's storage keeps (null when none).
async function storedTable(page) {
  // A store that is not there (yet: cleared, and not saved again) is no table, and the look
  // does not make an empty one in its place.
  const bytes = await page.evaluate(`new Promise((resolve) => {
    const request = indexedDB.open('/zanbrel', 21);
    request.onupgradeneeded = () => { request.transaction.abort(); resolve(null); };
    request.onsuccess = () => {
      try {
        const get = request.result.transaction(['FILE_DATA']).objectStore('FILE_DATA').get('/zanbrel/Zanbrel.Hig');
        get.onsuccess = () => { resolve(get.result ? Array.from(get.result.contents) : null); request.result.close(); };
        get.onerror = () => { resolve(null); request.result.close(); };
      } catch {
        resolve(null);
        request.result.close();
      }
    };
    request.onerror = () => resolve(null);
  })`);
  return bytes && Buffer.from(bytes);
}

async function waitForStoredName(page, name, seconds) {
  for (let waited = 0; waited < seconds * 4; ++waited) {
    const table = await storedTable(page);
    if (table && table.includes(Buffer.from(name, 'latin1'))) return true;
    await new Promise((resolve) => setTimeout(resolve, 250));
  }
  return false;
}

const noticeOf = (page) => page.evaluate('document.getElementById("notice").hidden ? "" : document.getElementById("notice").textContent');

const work = makeWorkFolder('web-keeps');
const served = join(work, 'served');
makeFolder(served);
const server = await servePage(pageFolder, {files: pageWithGame(pageFolder, served, join(work, 'game.dat'))});
const origin = server.url.replace(/\/$/, '');
const address = `${server.url}?program=Zanbrel&test&PC_CLOCK=12:00:00.00`;
const browser = await startChromium();
await runPageTest(async () => {
  // Two tabs, both shown, in a browser that has no Web Locks for the page.
  const tabs = [await openPage(browser), await openPage(browser, {newWindow: true})];
  for (const tab of tabs) {
    await tab.send('Page.addScriptToEvaluateOnNewDocument', {source: "Object.defineProperty(Navigator.prototype, 'locks', {get: () => undefined});"});
    await tab.navigate(address);
  }
  const players = tabs.map((tab) => scriptPlayer(tab));
  await Promise.all(players.map((player, i) => player.play(untilName(['Ann', 'Bob'][i]))));
  await Promise.all(players.map((player) => player.play(saving)));
  await Promise.all(players.map((player) => player.play(ending)));
  await Promise.all(players.map((player) => player.finish()));
  const codes = await Promise.all(tabs.map(endedWith));
  check(codes.every((code) => code === 0), `both tabs' games end with status 0 (${codes})`);
  const kept = await storedTable(tabs[0]);
  const annFirst = headlessTable(join(work, 'ann-bob'), ['Ann', 'Bob']);
  const bobFirst = headlessTable(join(work, 'bob-ann'), ['Bob', 'Ann']);
  check(kept && (kept.equals(annFirst) || kept.equals(bobFirst)),
    `the table kept holds both tabs' results, ranked as the headless game ranks them (${kept && kept.toString('latin1').replace(/[^ -~]/g, '.')})`);
  check(tabs.every((tab) => tab.problems.length === 0), `no errors in the two tabs ${tabs.flatMap((tab) => tab.problems).join('; ')}`);
  await tabs[1].send('Target.closeTarget', {targetId: tabs[1].targetId}).catch(() => {});
  const page = tabs[0];

  // The storage cleared while the game saves: the game goes on, and the table is kept again.
  await page.navigate(address);
  let player = scriptPlayer(page);
  await player.play(untilName('Cleo'));
  await Promise.all([page.send('Storage.clearDataForOrigin', {origin, storageTypes: 'indexeddb'}), player.play(saving)]);
  await player.play(ending);
  await player.finish();
  check(await endedWith(page) === 0, 'with the storage cleared during the save, the game ends with status 0');
  check(await waitForStoredName(page, 'Cleo', 20), 'the table saved while the storage was cleared is kept afterwards');

  // A full storage: the page says the score could not be kept, the game goes on, and once there
  // is room the page keeps it. (Chromium's quota, however small, takes a write of the table's
  // size: the page's storage here refuses every write as a full one does, while the test says.)
  await page.send('Page.addScriptToEvaluateOnNewDocument', {source: `{
    const put = IDBObjectStore.prototype.put;
    IDBObjectStore.prototype.put = function() {
      if (window.storageFull) throw new DOMException('The quota has been exceeded.', 'QuotaExceededError');
      return put.apply(this, arguments);
    };
  }`});
  await page.navigate(address);
  player = scriptPlayer(page);
  await player.play(untilName('Dora'));
  await page.evaluate('window.storageFull = true');
  await player.play(saving);
  // (The game's journal, kept as the game goes, may meet the full storage first and be said
  // before: the table's line then takes its place.)
  const message = await page.waitFor('(n => !n.hidden && /high scores/.test(n.textContent) && n.textContent)(document.getElementById("notice"))', 20)
    .catch(() => noticeOf(page));
  check(/high scores could not be kept/.test(message), `a full storage is said on the page (${message})`);
  await player.play(ending);
  await player.finish();
  check(await endedWith(page) === 0, 'with the storage full, the game ends with status 0');
  await page.evaluate('window.storageFull = false');
  check(await waitForStoredName(page, 'Dora', 30), 'once there is room, the table is kept');
  check(await noticeOf(page) === '', `the message goes once the table is kept (${await noticeOf(page)})`);
  check(page.problems.length === 0, `no errors on the page ${page.problems.join('; ')}`);
}, {browser, server});
