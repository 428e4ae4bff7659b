#!/usr/bin/env node
// Start-up and memory figures of the real program under Xvfb: time from
// process start to the panel page's first paint, and the proportional set
// size (PSS) of the program and its WebKit processes with the three windows
// up. Usage: node tools/bench-start.mjs [runs]
import fs from 'node:fs';
import { descendants, processName, startApp, startDisplay, waitFor, waitForPage } from '../tests/e2e/harness.mjs';

const runs = Number(process.argv[2] ?? 5);

/** PSS and the private part of it (kB); the private part does not move with other programs sharing the libraries. */
function memoryKb(pid) {
  try {
    const text = fs.readFileSync(`/proc/${pid}/smaps_rollup`, 'utf8');
    const field = (name) => Number(new RegExp(`^${name}:\\s+(\\d+) kB`, 'm').exec(text)?.[1] ?? 0);
    return { pss: field('Pss'), own: field('Private_Clean') + field('Private_Dirty') };
  } catch {
    return { pss: 0, own: 0 };
  }
}

const display = await startDisplay();
const firstPaint = [];
const memory = [];
for (let i = 0; i < runs; i++) {
  const started = Date.now();
  const app = await startApp({ display });
  try {
    for (const label of ['manager', 'panel', 'pet']) await waitForPage(app.door, label);
    const paint = await waitFor(
      () =>
        app.door.eval(
          'panel',
          `const p = performance.getEntriesByType('paint').find((e) => e.name === 'first-contentful-paint' || e.name === 'first-paint');
           return p ? performance.timeOrigin + p.startTime : null;`,
        ),
      { what: 'first paint' },
    );
    firstPaint.push(paint - started);
    await new Promise((r) => setTimeout(r, 1500)); // let the pages settle
    const pids = descendants(app.proc.pid);
    const parts = pids.map((pid) => [processName(pid), memoryKb(pid)]).filter(([, kb]) => kb.pss > 0);
    memory.push(parts);
  } finally {
    await app.stop();
  }
}
await display.stop();

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
console.log(`runs: ${runs}`);
console.log(`first paint of the panel after process start (ms): ${firstPaint.map((x) => x.toFixed(0)).join(', ')}; median ${median(firstPaint).toFixed(0)}`);
for (const [key, what] of [
  ['pss', 'PSS'],
  ['own', 'private memory'],
]) {
  const totals = memory.map((parts) => parts.reduce((sum, [, kb]) => sum + kb[key], 0) / 1024);
  console.log(`${what} of all program processes (MB): ${totals.map((x) => x.toFixed(1)).join(', ')}; median ${median(totals).toFixed(1)}`);
}
console.log(
  'last run by process, PSS / private (MB):',
  memory
    .at(-1)
    .map(([name, kb]) => `${name} ${(kb.pss / 1024).toFixed(1)} / ${(kb.own / 1024).toFixed(1)}`)
    .join(', '),
);
