#!/usr/bin/env node
// Memory of the real program under a relay flood: the test relay pushes
// small server messages as fast as a target rate allows, but only while its
// socket takes them (as TCP would make a real relay wait), and the figures
// are the PSS and the anonymous memory of the program and its WebKit
// processes, before, at most during and after the flood, plus how many
// messages the relay got out and how many the page handled.
//   node tools/bench-flood.mjs [messages per second] [seconds] [other|code|ack]
// "other" (the default) floods a message type the page does not know, which
// changes nothing; "code" floods pairing codes, each one a change that the
// pages must show, and checks that the last of them reaches the panel; "ack"
// floods acknowledgements of ids that were never sent, each a new receipt.
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { anonymousKb, descendants, processName, pssKb, startApp, startDisplay, waitFor, waitForPage } from '../tests/e2e/harness.mjs';
import { startTestRelay } from './test-relay.mjs';

const rate = Number(process.argv[2] ?? 3000);
const seconds = Number(process.argv[3] ?? 30);
const kind = process.argv[4] ?? 'other';
const floodTypes = { other: 'bench.flood', code: 'pair.code', ack: 'action.ack' };
if (!(kind in floodTypes)) throw new Error(`unknown kind ${kind}: ${Object.keys(floodTypes).join(', ')}`);
const floodType = floodTypes[kind];
// Eight digits, a new code for every message.
const pairingCode = (n) => String(10_000_000 + (n % 90_000_000));
const message = (n) => {
  if (kind === 'code') return { type: 'pair.code', code: pairingCode(n), expires: Date.now() + 600_000 };
  if (kind === 'ack') return { type: 'action.ack', id: `${String(n).padStart(8, '0')}-0000-4000-8000-000000000000`, phase: 'received' };
  return { type: 'bench.flood', n, pad: 'x'.repeat(100) };
};
const HELD_BACK_BYTES = 1024 * 1024; // what the relay's socket may hold before it waits

const relay = await startTestRelay({ port: 0 });
const display = await startDisplay();
const home = fs.mkdtempSync(path.join(os.tmpdir(), 'lumoth-flood-'));
const folder = path.join(home, 'config', 'app.lumoth.desktop', 'default');
fs.mkdirSync(folder, { recursive: true });
fs.writeFileSync(path.join(folder, 'settings.json'), JSON.stringify({ server: relay.url, hidden: false }));
const app = await startApp({ display, home });

/** [PSS, anonymous] in MB by process name; "all" is their sum. */
const parts = () => {
  const byName = new Map([['all', [0, 0]]]);
  for (const pid of descendants(app.proc.pid)) {
    const mb = [pssKb(pid) / 1024, anonymousKb(pid) / 1024];
    if (mb[0] === 0) continue;
    for (const name of [processName(pid), 'all']) {
      const sum = byName.get(name) ?? [0, 0];
      byName.set(name, [sum[0] + mb[0], sum[1] + mb[1]]);
    }
  }
  return byName;
};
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
    `window.__floodSeen = 0; window.__LUMOTH_INTERNALS__.listen("wire", (m) => { if (m && m.type === ${JSON.stringify(floodType)}) window.__floodSeen++; }); return true;`,
  );
  await new Promise((r) => setTimeout(r, 2000));
  const before = parts();
  const peak = new Map(before);
  let sent = 0;
  let waited = 0;
  const started = Date.now();
  const sampler = setInterval(() => {
    for (const [name, mb] of parts()) {
      const most = peak.get(name) ?? [0, 0];
      peak.set(name, [Math.max(most[0], mb[0]), Math.max(most[1], mb[1])]);
    }
  }, 500);
  while (Date.now() - started < seconds * 1000) {
    const due = Math.floor(((Date.now() - started) / 1000) * rate);
    while (sent < due) {
      if (user.socket.bufferedAmount > HELD_BACK_BYTES) {
        waited++;
        break;
      }
      user.socket.send(JSON.stringify(message(sent)));
      sent++;
    }
    await new Promise((r) => setTimeout(r, 5));
  }
  const floodEnd = Date.now();
  const seenAtEnd = await handled();
  await waitFor(async () => (await handled()) >= sent, { what: 'the page to catch up', timeout: 600_000, interval: 500 });
  const caughtUp = (Date.now() - floodEnd) / 1000;
  clearInterval(sampler);
  const after = parts();
  console.log(`flood of ${kind}: ${rate} messages/s asked for ${seconds} s; the relay got out ${sent} (${(sent / seconds).toFixed(0)}/s), waited for its socket ${waited} times`);
  console.log(`page handled ${seenAtEnd} by the end of the flood, all ${sent} ${caughtUp.toFixed(1)} s later; lost ${sent - (await handled())}`);
  if (kind === 'code') {
    // The last change must reach the native side's snapshot and the panel's view.
    const last = pairingCode(sent - 1);
    const shown = await waitFor(
      async () => (await app.door.eval('panel', `return document.body.innerText.replace(/\\s/g, '').includes(${JSON.stringify(last)})`)) === true,
      { what: `the panel to show the last code ${last}`, timeout: 10_000 },
    ).then(() => true, () => false);
    const stored = await app.door.eval('panel', 'return (await window.__LUMOTH_INTERNALS__.invoke("get_snapshot", {}))?.code');
    console.log(`last code ${last}: in the published snapshot ${stored === last ? 'yes' : `no (${stored})`}, shown in the panel ${shown ? 'yes' : 'no'}`);
  }
  if (kind === 'ack') {
    const receipts = await app.door.eval('panel', 'return Object.keys((await window.__LUMOTH_INTERNALS__.invoke("get_snapshot", {}))?.receipts ?? {}).length');
    console.log(`receipts in the published snapshot: ${receipts}`);
  }
  const figure = (mb) => mb.toFixed(1).padStart(7);
  console.log('memory of the program and its WebKit processes (MB): before / at most (growth) / after');
  for (const [i, measure] of ['PSS', 'anonymous'].entries()) {
    for (const [name, mb] of before) {
      const most = peak.get(name)?.[i] ?? mb[i];
      const last = after.get(name)?.[i] ?? 0;
      console.log(`  ${measure.padEnd(9)} ${name.padEnd(16)} ${figure(mb[i])} ${figure(most)} (+${(most - mb[i]).toFixed(1)}) ${figure(last)}`);
    }
  }
} finally {
  await app.stop();
  await display.stop();
  await relay.close();
}
