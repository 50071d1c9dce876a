// The page: offers the two programs and runs the one chosen on the canvas. Both keep their
// files in the same folder of the browser's storage (storage.js), so the factor speedset
// measures here is the one the game then starts with. ?program=NAME starts a program at once;
// PC_ settings in the address (?PC_CLOCK=12:00:00.00) set up the PC; ?test opens the test
// mode, which the page's test drives through window.zanbrelTest.
//
// Until a program is chosen, the picture is the game's title screen under the game's name.
// Around the picture: touch controls on touch screens while a program runs, gamepads as the
// window maps a controller, a full-screen button, the keys' help (folded, page.css lays out
// the page one screen high). While the tab is hidden or the window is
// not in front, the PC is paused (its clock stands still, its sound stops).
//
// The game keeps its journal in the browser's storage as it goes (storage.js): while one is
// left by a game that did not end by the player's hand (a closed or killed tab), "Continue"
// beside "Play" resumes it (the game replayed unseen to where it was kept, then handed over
// paused, one line saying so); Play, and ?program=Zanbrel, start a new game.
'use strict';
const query = new URLSearchParams(location.search);
const canvas = document.getElementById('screen');
const menu = document.getElementById('menu');
const status = document.getElementById('status');
const notice = document.getElementById('notice');
const output = document.getElementById('output');
const pausedSign = document.getElementById('paused');
const programs = ['Zanbrel', 'speedset'];
// The names the build gave the page's files (with their contents' hash).
const pageFiles = JSON.parse(document.getElementById('page-files')?.textContent || '{}');
const fileName = (name) => pageFiles[name] || name;

// Every PC_ name of the address goes to the program, which refuses a name it does not take.
const pcSettings = {};
for (const [name, value] of query) if (name.startsWith('PC_')) pcSettings[name] = value;

// How long the test mode waits for its driver's first answer before the page runs as usual.
const TestDriverWait = 10000;
const test = query.has('test') ? {
  held: false, time: 0, idle: false, next: null, ended: null, wake: null, driverWait: TestDriverWait,
  go(next) { this.next = next; this.held = false; if (this.wake) this.wake(); },
} : null;
window.zanbrelTest = test;

// For the benchmark and the tests: when the program started, when it showed its first picture
// that is not all black (ms of the page's clock), the PC's clock (ms of virtual time), the
// seconds of sound played and of the PC's sound not silent, the loudest sample played (1 is
// full scale, after the page's volume), the pictures put on the canvas, and the
// sound device's state, how often the PC's host waited for the page, and whether the page
// looks for a gamepad and whether it listens for one now.
const times = window.zanbrelTimes = {firstPicture: null, programStart: null, virtualTime: 0,
  soundSeconds: 0, soundHeard: 0, soundPeak: 0, pictures: 0, audioState: 'none', wakeUps: 0, padLooking: false, padListening: false};

function showNotice(text) {
  notice.textContent = text;
  notice.hidden = !text;
}

function loadScript(name) {
  return new Promise((resolve, reject) => {
    if (window['Start' + name]) return resolve();
    const script = document.createElement('script');
    script.src = fileName(name + '.js');
    script.onload = resolve;
    script.onerror = () => reject(new Error('cannot load ' + name + '.js'));
    document.head.appendChild(script);
  });
}

// What the page's head asked for at once, for the program its address names (index.html): the
// program's WebAssembly compiled (null where it could not be), the answer for the game's data
// and the sound's context (the program takes it once).
const early = window.zanbrelEarly || null;
let earlyData = early && early.data;

// The game's data, fetched once for the page: one bundle of all its files.
let gameData = null;
function fetchGameData() {
  gameData = gameData || (async () => {
    const asked = earlyData;
    earlyData = null;
    const response = (asked && await asked) || await fetch(fileName('game'));
    if (!response.ok) throw new Error(fileName('game') + ': ' + response.status);
    const bytes = new Uint8Array(await response.arrayBuffer());
    const lineEnd = (from) => bytes.indexOf(10, from);
    const first = lineEnd(0), second = lineEnd(first + 1);
    const decoder = new TextDecoder('latin1');
    if (first < 0 || second < 0 || decoder.decode(bytes.subarray(0, first)) != 'ZANBREL-DATA 1') {
      throw new Error(fileName('game') + ': not the game\'s data');
    }
    let at = second + 1;
    return JSON.parse(decoder.decode(bytes.subarray(first + 1, second))).map(([name, length]) => {
      const contents = bytes.slice(at, at + length);
      at += length;
      return [name, contents];
    });
  })();
  gameData.catch(() => { gameData = null; });
  return gameData;
}

