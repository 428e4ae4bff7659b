#!/usr/bin/env node
// Figures, not a test: how long the companion panel takes to render a snapshot with long
// lists, and the page's JavaScript heap afterwards, in Debian's Chromium through a stand-in
// window shell. Each size gets a fresh page; the time runs from handing over the snapshot
// until the frame after it is painted.
// Usage: [LUMOTH_BENCH_SIZES=10,1000,10000] node web/tests/long-lists-bench.mjs
import { openBrowserCheck, fakeShellScript } from './browser-check.mjs';

const sizes = (process.env.LUMOTH_BENCH_SIZES ?? '10,1000,10000').split(',').map(Number);
const { base, browser, finish } = await openBrowserCheck({ name: 'long-lists' });

const SERVER = 'https://relay.example';
const T0 = Date.UTC(2024, 2, 14, 1, 5);
const uid = (n) => `${String(n).padStart(8, '0')}-1111-4111-8111-111111111111`;
const room = (chat) => ({ self: 'me', mine: { chatAI: false, tasks: false }, peer: { chatAI: false, tasks: false }, aiReady: false, quota: { used: 0, limit: 20 }, busy: false, chat, memories: [], tasks: [] });
const empty = { server: SERVER, connected: true, dnd: false, receive: true, paired: { id: 'pair-1', peerId: 'peer-1' }, peerOnline: true, peerAvailable: true, actions: [], reads: [], replied: [], receipts: {}, receiptOrder: [], room: room([]) };

const lists = {
  letters: (n) => ({ ...empty, actions: Array.from({ length: n }, (_, i) => ({ id: uid(i), pairId: 'pair-1', kind: 'note', text: `第${i}封`.repeat(10), at: T0, expires: T0 + 86_400_000 })) }),
  chat: (n) => ({ ...empty, room: room(Array.from({ length: n }, (_, i) => ({ id: uid(i), sender: i % 2 ? 'me' : 'peer-1', text: `第${i}条消息`.repeat(10), at: T0, citations: [] }))) }),
  days: (n) => ({ ...empty, days: Array.from({ length: n }, (_, i) => ({ id: uid(i), title: `日子${i}`, date: '2030-01-01', kind: 'anniversary', annual: true, remind: 3, accepted: true, creator: 'me' })) }),
};

async function measure(kind, n) {
  const context = await browser.newContext({ viewport: { width: 760, height: 1000 } });
  const page = await context.newPage();
  await page.addInitScript(fakeShellScript, { nativeInfo: { hidden: false, interactive: false, opacity: 1, profile: 'default', server: SERVER }, snapshot: empty });
  await page.goto(base, { waitUntil: 'load' });
  await page.waitForSelector('#room');
  if (kind === 'days') await page.getByRole('button', { name: '我们' }).click();
  const cdp = await context.newCDPSession(page);
  const snapshot = lists[kind](n);
  const ms = await page.evaluate(async (s) => {
    const t0 = performance.now();
    window.__emit('snapshot', s);
    await new Promise((r) => requestAnimationFrame(() => setTimeout(r, 0)));
    return performance.now() - t0;
  }, snapshot);
  await cdp.send('HeapProfiler.collectGarbage');
  const { usedSize } = await cdp.send('Runtime.getHeapUsage');
  const rows = await page.locator('#inbox article.letter, .room-chat article.room-message, #days .day-list > li').count();
  await context.close();
  return { ms, heapMb: usedSize / 1024 / 1024, rows };
}

console.log('list     items   render ms   rows   JS heap MB');
for (const kind of Object.keys(lists)) {
  for (const n of sizes) {
    const { ms, heapMb, rows } = await measure(kind, n);
    console.log(`${kind.padEnd(8)} ${String(n).padStart(6)} ${ms.toFixed(1).padStart(11)} ${String(rows).padStart(6)} ${heapMb.toFixed(1).padStart(12)}`);
  }
}
await finish();
