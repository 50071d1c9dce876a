// The page: offers the two programs and runs the one chosen on the canvas. Both keep their
// files in the same folder of the browser's storage, so the factor speedset measures here is
// the one the game then starts with. ?program=NAME starts a program at once; PC_ settings in
// the address (?PC_CLOCK=12:00:00.00) set up the PC; ?test opens the test mode, which the
// page's test drives through window.zanbrelTest.
'use strict';
const query = new URLSearchParams(location.search);
const canvas = document.getElementById('screen');
const menu = document.getElementById('menu');
const status = document.getElementById('status');
const output = document.getElementById('output');
const programs = ['Zanbrel', 'speedset'];

const pcSettings = {};
for (const [name, value] of query) if (/^PC_[A-Z]+$/.test(name)) pcSettings[name] = value;

const test = query.has('test') ? {
  held: false, time: 0, idle: false, next: null, ended: null,
  go(next) { this.next = next; this.held = false; },
} : null;
window.zanbrelTest = test;

// For the benchmark: when the program started, when it showed its first picture that is not
// all black (ms of the page's clock), the PC's clock (ms of virtual time), and the seconds of
// sound played, and of sound not silent.
const times = window.zanbrelTimes = {firstPicture: null, programStart: null, virtualTime: 0,
  soundSeconds: 0, soundHeard: 0};

function loadScript(name) {
  return new Promise((resolve, reject) => {
    if (window['Start' + name]) return resolve();
    const script = document.createElement('script');
    script.src = name + '.js';
    script.onload = resolve;
    script.onerror = () => reject(new Error('cannot load ' + name + '.js'));
    document.head.appendChild(script);
  });
}

function watchFirstPicture() {
  if (times.firstPicture != null) return;
  const context = canvas.getContext('2d', {alpha: false});
  const pixels = context.getImageData(0, 0, canvas.width, canvas.height).data;
  for (let i = 0; i < pixels.length; i += 4) {
    if (pixels[i] || pixels[i + 1] || pixels[i + 2]) {
      times.firstPicture = performance.now();
      return;
    }
  }
}

// One program at a time in this browser: two tabs that each had a copy of the game's folder
// would each save their own, and the later save would undo the other's high score. The lock
// goes with the program's end or the tab's.
function takeFilesLock() {
  if (!navigator.locks) return Promise.resolve(() => {});
  return new Promise((resolve) => {
    navigator.locks.request('zanbrel-files', {ifAvailable: true}, (lock) => {
      if (!lock) return resolve(null);
      return new Promise((release) => resolve(release));
    });
  });
}

let running = false, releaseFiles = null;
async function start(name) {
  if (running || !programs.includes(name)) return;
  running = true;
  menu.hidden = true;
  output.textContent = '';
  status.textContent = 'Starting ' + name + '…';
  if (test) Object.assign(test, {held: false, time: 0, idle: false, next: null, ended: null});
  canvas.focus();
  try {
    releaseFiles = await takeFilesLock();
    if (!releaseFiles) throw new Error('a program of this page is running in another tab of this browser: end it there first');
    await loadScript(name);
    times.programStart = performance.now();
    await window['Start' + name]({
      canvas: canvas,
      pcSettings: pcSettings,
      test: test,
      showStatus: (text) => { status.textContent = text; },
      showOutput: (text) => { output.textContent += text.replace(/\r/g, ''); },
      showCommandLine: (line) => { status.textContent = 'Running: ' + line; },
      pictureShown: watchFirstPicture,
      pageTimes: times,
      print: (text) => console.log(text),
      printErr: (text) => console.error(text),
      onExit: (code) => finished(name, code),
    });
  } catch (problem) {
    if (problem && problem.name == 'ExitStatus') return;
    status.textContent = name + ' could not run: ' + (problem && problem.message || problem);
    ended();
  }
}

function ended() {
  if (releaseFiles) releaseFiles();
  releaseFiles = null;
  running = false;
  menu.hidden = false;
}

function finished(name, code) {
  status.textContent = name + ' ended' + (code ? ' with exit status ' + code : '') + '.';
  ended();
  if (test) test.ended = code;
}

for (const button of menu.querySelectorAll('button')) {
  button.addEventListener('click', () => start(button.dataset.program));
}
if (query.has('program')) start(query.get('program'));