function watchFirstPicture() {
  ++times.pictures;
  if (times.firstPicture != null) return;
  const context = canvas.getContext('2d', {alpha: false});
  const pixels = context.getImageData(0, 0, canvas.width, canvas.height).data;
  for (let i = 0; i < pixels.length; i += 4) {
    if (pixels[i] || pixels[i + 1] || pixels[i + 2]) {
      times.firstPicture = performance.now();
      registerServiceWorker();
      return;
    }
  }
}

// The service worker keeps the page's files for visits without the network. Its setup fetches
// every file once more, so a page opened on a program registers it only once the program's
// first picture is shown (or the program ended).
let workerWanted = 'serviceWorker' in navigator && !test && location.protocol != 'file:';
function registerServiceWorker() {
  if (!workerWanted) return;
  workerWanted = false;
  navigator.serviceWorker.register('service_worker.js').catch(() => {});
}

// ---- The picture's size ---------------------------------------------------------------------

// The picture at 4:3, as large as its place allows. On a screen of ordinary density, a whole
// number of screen pixels to each of the PC's pixel columns where that fits (uneven columns
// would show); on a dense one (two screen pixels or more to a CSS pixel, as phones and tablets
// have) all of the place, in whole screen pixels, as a whole-number scale there would leave
// much of a small screen unused.
function fitPicture() {
  const place = document.getElementById('picture').getBoundingClientRect();
  const ratio = window.devicePixelRatio || 1;
  let width = Math.min(place.width, place.height * 4 / 3);
  const scale = Math.floor(width * ratio / canvas.width);
  if (ratio >= 2) width = Math.floor(width * ratio) / ratio;
  else if (scale >= 1) width = scale * canvas.width / ratio;
  canvas.style.width = width + 'px';
  canvas.style.height = width * 3 / 4 + 'px';
}
new ResizeObserver(fitPicture).observe(document.getElementById('picture'));
new MutationObserver(fitPicture).observe(canvas, {attributes: true, attributeFilter: ['width', 'height']});

// ---- What the page is ------------------------------------------------------------------------

// Until a program is chosen, the canvas shows the game's title screen (a 4:3 screenshot, read
// back at the PC's size with its crisp pixels); the first picture of a program replaces it.
function showTitlePicture() {
  const picture = new Image();
  picture.onload = () => {
    if (running || times.pictures) return;
    const context = canvas.getContext('2d', {alpha: false});
    context.imageSmoothingEnabled = false;
    context.drawImage(picture, 0, 0, canvas.width, canvas.height);
  };
  picture.src = fileName('title.png');
}

// ---- Keys from touch controls and gamepads ---------------------------------------------------

// The running program's key input: press(source, code, down), where source names what holds
// the key (a touch control, a gamepad's button) and code is a KeyboardEvent.code. While the PC
// is paused, presses do not count (releases do), as in the window.
let running = null;
function pressKey(source, code, down) {
  if (down && pageState.paused()) return;
  if (running && running.pageKey) running.pageKey(source, code, down);
}

