#!/usr/bin/env node
// Memory of the real program under a relay flood: the test relay pushes
// small server messages as fast as a target rate allows, but only while its
// socket takes them (as TCP would make a real relay wait), and the figures
// are the PSS of the program and its WebKit processes, before, at most
// during and after the flood, plus how many messages the relay got out and
// how many the page handled.
//   node tools/bench-flood.mjs [messages per second] [seconds]
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { descendants, processName, pssKb, startApp, startDisplay, waitFor, waitForPage } from '../tests/e2e/harness.mjs';
import { startTestRelay } from './test-relay.mjs';

const rate = Number(process.argv[2] ?? 3000);
const seconds = Number(process.argv[3] ?? 30);
const HELD_BACK_BYTES = 1024 * 1024; // what the relay's socket may hold before it waits

const relay = await startTestRelay({ port: 0 });
const display = await startDisplay();
const home = fs.mkdtempSync(path.join(os.tmpdir(), 'lumoth-flood-'));
const folder = path.join(home, 'config', 'app.lumoth.desktop', 'default');
fs.mkdirSync(folder, { recursive: true });
fs.writeFileSync(path.join(folder, 'settings.json'), JSON.stringify({ server: relay.url, hidden: false }));
const app = await startApp({ display, home });

const parts = () => descendants(app.proc.pid).map((pid) => [processName(pid), pssKb(pid) / 1024]);
const memory = () => parts().reduce((sum, [, mb]) => sum + mb, 0);
const handled = () =>
  app.door.eval('manager', 'return window.__floodSeen ?? 0').catch(() => -1);

try {
  await waitForPage(app.door, 'panel');
  await waitForPage(app.door, 'manager');
  const user = await waitFor(() => relay.users.find((u) => u.socket), { what: 'the program on the relay' });
  await waitFor(async () => (await app.door.eval('panel', 'return (await window.__LUMOTH_INTERNALS__.invoke("get_snapshot", {}))?.connected')) === true, { what: 'connected' });
  // Count what reaches the manager page, beside its own listener.
  await app.door.eval(
    'manager',
    'window.__floodSeen = 0; window.__LUMOTH_INTERNALS__.listen("wire", (m) => { if (m && m.type === "bench.flood") window.__floodSeen++; }); return true;',
  );
  await new Promise((r) => setTimeout(r, 2000));
  const before = memory();
  let peak = before;
  let sent = 0;
  let waited = 0;
  const started = Date.now();
  const sampler = setInterval(() => {
    peak = Math.max(peak, memory());
  }, 500);
  while (Date.now() - started < seconds * 1000) {
    const due = Math.floor(((Date.now() - started) / 1000) * rate);
    while (sent < due) {
      if (user.socket.bufferedAmount > HELD_BACK_BYTES) {
        waited++;
        break;
      }
      user.socket.send(JSON.stringify({ type: 'bench.flood', n: sent, pad: 'x'.repeat(100) }));
      sent++;
    }
    await new Promise((r) => setTimeout(r, 5));
  }
  const floodEnd = Date.now();
  const seenAtEnd = await handled();
  await waitFor(async () => (await handled()) >= sent, { what: 'the page to catch up', timeout: 600_000, interval: 500 });
  const caughtUp = (Date.now() - floodEnd) / 1000;
  clearInterval(sampler);
  const after = memory();
  console.log(`flood: ${rate} messages/s asked for ${seconds} s; the relay got out ${sent} (${(sent / seconds).toFixed(0)}/s), waited for its socket ${waited} times`);
  console.log(`page handled ${seenAtEnd} by the end of the flood, all ${sent} ${caughtUp.toFixed(1)} s later`);
  console.log(`PSS of all program processes (MB): before ${before.toFixed(1)}, at most ${peak.toFixed(1)} (+${(peak - before).toFixed(1)}), after ${after.toFixed(1)}`);
  console.log('after, by process (MB):', parts().filter(([, mb]) => mb > 0).map(([name, mb]) => `${name} ${mb.toFixed(1)}`).join(', '));
} finally {
  await app.stop();
  await display.stop();
  await relay.close();
}
