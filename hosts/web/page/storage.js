// The game's folder as the browser keeps it (IndexedDB), file by file: the files the programs
// write (Zanbrel.Hig, Go.Bat) are kept, each in one transaction, as soon as a program has put
// the new file in place. Nothing here waits without a time-out and nothing here stops a
// program: a file that cannot be kept (storage full, cleared, refused) is said on the page and
// tried again later, and the program goes on with its own copy.
//
// Several tabs may run the game at once (where the page's one-program guard cannot be taken):
// every tab keeps, for each file, the contents it last had in common with the storage (its
// base). A high-score table saved over a table another tab has kept since is not put over it:
// inside the same transaction the results this tab added to its base are ranked into the
// table as it is stored now, by the game's own rules (more levels first, then the smaller
// average time per level; an equal result below the one already there), so no tab undoes
// another's high score. The tabs tell each other what they kept, so a tab's next table already
// holds the others' results.
//
// The page's settings file (its key maps and volume, in the format of the native programs'
// zanbrel.conf) is kept in the same store outside the game's folder, where no program sees it:
// read as a program starts, replaced whole in one transaction when the player keeps a new text.
//
// The game's journal (what decides the game from power-on, so that a game left unfinished by a
// closed or killed tab can be continued) is kept in the same store outside the folder, as the
// game writes it, without ever holding the game up (below).
//
// The store has the layout of earlier versions of the page (database "/zanbrel", object store
// FILE_DATA, one record {timestamp, mode, contents} per path), so what they kept is found.
'use strict';
window.zanbrelStorage = (() => {
  const DatabaseName = '/zanbrel', DatabaseVersion = 21, StoreName = 'FILE_DATA', Folder = '/zanbrel';
  const TimeOut = 5000;                           // ms for any one step of the storage
  const FirstRetry = 5000, LastRetry = 60000;     // ms before a failed save is tried again
  const TableName = 'zanbrel.hig', RecordSize = 19, Places = 10, NameLength = 10;
  const SettingsKey = '/config/zanbrel/zanbrel.conf';

  let database = null;           // the open connection, or null
  const bases = new Map();       // lower-case name -> contents this tab last shared with the store
  const waiting = new Map();     // lower-case name -> {name, contents} not yet kept
  let saving = null;             // the save under way: a promise, or null
  let savingName = null;         // the file it keeps (lower case)
  let retryTimer = null, retryDelay = FirstRetry;
  const listeners = {notice: () => {}, merged: () => {}, arrived: () => {}};
  const channel = typeof BroadcastChannel == 'function' ? new BroadcastChannel('zanbrel-files') : null;

  const keyOf = (name) => Folder + '/' + name;
  const sameBytes = (a, b) => !!a && !!b && a.length == b.length && a.every((byte, i) => byte == b[i]);

  // A promise that fails after TimeOut ms unless it has settled.
  function inTime(promise, what) {
    let timer;
    const late = new Promise((_, reject) => {
      timer = setTimeout(() => reject(new Error(what + ' took longer than ' + TimeOut / 1000 + ' s')), TimeOut);
    });
    return Promise.race([promise, late]).finally(() => clearTimeout(timer));
  }

  function reasonOf(problem) {
    if (!problem) return 'no reason given';
    if (problem.name == 'QuotaExceededError') return "the browser's storage for this page is full";
    if (problem.name == 'InvalidStateError' || problem.name == 'UnknownError') return "the browser's storage was closed or cleared";
    return problem.message || problem.name || String(problem);
  }

  function openDatabase() {
    if (database) return Promise.resolve(database);
    if (typeof indexedDB == 'undefined' || !indexedDB) return Promise.reject(new Error('this browser has no IndexedDB'));
    return inTime(new Promise((resolve, reject) => {
      const request = indexedDB.open(DatabaseName, DatabaseVersion);
      request.onupgradeneeded = () => {
        const made = request.result;
        const store = made.objectStoreNames.contains(StoreName) ? request.transaction.objectStore(StoreName)
                                                                : made.createObjectStore(StoreName);
        if (!store.indexNames.contains('timestamp')) store.createIndex('timestamp', 'timestamp', {unique: false});
      };
      request.onsuccess = () => {
        const opened = request.result;
        // Cleared by the person, or another version of the page: let go, open again next time.
        opened.onversionchange = () => { opened.close(); if (database == opened) database = null; };
        opened.onclose = () => { if (database == opened) database = null; };
        database = opened;
        resolve(opened);
      };
      request.onerror = () => reject(request.error);
      request.onblocked = () => {};  // waits for the other connection, within the time-out
    }), 'opening the storage');
  }

  // Runs `work(store, transaction)` in one transaction; resolves with its result once the
  // transaction has completed, fails when it aborted.
  async function inTransaction(mode, work) {
    const opened = await openDatabase();
    let transaction;
    try {
      transaction = opened.transaction([StoreName], mode);
    } catch (problem) {
      if (database == opened) database = null;
      throw problem;
    }
    let result;
    const done = new Promise((resolve, reject) => {
      transaction.oncomplete = () => resolve(result);
      transaction.onabort = () => reject(transaction.error || new Error('the storage refused the change'));
    });
    done.catch(() => {});  // a failed `work` is the one reported
    try {
      result = await work(transaction.objectStore(StoreName), transaction);
    } catch (problem) {
      try { transaction.abort(); } catch { /* ended already */ }
      throw problem;
    }
    return done;
  }

  const requested = (request) => new Promise((resolve, reject) => {
    request.onsuccess = () => resolve(request.result);
    request.onerror = (event) => { event.preventDefault(); reject(request.error); };
  });

  // ---- The high-score table's rules --------------------------------------------------------

  // A record as the game keeps it in memory: a name longer than 10 is read as 10.
  function recordsOf(table) {
    const records = [];
    for (let place = 0; place < Places; ++place) {
      const record = table.slice(place * RecordSize, (place + 1) * RecordSize);
      if (record[0] > NameLength) record[0] = NameLength;
      records.push(record);
    }
    return records;
  }

  const levelsOf = (record) => record[17] | record[18] << 8;

  // The average time per level of a record as the game forms it: its 6-byte real number
  // divided by the level count, rounded once to 40 significant bits, halves to even. Returns
  // {negative, power, mantissa} with mantissa in [2^39, 2^40), or null for 0.
  function averageOf(record) {
    if (record[11] == 0) return null;
    let mantissa = BigInt(record[16] & 0x7F);
    for (let i = 15; i >= 12; --i) mantissa = mantissa << 8n | BigInt(record[i]);
    mantissa |= 1n << 39n;
    // mantissa * 2^(exponent - 168) / levels: enough quotient bits, what is left as a sticky bit.
    const levels = BigInt(levelsOf(record)), dividend = mantissa << 61n;
    let quotient = dividend / levels;
    if (dividend % levels != 0n) quotient |= 1n;
    const shift = BigInt(quotient.toString(2).length - 40);
    const rest = quotient & ((1n << shift) - 1n), half = 1n << (shift - 1n);
    quotient >>= shift;
    let power = record[11] - 168 - 61 + Number(shift);
    if (rest > half || (rest == half && (quotient & 1n))) {
      ++quotient;
      if (quotient >> 40n) { quotient >>= 1n; ++power; }
    }
    const negative = (record[16] & 0x80) != 0;
    if (power + 168 < 1) return null;  // below the format: 0
    if (power + 168 > 255) return {negative, power: 255 - 168, mantissa: (1n << 40n) - 1n};  // the largest
    return {negative, power, mantissa: quotient};
  }

  // -1, 0 or 1 as average x is below, equal to or above average y.
  function compareAverages(x, y) {
    const signX = !x ? 0 : x.negative ? -1 : 1, signY = !y ? 0 : y.negative ? -1 : 1;
    if (signX != signY) return signX < signY ? -1 : 1;
    if (signX == 0) return 0;
    const magnitude = x.power != y.power ? (x.power < y.power ? -1 : 1)
                    : x.mantissa != y.mantissa ? (x.mantissa < y.mantissa ? -1 : 1) : 0;
    return signX * magnitude;
  }

  // Whether record a is the better result: more levels, or as many with a smaller average.
  function better(a, b) {
    const levelsA = levelsOf(a), levelsB = levelsOf(b);
    if (levelsA != levelsB) return levelsA > levelsB;
    if (levelsA == 0) return false;
    return compareAverages(averageOf(a), averageOf(b)) < 0;
  }

  // The records of `records` that `others` lacks, counting repeats.
  function missingFrom(records, others) {
    const left = others.slice();
    return records.filter((record) => {
      const at = left.findIndex((other) => sameBytes(other, record));
      if (at < 0) return true;
      left.splice(at, 1);
      return false;
    });
  }

  // Ranks the results `ours` added to `base` into the table `stored`, each as the game ranks a
  // new result: in place 11, then eleven passes that swap a pair when the lower is better.
  function rankInto(stored, ours, base) {
    const table = recordsOf(stored);
    for (const result of missingFrom(missingFrom(recordsOf(ours), recordsOf(base)), table)) {
      table.push(result);
      for (let pass = 0; pass < Places + 1; ++pass) {
        for (let j = 0; j < Places; ++j) {
          if (better(table[j + 1], table[j])) [table[j], table[j + 1]] = [table[j + 1], table[j]];
        }
      }
      table.pop();
    }
    const joined = new Uint8Array(Places * RecordSize);
    table.forEach((record, place) => joined.set(record, place * RecordSize));
    return joined;
  }

  const whole = (table) => !!table && table.length >= Places * RecordSize;

  // What goes to the store for `name` when this tab has `ours`, made from `base`, and the
  // store holds `stored` now.
  function contentsToKeep(name, ours, base, stored) {
    if (name.toLowerCase() != TableName || !whole(ours) || !whole(base) || !whole(stored)) return ours;
    if (sameBytes(stored, base) || sameBytes(stored, ours)) return ours;
    return rankInto(stored, ours, base);
  }

  // ---- Saving ------------------------------------------------------------------------------

  function scheduleRetry() {
    if (retryTimer) return;
    retryTimer = setTimeout(() => { retryTimer = null; saveWaiting(); }, retryDelay);
    retryDelay = Math.min(retryDelay * 2, LastRetry);
  }

  function what(name) {
    return name.toLowerCase() == TableName ? 'The high scores' : name.toLowerCase() == 'go.bat' ? 'The speed factor' : name;
  }

  async function keepOne(entry) {
    const key = keyOf(entry.name), lower = entry.name.toLowerCase();
    const base = bases.get(lower);
    const kept = await inTime(inTransaction('readwrite', async (store) => {
      const stored = await requested(store.get(key));
      const contents = contentsToKeep(entry.name, entry.contents, base, stored && stored.contents);
      await requested(store.put({timestamp: new Date(), mode: 0o100644, contents: contents}, key));
      return contents;
    }), 'keeping ' + entry.name);
    bases.set(lower, kept);
    if (!sameBytes(kept, entry.contents)) listeners.merged(entry.name, kept, entry.contents);
    if (channel) channel.postMessage({name: entry.name, contents: kept});
  }

  // Keeps the files waiting, one save at a time; a failure is said once and tried again later.
  function saveWaiting() {
    if (saving || retryTimer || waiting.size == 0) return;
    const [lower, entry] = waiting.entries().next().value;
    waiting.delete(lower);
    savingName = lower;
    saving = keepOne(entry).then(() => {
      saving = null;
      savingName = null;
      if (retryDelay != FirstRetry) listeners.notice('');
      retryDelay = FirstRetry;
      setTimeout(saveWaiting, 0);
    }, (problem) => {
      saving = null;
      savingName = null;
      // A newer copy asked for meanwhile stays; otherwise this one waits again.
      if (!waiting.has(lower)) waiting.set(lower, entry);
      listeners.notice(what(entry.name) + ' could not be kept in this browser (' + reasonOf(problem) +
        '): the game goes on, and the page tries again in ' + Math.round(retryDelay / 1000) + ' s.');
      scheduleRetry();
    });
  }

  // ---- The game's journal ------------------------------------------------------------------
  // The journal of the game this tab runs (hosts/web/web_journal.cpp), beside the folder as
  // /state/zanbrel/STAMP.journal: its text in chunks (STAMP.journal/NNNNNNNN, one record
  // {timestamp, mode, contents} each), each chunk what came since the one before, put in one
  // transaction; so what is kept is always the journal up to some point. What comes waits in
  // the tab's memory: it is kept twice a second, at once when the game asks (a level begins, the
  // game ends) and when the tab is hidden or goes. One piece of work at a time, in the order
  // asked; a failure is said once and tried again later, as a save is. The game never waits for
  // any of it. The journal refused last is kept as STAMP.journal.refused.
  const JournalFolder = '/state/zanbrel/', JournalInterval = 500;
  const journals = new Map();  // path -> {pending: [Uint8Array], next: chunk number, taken: Uint8Array or null, ended}
  const journalWork = [];      // {path, kind, length}, the first under way
  let journalWorking = false, journalRetry = null, journalDelay = FirstRetry, journalFailed = false, journalTimer = null;
  let journalDrained = [];     // resolves once no journal work waits

  const chunkKey = (path, number) => path + '/' + String(number).padStart(8, '0');
  const chunksOf = (path) => IDBKeyRange.bound(path + '/', path + '/\uffff');
  const journalsRange = () => IDBKeyRange.bound(JournalFolder, JournalFolder + '\uffff');
  const isJournalPath = (path) => typeof path == 'string' && path.startsWith(JournalFolder) &&
    path.endsWith('.journal') && !path.slice(JournalFolder.length).includes('/');
  // The journal a chunk's key belongs to (null for any other key).
  const journalOfKey = (key) => typeof key == 'string' && isJournalPath(key.slice(0, key.lastIndexOf('/'))) ? key.slice(0, key.lastIndexOf('/')) : null;

  // The parts one after the other, at most `most` bytes.
  function joined(parts, most = Infinity) {
    let length = 0;
    for (const part of parts) length += part.length;
    const whole = new Uint8Array(Math.min(length, most));
    let at = 0;
    for (const part of parts) {
      if (at >= whole.length) break;
      const piece = part.subarray(0, whole.length - at);
      whole.set(piece, at);
      at += piece.length;
    }
    return whole;
  }

  // The chunks of a journal as they are kept, as far as `most` bytes (a cursor: no more than
  // that is read), and the number the next chunk takes.
  function readChunks(store, path, most) {
    return new Promise((resolve, reject) => {
      const parts = [];
      let length = 0, next = 0;
      const request = store.openCursor(chunksOf(path));
      request.onsuccess = () => {
        const cursor = request.result;
        if (!cursor || length > most) return resolve({bytes: joined(parts, most), next});
        const number = Number(cursor.key.slice(path.length + 1));
        const contents = cursor.value && cursor.value.contents;
        if (Number.isInteger(number) && contents instanceof Uint8Array) {
          parts.push(contents);
          length += contents.length;
          next = Math.max(next, number + 1);
        }
        cursor.continue();
      };
      request.onerror = (event) => { event.preventDefault(); reject(request.error); };
    });
  }

  const chunkRecord = (contents) => ({timestamp: new Date(), mode: 0o100600, contents: contents});

  async function doJournalWork(work) {
    const journal = journals.get(work.path);
    if (work.kind == 'keep') {
      if (!journal || journal.ended || journal.pending.length == 0) return;
      const count = journal.pending.length, number = journal.next;
      const contents = joined(journal.pending.slice(0, count));
      await inTransaction('readwrite', (store) => requested(store.put(chunkRecord(contents), chunkKey(work.path, number))));
      journal.pending.splice(0, count);
      journal.next = number + 1;
    } else if (work.kind == 'cut') {
      if (!journal || !journal.taken) return;
      const kept = journal.taken.slice(0, work.length);
      await inTransaction('readwrite', async (store) => {
        await requested(store.delete(chunksOf(work.path)));
        await requested(store.put(chunkRecord(kept), chunkKey(work.path, 0)));
      });
      journal.taken = null;
      journal.next = Math.max(journal.next, 1);
    } else if (work.kind == 'end') {
      await inTransaction('readwrite', (store) => requested(store.delete(chunksOf(work.path))));
      journals.delete(work.path);
    } else if (work.kind == 'aside') {
      await inTransaction('readwrite', async (store) => {
        const {bytes} = await readChunks(store, work.path, work.most);
        const keys = await requested(store.getAllKeys(journalsRange()));
        for (const key of keys) if (typeof key == 'string' && key.endsWith('.journal.refused')) await requested(store.delete(key));
        await requested(store.delete(chunksOf(work.path)));
        await requested(store.put(chunkRecord(bytes), work.path + '.refused'));
      });
      journals.delete(work.path);
    } else if (work.kind == 'leave') {
      if (journal && journal.pending.length == 0) journals.delete(work.path);
    }
  }

  function workOnJournals() {
    if (journalWorking || journalRetry) return;
    if (journalWork.length == 0) {
      for (const resolve of journalDrained.splice(0)) resolve();
      return;
    }
    journalWorking = true;
    const work = journalWork[0];
    doJournalWork(work).then(() => {
      journalWork.shift();
      journalWorking = false;
      // A file not kept (the table) is said before the journal, and stays said.
      const filesFailing = retryDelay != FirstRetry;
      if (journalFailed && !filesFailing) listeners.notice('');
      journalFailed = false;
      journalDelay = FirstRetry;
      workOnJournals();
    }, (problem) => {
      journalWorking = false;
      if (!journalFailed && retryDelay == FirstRetry) {
        listeners.notice("The game's journal could not be kept in this browser (" + reasonOf(problem) +
          '): the game goes on, and the page tries again in ' + Math.round(journalDelay / 1000) + ' s.');
      }
      journalFailed = true;
      journalRetry = setTimeout(() => { journalRetry = null; workOnJournals(); }, journalDelay);
      journalDelay = Math.min(journalDelay * 2, LastRetry);
    });
  }

  function askJournal(path, kind, more = {}) {
    // A keep that waits takes what comes meanwhile too; one under way took what had come.
    if (kind == 'keep' && journalWork.some((work, i) => work.path == path && work.kind == 'keep' && !(i == 0 && journalWorking))) return;
    journalWork.push(Object.assign({path: path, kind: kind}, more));
    workOnJournals();
  }

  function keepAllJournals() {
    for (const [path, journal] of journals) if (journal.pending.length && !journal.ended) askJournal(path, 'keep');
  }

  function watchJournals() {
    if (!journalTimer) journalTimer = setInterval(keepAllJournals, JournalInterval);
  }
  document.addEventListener('visibilitychange', () => { if (document.hidden) keepAllJournals(); });
  window.addEventListener('pagehide', keepAllJournals);

  const drained = () => new Promise((resolve) => { journalDrained.push(resolve); workOnJournals(); });

  // Another tab kept a file: a tab whose copy is its base takes the new one.
  if (channel) {
    channel.onmessage = (event) => {
      const {name, contents} = event.data || {};
      if (typeof name != 'string' || !(contents instanceof Uint8Array)) return;
      const lower = name.toLowerCase();
      if (waiting.has(lower) || savingName == lower) return;  // ranked into the store when this tab keeps its own
      if (listeners.arrived(name, contents, bases.get(lower))) bases.set(lower, contents);
    };
  }

  return {
    // Every file kept for the game's folder, as [name, contents]; files this page has not yet
    // kept come as this page has them. Fails (within its time-out) when there is no storage.
    async load() {
      const files = new Map();
      await inTime(inTransaction('readonly', async (store) => {
        const range = IDBKeyRange.bound(Folder + '/', Folder + '/\uffff');
        const [keys, values] = await Promise.all([requested(store.getAllKeys(range)), requested(store.getAll(range))]);
        keys.forEach((key, i) => {
          const name = key.slice(Folder.length + 1);
          if (!name.includes('/') && values[i] && values[i].contents instanceof Uint8Array) {
            const lower = name.toLowerCase();
            files.set(lower, [name, values[i].contents]);
            // A file this tab has yet to keep keeps its base: its save ranks into what is
            // stored by then.
            if (!waiting.has(lower) && savingName != lower) bases.set(lower, values[i].contents);
          }
        });
      }), 'reading the storage');
      for (const [lower, entry] of waiting) files.set(lower, [entry.name, entry.contents]);
      return [...files.values()];
    },
    // The page put a file of its own in the folder where the store had none (the high-score
    // table that comes with the game): what the store holds later is compared with it.
    adopt(name, contents) {
      if (!bases.has(name.toLowerCase())) bases.set(name.toLowerCase(), contents);
    },
    // Whether the folder holds a file of this name: kept in the store, or waiting to be (false
    // when the store cannot be read).
    async has(name) {
      if (waiting.has(name.toLowerCase()) || savingName == name.toLowerCase()) return true;
      try {
        let keys = [];
        await inTime(inTransaction('readonly', async (store) => {
          keys = await requested(store.getAllKeys(IDBKeyRange.bound(Folder + '/', Folder + '/\uffff')));
        }), 'reading the storage');
        const wanted = (Folder + '/' + name).toLowerCase();
        return keys.some((key) => key.toLowerCase() == wanted);
      } catch {
        return false;
      }
    },
    // A program put a new file in place: keep it.
    save(name, contents) {
      waiting.set(name.toLowerCase(), {name: name, contents: contents});
      saveWaiting();
    },
    // The settings file's text, or null when none is kept. Fails (within its time-out) when
    // there is no storage.
    async loadSettings() {
      let kept = null;
      await inTime(inTransaction('readonly', async (store) => {
        kept = await requested(store.get(SettingsKey));
      }), 'reading the settings');
      return kept && kept.contents instanceof Uint8Array ? new TextDecoder().decode(kept.contents) : null;
    },
    // Keeps a new text of the settings file in place of the old, in one transaction: resolves
    // once it is kept, fails with the reason as a line says it.
    async keepSettings(text) {
      const contents = new TextEncoder().encode(text);
      try {
        await inTime(inTransaction('readwrite', async (store) => {
          await requested(store.put({timestamp: new Date(), mode: 0o100644, contents: contents}, SettingsKey));
        }), 'keeping the settings');
      } catch (problem) {
        throw new Error(reasonOf(problem));
      }
    },
    // ---- The game's journal (web_journal.cpp) ----
    // The latest journal of `store` this tab does not write (the one kept last), as
    // {path, bytes} with at most `most` bytes of it, held by this tab from now on; null when
    // there is none. Fails (within its time-out) when the storage cannot be read.
    async takeJournal(store, most) {
      await inTime(drained(), 'keeping the journal');
      let found = null;
      await inTime(inTransaction('readonly', async (objects) => {
        const last = new Map();  // path -> the key of its last chunk
        for (const key of await requested(objects.getAllKeys(journalsRange()))) {
          const path = journalOfKey(key);
          if (path && path.startsWith(store + '/') && !journals.has(path) && !(last.get(path) > key)) last.set(path, key);
        }
        let latest = null, latestTime = -Infinity;
        for (const [path, key] of last) {
          const record = await requested(objects.get(key));
          const time = record && record.timestamp instanceof Date ? record.timestamp.getTime() : 0;
          if (time > latestTime || (time == latestTime && path > latest)) [latest, latestTime] = [path, time];
        }
        if (latest) found = Object.assign({path: latest}, await readChunks(objects, latest, most));
      }), 'reading the journal');
      if (!found) return null;
      journals.set(found.path, {pending: [], next: found.next, taken: found.bytes, ended: false});
      watchJournals();
      return found;
    },
    // A new journal of `store`: its path.
    startJournal(store) {
      const stamp = String(Date.now()).padStart(13, '0') + '-' + Math.floor(Math.random() * 0x100000000).toString(16).padStart(8, '0');
      const path = store + '/' + stamp + '.journal';
      journals.set(path, {pending: [], next: 0, taken: null, ended: false});
      watchJournals();
      return path;
    },
    appendJournal(path, bytes) {
      const journal = journals.get(path);
      if (journal && !journal.ended) journal.pending.push(bytes);
    },
    // Keeps what came at once (and, as the game's run ends with `leaving`, lets it go after).
    keepJournal(path) { askJournal(path, 'keep'); },
    leaveJournal(path) { askJournal(path, 'keep'); askJournal(path, 'leave'); },
    // The journal taken is kept as its first `length` bytes (its last moment), to go on after.
    cutJournal(path, length) { askJournal(path, 'cut', {length: length}); },
    endJournal(path) {
      const journal = journals.get(path);
      if (journal) Object.assign(journal, {ended: true, pending: []});
      askJournal(path, 'end');
    },
    setJournalAside(path, most) {
      const journal = journals.get(path);
      if (journal) Object.assign(journal, {ended: true, pending: []});
      askJournal(path, 'aside', {most: most});
    },
    // Whether an unfinished game's journal is kept (null when the storage does not answer).
    async hasJournal() {
      try {
        let keys = [];
        await inTime(inTransaction('readonly', async (store) => { keys = await requested(store.getAllKeys(journalsRange())); }), 'reading the journal');
        return keys.some((key) => journalOfKey(key) != null);
      } catch {
        return null;  // the storage did not answer: not known
      }
    },
    // Whether a save or the journal's work is under way (a program that ends waits for it, within
    // its time-out).
    busy() { return saving != null || journalWork.length > 0; },
    // notice(text): what the page should say ('' when all is kept again); merged(name, kept,
    // ours): the store took a table ranked from this tab's and another's; arrived(name,
    // contents, base): another tab kept a file, true when this tab's copy took it.
    listen(handlers) { Object.assign(listeners, handlers); },
    rankInto: rankInto,
  };
})();
