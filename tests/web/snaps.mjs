// Snaps of the headless host, and the scripts that make them, for comparing with the page.
import {spawnSync} from 'node:child_process';
import {readFileSync} from 'node:fs';
import {inflateSync} from 'node:zlib';

// Decodes the headless host's snaps: 8-bit indexed (mode 13h) or 8-bit RGB (text mode), no
// interlace. Returns {width, height, rgb}.
export function readPng(path) {
  const bytes = readFileSync(path);
  let at = 8, width = 0, height = 0, type = 0, palette = null;
  const data = [];
  while (at < bytes.length) {
    const length = bytes.readUInt32BE(at), kind = bytes.toString('latin1', at + 4, at + 8);
    const body = bytes.subarray(at + 8, at + 8 + length);
    if (kind === 'IHDR') {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      type = body[9];
      if (body[8] !== 8 || (type !== 2 && type !== 3) || body[12] !== 0) throw new Error(`${path}: not a snap`);
    } else if (kind === 'PLTE') palette = body;
    else if (kind === 'IDAT') data.push(body);
    at += 12 + length;
  }
  const channels = type === 3 ? 1 : 3, stride = width * channels;
  const raw = inflateSync(Buffer.concat(data));
  const rows = Buffer.alloc(stride * height);
  for (let y = 0; y < height; ++y) {
    const filter = raw[y * (stride + 1)];
    const line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    for (let x = 0; x < stride; ++x) {
      const left = x >= channels ? rows[y * stride + x - channels] : 0;
      const up = y > 0 ? rows[(y - 1) * stride + x] : 0;
      const corner = x >= channels && y > 0 ? rows[(y - 1) * stride + x - channels] : 0;
      let value = line[x];
      if (filter === 1) value += left;
      else if (filter === 2) value += up;
      else if (filter === 3) value += (left + up) >> 1;
      else if (filter === 4) {
        const p = left + up - corner, pa = Math.abs(p - left), pb = Math.abs(p - up), pc = Math.abs(p - corner);
        value += pa <= pb && pa <= pc ? left : pb <= pc ? up : corner;
      }
      rows[y * stride + x] = value & 255;
    }
  }
  if (type === 2) return {width, height, rgb: rows};
  const rgb = Buffer.alloc(width * height * 3);
  for (let i = 0; i < width * height; ++i) palette.copy(rgb, i * 3, rows[i] * 3, rows[i] * 3 + 3);
  return {width, height, rgb};
}

// Runs a program of the native build headless in `folder` with the script there, writing the
// run's film to `filmPath`.
export function runHeadless(program, folder, scriptPath, filmPath) {
  const run = spawnSync(program, [], {cwd: folder, encoding: 'latin1', timeout: 120000,
    env: {...process.env, PC_HOST: 'headless', PC_SCRIPT: scriptPath, PC_CAPTURE: folder, ...(filmPath ? {PC_FILM: filmPath} : {})}});
  return {status: run.status, output: (run.stdout || '') + (run.stderr || ''), error: run.error && String(run.error)};
}

// The "frames" line of a film (hosts/common/film.h): {shown, counted, digest}.
export function readFilmFrames(path) {
  const [, shown, counted, digest] = /^frames (\d+) (\d+) (\S+)$/m.exec(readFileSync(path, 'latin1'));
  return {shown: Number(shown), counted: Number(counted), digest};
}

// The script language's commands the page's test plays (the key names it uses).
export function parseScript(text) {
  const commands = [];
  for (const line of text.split('\n')) {
    const words = line.replace(/#.*/, '').trim().split(/\s+/).filter(Boolean);
    if (words.length) commands.push(words);
  }
  return commands;
}
