#!/usr/bin/env node
// Where the start time goes: for each page, when its navigation began, when its
// document arrived and its scripts had run (the load event), any performance
// marks it set and its first paint, in ms after the program was spawned, and
// when the pet's window was mapped; medians over the runs. Reads WebKit's own
// timing through the test build's door. (The page scheme's requests leave no
// resource timing entries.)
//
//   node tools/bench/start-timeline.mjs [runs]
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { startApp, startDisplay, waitFor, waitForPage, xWindows } from '../../tests/e2e/harness.mjs';

const runs = Number(process.argv[2] ?? 5);

const TIMELINE = `const nav = performance.getEntriesByType('navigation')[0];
  const at = (t) => (t ? performance.timeOrigin + t : null);
  const rows = { navigation: performance.timeOrigin };
  if (nav) {
    rows.response = at(nav.responseEnd);
    rows.interactive = at(nav.domInteractive);
    rows.loaded = at(nav.loadEventEnd);
  }
  for (const m of performance.getEntriesByType('mark')) rows['mark ' + m.name] = at(m.startTime);
  const paint = performance.getEntriesByType('paint')[0];
  rows.paint = paint ? at(paint.startTime) : null;
  return rows;`;

function homeWithSettings() {
  const home = fs.mkdtempSync(path.join(os.tmpdir(), 'lumoth-timeline-'));
  const folder = path.join(home, 'config', 'app.lumoth.desktop', 'default');
  fs.mkdirSync(folder, { recursive: true });
  fs.writeFileSync(
    path.join(folder, 'settings.json'),
    JSON.stringify({ server: 'http://127.0.0.1:9', hidden: false, opacity: 1, interactive: true }),
  );
  return home;
}

const rows = new Map(); // "label name" -> [ms]
const add = (key, value) => {
  if (!rows.has(key)) rows.set(key, []);
  rows.get(key).push(value);
};
const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  return s[Math.floor((s.length - 1) / 2)];
};

const display = await startDisplay();
try {
  for (let n = 0; n < runs; n++) {
    const started = Date.now();
    const app = await startApp({ display, home: homeWithSettings(), env: { WEBKIT_DISABLE_COMPOSITING_MODE: undefined } });
    try {
      let petMapped = null;
      const watch = (async () => {
        await waitFor(
          async () => {
            const shown = (await xWindows(display)).some((w) => w.title === '桌宠' && w.state === 'IsViewable');
            if (shown) petMapped = Date.now();
            return shown;
          },
          { what: 'pet mapped', interval: 5, timeout: 20000 },
        );
      })();
      for (const label of ['panel', 'manager', 'pet']) await waitForPage(app.door, label);
      await watch;
      await waitFor(async () => (await app.door.eval('pet', TIMELINE)).paint, { what: 'pet paint' });
      for (const label of ['panel', 'manager', 'pet']) {
        const timeline = await app.door.eval(label, TIMELINE);
        for (const [name, at] of Object.entries(timeline)) if (at) add(`${label.padEnd(8)} ${name}`, at - started);
      }
      add('pet      window mapped (polled)', petMapped - started);
    } finally {
      await app.stop();
    }
  }
} finally {
  await display.stop();
}
const sorted = [...rows].sort((a, b) => median(a[1]) - median(b[1]));
for (const [key, values] of sorted) {
  console.log(`${key.padEnd(48)} ${String(Math.round(median(values))).padStart(6)} ms  (${Math.round(Math.min(...values))}–${Math.round(Math.max(...values))})`);
}