// The touch controls: each holds its key while a finger is on it.
for (const control of document.querySelectorAll('.touch-controls button')) {
  const source = 'touch:' + control.dataset.key;
  const release = (event) => { event.preventDefault(); pressKey(source, control.dataset.key, false); };
  control.addEventListener('pointerdown', (event) => {
    event.preventDefault();
    control.setPointerCapture?.(event.pointerId);
    pressKey(source, control.dataset.key, true);
  });
  for (const name of ['pointerup', 'pointercancel', 'lostpointercapture']) control.addEventListener(name, release);
  control.addEventListener('contextmenu', (event) => event.preventDefault());
}
// A swipe on the picture steers too: a finger that has moved 24 px from where it touched holds
// the arrow key of that direction until it lifts.
let swipe = null;
canvas.addEventListener('pointerdown', (event) => {
  if (event.pointerType != 'touch') return;
  swipe = {x: event.clientX, y: event.clientY, code: null};
  canvas.setPointerCapture?.(event.pointerId);
});
canvas.addEventListener('pointermove', (event) => {
  if (!swipe || swipe.code) return;
  const dx = event.clientX - swipe.x, dy = event.clientY - swipe.y;
  if (Math.max(Math.abs(dx), Math.abs(dy)) < 24) return;
  swipe.code = Math.abs(dx) > Math.abs(dy) ? (dx > 0 ? 'ArrowRight' : 'ArrowLeft') : (dy > 0 ? 'ArrowDown' : 'ArrowUp');
  pressKey('swipe', swipe.code, true);
});
for (const name of ['pointerup', 'pointercancel']) {
  canvas.addEventListener(name, () => {
    if (swipe && swipe.code) pressKey('swipe', swipe.code, false);
    swipe = null;
  });
}
const touchScreen = matchMedia('(any-pointer: coarse)');
const showTouch = () => document.body.classList.toggle('touch', touchScreen.matches);
touchScreen.addEventListener('change', showTouch);
showTouch();

// Gamepads in the standard layout: each button goes to the program by its name in the settings
// file ("Gamepad:A"), which gives it its key as the window gives a controller's (the d-pad and
// the left stick steer, A or Start is Enter, B or Back is Escape, Y is S, the sound switch,
// unless the player's map says otherwise). The stick counts as pushed beyond half way and as
// back once under a quarter.
const PadButtons = {0: 'A', 1: 'B', 2: 'X', 3: 'Y', 4: 'LeftShoulder', 5: 'RightShoulder', 8: 'Back',
  9: 'Start', 10: 'LeftStick', 11: 'RightStick', 12: 'DpadUp', 13: 'DpadDown', 14: 'DpadLeft',
  15: 'DpadRight', 16: 'Guide'};
const padHeld = new Map();  // source -> code held
let padsWatched = false;
function readGamepads() {
  const seen = new Set();
  for (const pad of navigator.getGamepads ? navigator.getGamepads() : []) {
    if (!pad || !pad.connected) continue;
    const hold = (what, code, pressed) => {
      const source = 'pad' + pad.index + ':' + what;
      seen.add(source);
      if (pressed == padHeld.has(source)) return;
      if (pressed) padHeld.set(source, code);
      else padHeld.delete(source);
      pressKey(source, code, pressed);
    };
    for (const [button, name] of Object.entries(PadButtons)) hold('b' + button, 'Gamepad:' + name, !!pad.buttons[button]?.pressed);
    const stick = (what, value, negative, positive) => {
      const held = padHeld.get('pad' + pad.index + ':' + what);
      let wanted = held;
      if (value <= -0.5) wanted = negative;
      else if (value >= 0.5) wanted = positive;
      else if (Math.abs(value) < 0.25) wanted = undefined;
      if (wanted == held) return seen.add('pad' + pad.index + ':' + what);
      if (held) hold(what, held, false);
      if (wanted) hold(what, wanted, true);
    };
    stick('x', pad.axes[0] || 0, 'Gamepad:StickLeft', 'Gamepad:StickRight');
    stick('y', pad.axes[1] || 0, 'Gamepad:StickUp', 'Gamepad:StickDown');
  }
  for (const [source, code] of padHeld) {
    if (!seen.has(source)) { padHeld.delete(source); pressKey(source, code, false); }
  }
}
function watchGamepads() {
  if (padsWatched) return;
  padsWatched = true;
  keepPadSeen();
  listenForPads();  // from now on, always
  const look = () => {
    readGamepads();
    if (padHeld.size || [...(navigator.getGamepads ? navigator.getGamepads() : [])].some((pad) => pad && pad.connected)) {
      requestAnimationFrame(look);
    } else {
      padsWatched = false;
    }
  };
  requestAnimationFrame(look);
}

