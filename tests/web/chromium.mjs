// Headless Chromium driven through its DevTools protocol over a pipe (no network port, no
// downloads), and the page's local server. Used by the page's test and benchmark.
import {spawn} from 'node:child_process';
import {existsSync, mkdirSync, mkdtempSync, rmSync} from 'node:fs';
import {join} from 'node:path';

export {servePage} from '../../scripts/web_serve.mjs';

// Chromium: CHROMIUM names the program, else the first of the usual names on PATH.
export function findChromium() {
  const candidates = process.env.CHROMIUM ? [process.env.CHROMIUM] : ['chromium', 'chromium-browser', 'google-chrome'];
  for (const name of candidates) {
    if (name.includes('/')) { if (existsSync(name)) return name; continue; }
    for (const folder of (process.env.PATH || '').split(':')) {
      if (folder && existsSync(join(folder, name))) return join(folder, name);
    }
  }
  throw new Error('no Chromium found (set CHROMIUM or install chromium)');
}

// Chromium's own folders, in a short folder of its own under /tmp (the test's folder may lie
// deeper than a Unix socket's address can reach: Chromium's and the sound server's sockets go
// here): its profile, a HOME, the configuration, cache, data and state folders, a runtime
// folder and a temporary folder. Nothing of it reaches the HOME or the runtime folder of whoever
// runs the test; the folder goes with close(), or at the end of the process however it ends.
function makeBrowserFolders() {
  const top = mkdtempSync('/tmp/zanbrel-chromium-');
  process.on('exit', () => rmSync(top, {recursive: true, force: true}));
  const folders = {};
  for (const name of ['profile', 'home', 'config', 'cache', 'data', 'state', 'runtime', 'temp']) {
    folders[name] = join(top, name);
    mkdirSync(folders[name], {mode: 0o700});
  }
  const environment = {...process.env, HOME: folders.home, XDG_CONFIG_HOME: folders.config,
    XDG_CACHE_HOME: folders.cache, XDG_DATA_HOME: folders.data, XDG_STATE_HOME: folders.state,
    XDG_RUNTIME_DIR: folders.runtime, TMPDIR: folders.temp};
  delete environment.DBUS_SESSION_BUS_ADDRESS;
  return {top, profile: folders.profile, environment};
}

// Why Chromium ended, in one line: the first fatal line it wrote (without its prefix of
// process, time and source), else its last line, else its exit status.
function chromiumEnd(code, signal, log) {
  const lines = log.split('\n').map((line) => line.trim()).filter(Boolean);
  const fatal = lines.find((line) => /:FATAL:/.test(line)) || lines[lines.length - 1] || '';
  const said = fatal.replace(/^\[[^\]]*\]\s*/, '');
  return `Chromium ended (${signal ? 'signal ' + signal : 'status ' + code})${said ? ': ' + said : ''}`;
}

// Starts Chromium headless with a new empty profile and folders of its own (removed by
// close()) and returns a connection: send(method, params, sessionId) answers with the result;
// on(method, handler) hears events. A browser that does not start ends the process with one
// line that says why (status 1).
export async function startChromium() {
  const folders = makeBrowserFolders();
  const flags = ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run',
    '--disable-background-networking', '--disable-component-update', '--disable-sync',
    '--disable-extensions', '--mute-audio', '--window-size=1024,768', '--remote-debugging-pipe',
    `--user-data-dir=${folders.profile}`];
  // Chromium's sandbox cannot run as root: only then is it turned off.
  if (process.getuid && process.getuid() === 0) flags.push('--no-sandbox');
  let program;
  try {
    program = findChromium();
  } catch (problem) {
    endForBrowser(problem.message);
  }
  const child = spawn(program, [...flags, 'about:blank'],
    {stdio: ['ignore', 'ignore', 'pipe', 'pipe', 'pipe'], env: folders.environment});
  let log = '';
  child.stderr.on('data', (data) => { log = (log + data).slice(-4000); });
  const toBrowser = child.stdio[3], fromBrowser = child.stdio[4];
  let nextId = 1, buffered = '';
  const waiting = new Map(), listeners = new Map();
  let ended = null;
  const end = (why) => {
    if (ended) return;
    ended = new Error(why);
    for (const {reject} of waiting.values()) reject(ended);
    waiting.clear();
  };
  // A browser that went away is its end, said once; a pipe's failure with it is no error.
  for (const stream of [toBrowser, fromBrowser, child.stderr]) stream.on('error', () => {});
  // Its end is the main process's: the browser's helpers may hold its pipes a while longer.
  // What it wrote to the last is read first, for a moment at most.
  const exited = new Promise((resolve) => {
    child.on('error', (problem) => { end(`Chromium (${program}) cannot start: ${problem.message}`); resolve(); });
    child.on('exit', (code, signal) => {
      const settle = () => { end(chromiumEnd(code, signal, log)); resolve(); };
      if (child.stderr.readableEnded) return settle();
      const timer = setTimeout(settle, 500);
      child.stderr.once('end', () => { clearTimeout(timer); settle(); });
    });
  });
  fromBrowser.on('data', (data) => {
    buffered += data.toString('utf8');
    let end;
    while ((end = buffered.indexOf('\0')) >= 0) {
      const message = JSON.parse(buffered.slice(0, end));
      buffered = buffered.slice(end + 1);
      if (message.id && waiting.has(message.id)) {
        const {resolve, reject, method} = waiting.get(message.id);
        waiting.delete(message.id);
        if (message.error) reject(new Error(`${method}: ${message.error.message}`));
        else resolve(message.result);
      } else if (message.method) {
        for (const handler of listeners.get(message.method) || []) handler(message.params, message.sessionId);
      }
    }
  });
  const browser = {
    pid: child.pid,
    send(method, params = {}, sessionId) {
      if (ended) return Promise.reject(ended);
      const id = nextId++;
      const message = {id, method, params};
      if (sessionId) message.sessionId = sessionId;
      toBrowser.write(JSON.stringify(message) + '\0');
      return new Promise((resolve, reject) => waiting.set(id, {resolve, reject, method}));
    },
    on(method, handler) {
      if (!listeners.has(method)) listeners.set(method, []);
      listeners.get(method).push(handler);
    },
    async close() {
      if (!ended) {
        browser.send('Browser.close').catch(() => {});
        const timer = setTimeout(() => child.kill('SIGKILL'), 5000);
        await exited;
        clearTimeout(timer);
      }
      rmSync(folders.top, {recursive: true, force: true});
    },
  };
  // Started when it answers; else it ended first, and says why.
  try {
    await browser.send('Browser.getVersion');
  } catch (problem) {
    const timer = setTimeout(() => child.kill('SIGKILL'), 5000);
    await exited;
    clearTimeout(timer);
    endForBrowser(problem.message);
  }
  return browser;
}

