#!/usr/bin/env node
// The idle pet as the user sees it at chosen moments of its animations: the
// program runs as the bench runs it (test relay on loopback, panel closed),
// every animation of the pet page is held at each moment in turn and the pet's
// X window is captured. Two builds' folders compared picture by picture show
// whether a change left the idle motion's frames as they were.
//
//   node tools/pet-frames.mjs <folder> [ms,ms,...]
//
// Without moments: every 250 ms over one companion cycle (13 s) and the blink
// (2.9–3.3 s, every 20 ms). Prints one line per picture: moment, file, MD5.
import { execFile } from 'node:child_process';
import { createHash } from 'node:crypto';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { promisify } from 'node:util';
import { capture, root, startApp, startDisplay, waitFor, waitForPage, xWindows } from '../tests/e2e/harness.mjs';
import { startTestRelay } from './test-relay.mjs';

const run = promisify(execFile);
const [folder, list] = process.argv.slice(2);
if (!folder) throw new Error('usage: node tools/pet-frames.mjs <folder> [ms,ms,...]');
const blink = Array.from({ length: 21 }, (_, i) => 2900 + i * 20);
const moments = list
  ? list.split(',').map(Number)
  : [...new Set([...Array.from({ length: 52 }, (_, i) => i * 250), ...blink])].sort((a, b) => a - b);
fs.mkdirSync(folder, { recursive: true });

const display = await startDisplay();
const relay = await startTestRelay({ port: 0 });
const home = fs.mkdtempSync(path.join(os.tmpdir(), 'lumoth-frames-'));
const settings = path.join(home, 'config', 'app.lumoth.desktop', 'default');
fs.mkdirSync(settings, { recursive: true });
fs.writeFileSync(path.join(settings, 'settings.json'), JSON.stringify({ server: relay.url, hidden: false, opacity: 1, interactive: true }));
const app = await startApp({ display, home, env: { WEBKIT_DISABLE_COMPOSITING_MODE: undefined } });
try {
  for (const label of ['manager', 'panel', 'pet']) await waitForPage(app.door, label);
  await waitFor(() => relay.users.some((u) => u.socket), { what: 'connected to the test relay' });
  const panel = (await xWindows(display)).find((w) => w.title === 'Lumoth' && w.state === 'IsViewable');
  if (panel) await run('python3', [path.join(root, 'tools/x11_close.py'), display.name, panel.id]);
  const pet = await waitFor(async () => (await xWindows(display)).find((w) => w.title === '桌宠' && w.state === 'IsViewable'), {
    what: 'the pet window',
  });
  for (const ms of moments) {
    // Held animations are drawn again only at the next rendering update, hence the two frames' wait.
    await app.door.eval(
      'pet',
      `document.getAnimations().forEach((a) => { a.pause(); a.currentTime = ${ms}; });
       await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));`,
    );
    // The frame still travels to the program's window and the X server after the page has drawn it.
    await new Promise((r) => setTimeout(r, 300));
    const file = path.join(folder, `${String(ms).padStart(6, '0')}ms.png`);
    await capture(display, file, { id: pet.id });
    console.log(`${ms} ${file} ${createHash('md5').update(fs.readFileSync(file)).digest('hex')}`);
  }
} finally {
  await app.stop();
  await relay.close();
  await display.stop();
}
process.exit(0);