// Listening for a gamepad keeps the browser reading its devices some 250 times a second (in
// Chromium over half a percent of a core, whatever the page does), and nothing else finds one:
// a browser shows a page a gamepad once one of its buttons is pressed while the page listens. So
// the page listens all the time only once a gamepad has been used here (the browser keeps
// that), as a gamepad's player may do nothing else. Otherwise it looks for a gamepad only while
// one could be taken up: while the page is not paused, for PadListenSpan after it opens, comes
// to the front or the mouse moves or clicks on it (keys and touches are someone playing with
// those); and then it listens in spells, PadSpell of every PadSpellEvery, the first at once,
// so a button held or pressed a few times is found within seconds at a small share of the
// cost (each spell costs the browser more than its length: it sets up its reading anew). A pad
// found goes on being read (watchGamepads). The test mode may shorten the span and the spells
// (?padListenSpan=ms, ?padSpellEvery=ms).
const PadListenSpan = test && query.has('padListenSpan') ? Number(query.get('padListenSpan')) : 60000;
const PadSpellEvery = test && query.has('padSpellEvery') ? Number(query.get('padSpellEvery')) : 8000;
const PadSpell = PadSpellEvery / 16;
const PadSeenKey = 'zanbrel-gamepad';
let padListening = false, padSeen = false, someoneTimer = null;
let padSpellTimer = null, inPadSpell = false;
try { padSeen = localStorage.getItem(PadSeenKey) == '1'; } catch { /* no local storage */ }
function keepPadSeen() {
  if (padSeen) return;
  padSeen = true;
  try { localStorage.setItem(PadSeenKey, '1'); } catch { /* no local storage */ }
}
// A spell of listening begins or ends; the next is due.
function turnPadSpell() {
  inPadSpell = !inPadSpell;
  padSpellTimer = setTimeout(turnPadSpell, inPadSpell ? PadSpell : PadSpellEvery - PadSpell);
  listenForPads();
}
// Whether the page looks for a gamepad (times.padLooking), and whether it listens now
// (times.padListening): always or in spells, as above.
function listenForPads() {
  const looking = !pageState.paused() && (padSeen || someoneTimer != null);
  const spells = looking && !padSeen;
  if (spells && padSpellTimer == null) {
    inPadSpell = false;
    turnPadSpell();
    return;
  }
  if (!spells && padSpellTimer != null) {
    clearTimeout(padSpellTimer);
    padSpellTimer = null;
    inPadSpell = false;
  }
  const wanted = looking && (padSeen || inPadSpell);
  times.padLooking = looking;
  times.padListening = wanted;
  if (wanted == padListening) return;
  padListening = wanted;
  if (wanted) window.addEventListener('gamepadconnected', watchGamepads);
  else window.removeEventListener('gamepadconnected', watchGamepads);
}
function someoneHere() {
  clearTimeout(someoneTimer);
  someoneTimer = setTimeout(() => { someoneTimer = null; listenForPads(); }, PadListenSpan);
  listenForPads();
}
for (const name of ['pointerdown', 'pointermove', 'wheel']) {
  window.addEventListener(name, (event) => { if (event.pointerType != 'touch') someoneHere(); }, {capture: true, passive: true});
}

// ---- The volume -----------------------------------------------------------------------------

// Minus and plus (the keys of - and =, the keypad's too) turn the page's sound down and up by
// ten, kept in the browser for the next visit; the programs never get these keys. A volume the
// page's settings file sets is the volume each program starts with.
const VolumeKey = 'zanbrel-volume';
const volumeShown = document.getElementById('volume');
let volume = 100;
try {
  const kept = Number(localStorage.getItem(VolumeKey));
  if (localStorage.getItem(VolumeKey) !== null && kept >= 0 && kept <= 100) volume = Math.round(kept / 10) * 10;
} catch (problem) { /* no storage: the volume is the page's for this visit */ }
function showVolume() { volumeShown.textContent = volume + ' %'; }
function changeVolume(change) {
  volume = Math.max(0, Math.min(100, volume + change));
  try { localStorage.setItem(VolumeKey, String(volume)); } catch (problem) { /* kept for this visit */ }
  showVolume();
}
window.addEventListener('keydown', (event) => {
  if (event.ctrlKey || event.altKey || event.metaKey) return;
  if (event.key == '-' || event.code == 'NumpadSubtract') changeVolume(-10);
  else if (event.key == '+' || event.key == '=' || event.code == 'NumpadAdd') changeVolume(10);
});
showVolume();

// ---- The game's speed ------------------------------------------------------------------------

