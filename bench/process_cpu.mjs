// What a process costs: the CPU time of a process and everything it started, read from /proc.
import {readdirSync, readFileSync} from 'node:fs';

const ticksPerSecond = 100;  // USER_HZ on Linux

// User plus system time of a process and all its descendants, in seconds.
export function treeCpuSeconds(root) {
  const parents = new Map(), times = new Map();
  for (const name of readdirSync('/proc')) {
    if (!/^\d+$/.test(name)) continue;
    try {
      const text = readFileSync(`/proc/${name}/stat`, 'latin1');
      const fields = text.slice(text.lastIndexOf(')') + 2).split(' ');
      parents.set(Number(name), Number(fields[1]));
      times.set(Number(name), (Number(fields[11]) + Number(fields[12])) / ticksPerSecond);
    } catch { /* the process has ended */ }
  }
  let total = 0;
  for (const [pid, time] of times) {
    for (let at = pid; at; at = parents.get(at)) if (at === root) { total += time; break; }
  }
  return total;
}