// The test (or benchmark) cannot go on without its browser: one line, status 1.
function endForBrowser(why) {
  console.log(`FAIL the browser did not start: ${why}`);
  process.exit(1);
}

// A page (tab) of the browser, with helpers for what the tests do on it; `newWindow` opens it
// in a window of its own (so that both are shown). The tab in front of its window has the
// focus; the others are hidden.
export async function openPage(browser, {newWindow = false} = {}) {
  const {targetId} = await browser.send('Target.createTarget', {url: 'about:blank', newWindow});
  const {sessionId} = await browser.send('Target.attachToTarget', {targetId, flatten: true});
  const send = (method, params) => browser.send(method, params, sessionId);
  const problems = [];
  browser.on('Runtime.exceptionThrown', (params, session) => {
    if (session === sessionId) problems.push(params.exceptionDetails.exception?.description || params.exceptionDetails.text);
  });
  browser.on('Runtime.consoleAPICalled', (params, session) => {
    if (session === sessionId && params.type === 'error') problems.push(params.args.map((a) => a.value ?? a.description).join(' '));
  });
  await send('Runtime.enable');
  await send('Page.enable');
  const page = {
    send, problems, targetId,
    async evaluate(expression) {
      const answer = await send('Runtime.evaluate', {expression, returnByValue: true, awaitPromise: true});
      if (answer.exceptionDetails) throw new Error(`${expression}: ${answer.exceptionDetails.exception?.description || answer.exceptionDetails.text}`);
      return answer.result.value;
    },
    // Waits until the expression is true, at most `seconds`; the page itself looks every few
    // milliseconds (each look from here would take the page's turn).
    async waitFor(expression, seconds = 60) {
      const value = await page.evaluate(`new Promise((resolve, reject) => {
        const until = performance.now() + ${seconds * 1000};
        const look = () => {
          let value;
          try { value = (${expression}); } catch (problem) { return reject(problem); }
          if (value) resolve(value);
          else if (performance.now() > until) resolve(null);
          else setTimeout(look, 4);
        };
        look();
      })`);
      if (!value) throw new Error(`waited ${seconds} s for ${expression}`);
      return value;
    },
    async navigate(url) {
      const loaded = new Promise((resolve) => browser.on('Page.loadEventFired', (params, session) => { if (session === sessionId) resolve(); }));
      await send('Page.navigate', {url});
      await loaded;
    },
    // A key as the page's keyboard sends it: KeyboardEvent.code and .key.
    async key(type, code, key) {
      await send('Input.dispatchKeyEvent', {type: type === 'down' ? 'rawKeyDown' : 'keyUp', code, key,
        windowsVirtualKeyCode: virtualKeyCode(code, key)});
    },
    async screenshot() {
      const {data} = await send('Page.captureScreenshot', {format: 'png'});
      return Buffer.from(data, 'base64');
    },
  };
  return page;
}

function virtualKeyCode(code, key) {
  const named = {Enter: 13, Escape: 27, Space: 32, Backspace: 8, Tab: 9, ArrowLeft: 37, ArrowUp: 38,
    ArrowRight: 39, ArrowDown: 40, ShiftLeft: 16, ShiftRight: 16, ControlLeft: 17, AltLeft: 18,
    Home: 36, End: 35, PageUp: 33, PageDown: 34, Insert: 45, Delete: 46, Pause: 19,
    Minus: 189, Equal: 187, NumpadSubtract: 109, NumpadAdd: 107};
  if (named[code]) return named[code];
  if (/^Key[A-Z]$/.test(code)) return code.charCodeAt(3);
  if (/^Digit[0-9]$/.test(code)) return code.charCodeAt(5);
  if (/^F[0-9]+$/.test(code)) return 111 + Number(code.slice(1));
  return 0;
}