// Slower than the pace speedset measured, in the same steps as the settings file's speed
// (PC_SPEED): kept in the browser, given to the game as PC_SPEED unless the address gives one.
// Go.Bat keeps the measured factor; the game starts with it times the step's ratio.
const SpeedKey = 'zanbrel-speed';
const speedChoice = document.getElementById('speed');
try {
  const kept = localStorage.getItem(SpeedKey);
  if (kept !== null && [...speedChoice.options].some((option) => option.value == kept)) speedChoice.value = kept;
} catch (problem) { /* no storage: the full pace */ }
speedChoice.addEventListener('change', () => {
  try { localStorage.setItem(SpeedKey, speedChoice.value); } catch (problem) { /* for this visit */ }
});
function gameSpeedSettings() {
  const settings = Object.assign({}, pcSettings);
  if (!('PC_SPEED' in settings)) settings.PC_SPEED = speedChoice.value;
  return settings;
}

// ---- Pause with the tab ----------------------------------------------------------------------

// The Pause key holds the program (the PC says so while it holds, and again when the next key
// ended it): the same sign over the picture.
let heldByPauseKey = false;
function showHeld(held) {
  heldByPauseKey = held;
  checkPause();
}
// The PC runs while the tab is shown and its window in front.
const pageState = {
  paused: () => (!test || !!test.left) && (document.hidden || !document.hasFocus()),
  resumed: [],
};
function checkPause() {
  const paused = pageState.paused();
  pausedSign.hidden = !((paused || heldByPauseKey) && running);
  if (paused && running && running.wakeHost) running.wakeHost();  // a hidden tab has no display refresh
  if (!paused) for (const wake of pageState.resumed.splice(0)) wake();
  if (paused) listenForPads();
  else someoneHere();
}
for (const name of ['visibilitychange', 'blur', 'focus']) {
  (name == 'visibilitychange' ? document : window).addEventListener(name, checkPause);
}
someoneHere();

// ---- The settings file -----------------------------------------------------------------------

// The page's settings file (kept by storage.js) in a text area: the player's key maps and
// volume, in the format of the game's zanbrel.conf. A text is kept only once the settings
// file's reader of the programs took it whole; a refused one is said in one line, as the
// native programs say it at start, and the settings kept before stay. The reader is a program's
// module that does not run (CheckPageSettings in web_settings.cpp), made for each check and let
// go after it.
const settingsPanel = document.getElementById('settings');
const settingsText = document.getElementById('settings-text');
const settingsAnswer = document.getElementById('settings-answer');
const settingsOpen = document.getElementById('settings-open');
const SettingsExample = `; The page's settings, as the game's settings file (zanbrel.conf) has them.
[sound]
volume = 100       ; the page's sound, 0 (silent) to 100 percent of the PC's
[keys]             ; none by default: every key sends its own
; W = Up           ; the key that types W on your layout sends the up arrow
; Space = none     ; sends nothing
[gamepad]          ; the defaults: A, Start Enter; B, Back Escape; Y S; the d-pad, stick steer
; X = Space
`;
let settingsReader = null;
function readerOfSettings() {
  settingsReader = settingsReader || (async () => {
    await loadScript('Zanbrel');
    return window.StartZanbrel({noInitialRun: true, locateFile: (path) => fileName(path),
      print: () => {}, printErr: () => {}});
  })();
  settingsReader.catch(() => { settingsReader = null; });
  return settingsReader;
}

// The reader's answer for a text: {refused, line}.
async function checkSettings(text) {
  const reader = await readerOfSettings();
  reader.settingsText = text;
  reader.settingsAnswer = null;
  reader._CheckPageSettings();
  return reader.settingsAnswer;
}

async function openSettings() {
  settingsPanel.hidden = false;
  settingsOpen.setAttribute('aria-expanded', 'true');
  settingsAnswer.textContent = '';
  let kept = null;
  try {
    kept = await window.zanbrelStorage.loadSettings();
  } catch (problem) {
    settingsAnswer.textContent = 'The settings kept in this browser could not be read (' + (problem && problem.message || problem) + ').';
  }
  settingsText.value = kept ?? SettingsExample;
  settingsText.focus();
}

function closeSettings() {
  settingsPanel.hidden = true;
  settingsOpen.setAttribute('aria-expanded', 'false');
}

let keepingSettings = false;
async function keepSettings() {
  if (keepingSettings) return;
  keepingSettings = true;
  const text = settingsText.value;
  settingsAnswer.textContent = 'Checking…';
  try {
    let answer;
    try {
      answer = await checkSettings(text);
    } catch (problem) {
      settingsAnswer.textContent = 'The settings could not be checked (' + (problem && problem.message || problem) + '): nothing was kept.';
      return;
    }
    if (answer.refused) {
      settingsAnswer.textContent = answer.line;
      return;
    }
    try {
      await window.zanbrelStorage.keepSettings(text);
    } catch (problem) {
      settingsAnswer.textContent = 'The settings could not be kept in this browser (' + problem.message + '): the settings kept before stay.';
      return;
    }
    settingsAnswer.textContent = 'Kept: the next program started takes them' + (answer.line ? ' (' + answer.line + ')' : '') + '.';
  } finally {
    settingsReader = null;
    keepingSettings = false;
  }
}

settingsOpen.addEventListener('click', () => { if (settingsPanel.hidden) openSettings(); else closeSettings(); });
document.getElementById('settings-close').addEventListener('click', closeSettings);
document.getElementById('settings-keep').addEventListener('click', keepSettings);

// ---- Running a program -----------------------------------------------------------------------

// One program at a time in this browser: two tabs running at once would each keep the files
// they have (the storage ranks two tabs' high scores together, but the second tab would not
// see the first's speed factor). The lock goes with the program's end or the tab's. Where the
// browser has no Web Locks (a page served over plain http from another computer), both run.
// The release it gives answers once the lock is free again.
function takeFilesLock() {
  if (!navigator.locks) return Promise.resolve(() => Promise.resolve());
  return new Promise((resolve) => {
    const held = navigator.locks.request('zanbrel-files', {ifAvailable: true}, (lock) => {
      if (!lock) return resolve(null);
      return new Promise((release) => resolve(() => { release(); return held; }));
    });
  });
}

let releaseFiles = null, filesReleased = Promise.resolve(), errors = [];
let journalSaid = false;  // the notice shows a line about the game's journal
// `choice` is the journal's: 'continue' resumes the game left unfinished, else a new one.
async function start(name, choice = 'play') {
  if (running) return;
  if (!programs.includes(name)) return refuseProgram(name);
  const launched = running = {name: name};
  document.body.classList.add('running');
  menu.hidden = true;
  continueButton.hidden = true;
  closeSettings();
  document.getElementById('first-visit').hidden = true;  // a program runs: the hint has done its part
  output.textContent = '';
  errors = [];
  // The last run's line about its journal is over (a new start after a refusal keeps it).
  if (journalSaid && choice != 'anew') {
    showNotice('');
    journalSaid = false;
  }
  status.textContent = 'Starting ' + name + '…';
  if (test) Object.assign(test, {held: false, time: 0, idle: false, next: null, ended: null});
  canvas.focus();
  try {
    if (location.protocol == 'file:') throw new Error('opened from a file, the page cannot load the game: serve it with make web-serve and open the address that it gives');
    fetchGameData().catch(() => {});  // along with the program
    // The lock, the settings file kept (none without storage: the defaults; the program reads
    // it at start), the program's script and the WebAssembly the head compiled, all at once.
    const fromHead = early && early.program == name;
    if (fromHead) {  // once: a later start loads anew
      early.program = null;
      running.audioContext = early.audio;
    }
    const lock = takeFilesLock();
    const asked = Promise.all([window.zanbrelStorage.loadSettings().catch(() => null), loadScript(name),
      fromHead ? early.module : null]);
    asked.catch(() => {});  // said below, once the lock is had
    releaseFiles = await lock;
    if (!releaseFiles) throw new Error('a program of this page is running in another tab of this browser: end it there first');
    const [settings, , module] = await asked;
    times.programStart = performance.now();
    // The compiled WebAssembly is instantiated with the runtime's imports; without it the
    // runtime fetches and compiles its own.
    await window['Start' + name](Object.assign(running, {
      instantiateWasm: module ? (imports, receive) => {
        WebAssembly.instantiate(module, imports).then((instance) => receive(instance, module), (problem) => {
          status.textContent = name + ' could not run: ' + (problem && problem.message || problem) + '.';
          ended();
        });
        return {};
      } : undefined,
      canvas: canvas,
      pcSettings: gameSpeedSettings(),
      journalChoice: choice,
      // The program's build, as its journal keeps it: its WebAssembly file's name with the hash.
      programBuild: pageFiles[name + '.wasm'] || '',
      showJournalLine: (text) => {
        showNotice(text);
        journalSaid = true;
        times.journalLine = {text: text, at: performance.now()};
      },
      // The journal could not be resumed after all: once this run has ended, a new game starts.
      startAnew: () => { launched.anew = true; },
      settingsText: settings,
      settingsVolume: (value) => { volume = value; showVolume(); },
      test: test,
      pageState: pageState,
      soundWorklet: fileName('sound_worklet.js'),
      locateFile: (path) => fileName(path),
      showStatus: (text) => { status.textContent = text; },
      showOutput: (text) => { output.textContent += text.replace(/\r/g, ''); },
      showNotice: showNotice,
      fetchGameData: fetchGameData,
      showCommandLine: (line) => { status.textContent = 'Running: ' + line; checkPause(); },
      showHeld: showHeld,
      pageVolume: () => volume,
      pictureShown: watchFirstPicture,
      pageTimes: times,
      print: (text) => console.log(text),
      // What the program says on its standard error (a refused setting) is shown when it ends.
      printErr: (text) => { errors.push(text); console.error(text); },
      onExit: (code) => finished(name, code),
    }));
  } catch (problem) {
    if (problem && problem.name == 'ExitStatus') return;
    status.textContent = name + ' could not run: ' + (problem && problem.message || problem) + '.';
    ended();
  }
}

// A program the page does not have (a mistyped ?program=): one line says which it has.
function refuseProgram(name) {
  const shown = JSON.stringify(name.length > 60 ? name.slice(0, 60) + '...' : name);
  status.textContent = `There is no program ${shown} here: ?program=${programs.join(' or ?program=')}.`;
}

function ended() {
  if (releaseFiles) filesReleased = releaseFiles().catch(() => {});
  releaseFiles = null;
  if (running && running.audioContext) running.audioContext.close().catch(() => {});  // the program took none
  running = null;
  registerServiceWorker();
  document.body.classList.remove('running');
  heldByPauseKey = false;
  menu.hidden = false;
  checkPause();
  offerSpeedTest();
  offerContinue();
}

function finished(name, code) {
  // A game left unfinished that could not be resumed after all (its replay refused): the line
  // said why, and a new game starts.
  const anew = running && running.anew;
  const reason = code && errors.length ? ': ' + errors[errors.length - 1] : '.';
  status.textContent = name + ' ended' + (code ? ' with exit status ' + code : '') + reason;
  ended();
  if (anew) return filesReleased.then(() => start(name, 'anew'));
  if (test) test.ended = code;
}

// Continue, beside Play, while an unfinished game's journal is kept.
const continueButton = document.getElementById('continue');
// A storage slow to answer (null) is asked again while the menu shows, so a journal kept there
// is offered once the storage answers.
let continueAskedAgain = null;
async function offerContinue() {
  clearTimeout(continueAskedAgain);
  const kept = await window.zanbrelStorage.hasJournal();
  continueButton.hidden = !kept || !!running;
  if (kept !== null) continueButton.dataset.asked = 'yes';  // the storage has answered
  else if (!running) continueAskedAgain = setTimeout(offerContinue, 2000);
}
continueButton.addEventListener('click', () => start('Zanbrel', 'continue'));

// On a first visit (no factor kept yet) the page suggests the speed test first, until a
// program runs; after one, again only while no factor is kept.
async function offerSpeedTest() {
  const first = !(await window.zanbrelStorage.has('Go.Bat'));
  document.getElementById('first-visit').hidden = !first || !!running;
}

for (const button of menu.querySelectorAll('button[data-program]')) {
  button.addEventListener('click', () => start(button.dataset.program));
}
document.getElementById('full-screen').addEventListener('click', () => {
  if (document.fullscreenElement) document.exitFullscreen();
  else document.getElementById('player').requestFullscreen?.().catch(() => {});
  canvas.focus();
});

if (location.protocol == 'file:') {
  status.textContent = 'Opened from a file, the page cannot load the game: serve it with make web-serve and open the address that it gives.';
  menu.hidden = true;
} else {
  if (query.has('program')) {
    start(query.get('program'));
    if (!running) registerServiceWorker();  // no such program: nothing to wait for
  } else {
    registerServiceWorker();
    showTitlePicture();
    offerSpeedTest();
    offerContinue();
  }
}
