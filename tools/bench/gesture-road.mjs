#!/usr/bin/env node
// One gesture's road, timed: a real click on copy A's care button (xdotool on
// A's X display) until copy B's pet page holds the gesture's first theatre
// frame. Two copies of the test build and the test relay, all on loopback.
//
//   node tools/bench/gesture-road.mjs [count]      (default 30 gestures)
//
// Every stamp is wall-clock milliseconds of this one machine: the pages'
// performance.timeOrigin + performance.now(), the relay's and this script's
// the same in Node. The pages are watched from outside through the test door:
// a click listener on A's panel, the bridge's message channel wrapped in A's
// and B's pages (what each page hands the native side, and when), listeners
// next to the pages' own (what the native side delivers), and a mutation
// observer on B's pet (when the theatre takes the gesture). Nothing of the
// program itself is changed for the measurement.
import { performance } from 'node:perf_hooks';
import { clickAt, waitFor, windowGeometry } from '../../tests/e2e/harness.mjs';
import { startPair } from '../../tests/e2e/pair.mjs';

const count = Number(process.argv[2] ?? 30);
if (!Number.isInteger(count) || count < 1) {
  console.error('usage: node tools/bench/gesture-road.mjs [count]');
  process.exit(2);
}
const KIND = 'hug';
const GOAL = { median: 100, p95: 200 };
const wall = () => performance.timeOrigin + performance.now();

// Installed in a page once: `__road` collects stamps; the wrapped channel notes what the page
// posts (each message's command and, for relay operations, its op and action id).
const PROBE = `
if (!window.__road) {
  const now = () => performance.timeOrigin + performance.now();
  const road = (window.__road = { now, posts: [], events: [], marks: [] });
  const channel = window.webkit.messageHandlers.lumoth;
  const post = channel.postMessage;
  const idOf = (v) => v?.id ?? v?.action?.id ?? v?.command?.id ?? v?.message?.id;
  channel.postMessage = function (posted) {
    const t = now();
    // The bridge posts each message as JSON text.
    const m = typeof posted === 'string' ? JSON.parse(posted) : posted;
    const a = m?.args ?? {};
    const op = a.command?.op ?? a.message?.op;
    if (m?.cmd === 'publish') road.posts.push({ t, cmd: 'publish', ids: (a.snapshot?.actions ?? []).map((x) => x.id) });
    else road.posts.push({ t, cmd: m?.cmd, op, id: idOf(a.command ?? a.message) });
    if (road.posts.length > 400) road.posts.splice(0, 200);
    return post.call(this, posted);
  };
  for (const event of ['control', 'wire', 'snapshot']) {
    window.__LUMOTH_INTERNALS__.listen(event, (p) => {
      const t = now();
      if (event === 'snapshot') road.events.push({ t, event, ids: (p?.actions ?? []).map((x) => x.id) });
      else road.events.push({ t, event, type: p?.type ?? p?.op, id: idOf(p) });
      if (road.events.length > 400) road.events.splice(0, 200);
    });
  }
}
return typeof window.webkit.messageHandlers.lumoth.postMessage === 'function';
`;

// A's panel: the real click on a care button, as the page receives it.
const CLICK_PROBE = `
if (!window.__roadClicks) {
  window.__roadClicks = [];
  addEventListener('click', (e) => {
    const b = e.target.closest?.('.care-grid button[data-kind]');
    if (b) window.__roadClicks.push({ t: window.__road.now(), kind: b.dataset.kind });
  }, true);
}
return true;
`;

// B's pet: when the theatre first takes a pose other than idle, and the frame after.
const THEATRE_PROBE = `
if (!window.__roadTheatre) {
  const seen = (window.__roadTheatre = []);
  let last = null;
  const look = () => {
    const el = document.querySelector('.pet-theatre');
    const pose = el ? [...el.classList].find((c) => c.startsWith('theatre-'))?.slice(8) : null;
    if (pose === last) return;
    last = pose;
    const entry = { t: window.__road.now(), pose };
    seen.push(entry);
    requestAnimationFrame(() => (entry.frame = window.__road.now()));
  };
  new MutationObserver(look).observe(document.body, { subtree: true, childList: true, attributes: true, attributeFilter: ['class'] });
  look();
}
return true;
`;

const median = (xs) => quantile(xs, 0.5);
function quantile(xs, q) {
  const s = [...xs].sort((a, b) => a - b);
  const i = Math.min(s.length - 1, Math.max(0, Math.ceil(q * s.length) - 1));
  return s[i];
}
const ms = (x) => (x === undefined || Number.isNaN(x) ? '   n/a' : x.toFixed(1).padStart(6));

async function main() {
  const relayStamps = [];
  const trace = (event, user, message) => relayStamps.push({ t: wall(), event, user, type: message.type ?? message.op, id: message.id ?? message.action?.id });
  const pair = await startPair('gesture-road', { trace });
  const { a, b } = pair;
  try {
    // B must take gestures: receiving, no do-not-disturb, pet shown, not in a meeting or at rest.
    const sb = await b.snapshot();
    if (sb.dnd || !sb.receive || ['meeting', 'rest'].includes(sb.profile?.activity)) throw new Error('B does not take gestures');
    await waitFor(async () => (await b.app.door.windows()).find((w) => w.label === 'pet')?.visible, { what: "B's pet window" });
    for (const copy of [a, b]) for (const label of ['panel', 'manager', 'pet']) await copy.app.door.eval(label, PROBE);
    await a.app.door.eval('panel', CLICK_PROBE);
    await b.app.door.eval('pet', THEATRE_PROBE);

    const panelId = await a.windowId();
    const selector = `.care-grid button[data-kind="${KIND}"]`;
    /** Where A's care button is now, within A's panel window (the page fills the window's bottom part). */
    const buttonAt = async () => {
      const r = await waitFor(
        () =>
          a.page(`const el = document.querySelector(${JSON.stringify(selector)});
            if (!el || el.disabled) return null;
            const r = el.getBoundingClientRect();
            if (r.top < 0 || r.bottom > innerHeight) el.scrollIntoView({ block: 'center' });
            const s = el.getBoundingClientRect();
            return { x: s.x + s.width / 2, y: s.y + s.height / 2, inner: innerHeight };`),
        { what: "A's care button" },
      );
      const top = (await windowGeometry(a.display, panelId)).height - r.inner;
      return { x: r.x, y: top + r.y };
    };

    const rows = [];
    for (let n = 0; n < count; n++) {
      // The theatre must be idle, so the gesture starts at once instead of queueing.
      await waitFor(async () => (await b.app.door.eval('pet', 'return window.__roadTheatre.at(-1)?.pose')) === 'idle', {
        what: "B's theatre back to idle",
        timeout: 20000,
      });
      const clicksBefore = await a.app.door.eval('panel', 'return window.__roadClicks.length');
      const at = await buttonAt();
      const tInput = wall();
      await clickAt(a.display, panelId, at.x, at.y);
      const click = await waitFor(() => a.app.door.eval('panel', `return window.__roadClicks[${clicksBefore}] ?? null`), {
        what: `the click in A’s panel at ${at.x},${at.y}`,
      });
      const shown = await waitFor(
        () => b.app.door.eval('pet', `return window.__roadTheatre.find((e) => e.t > ${click.t} && e.pose === ${JSON.stringify(KIND)} && e.frame) ?? null`),
        { what: "B's theatre showing the gesture", timeout: 10000 },
      );
      rows.push(await stampsOf({ a, b, relayStamps, tInput, click, shown }));
      process.stderr.write(`gesture ${n + 1}/${count}: ${(shown.t - click.t).toFixed(1)} ms\n`);
    }
    report(rows);
  } finally {
    await pair.stop();
  }
}

/** Reads back one gesture's stamps from the pages and the relay. */
async function stampsOf({ a, b, relayStamps, tInput, click, shown }) {
  const read = (copy, label) => copy.app.door.eval(label, 'return { posts: window.__road.posts, events: window.__road.events }');
  const [aPanel, aManager, bManager, bPanel, bPet] = [
    await read(a, 'panel'),
    await read(a, 'manager'),
    await read(b, 'manager'),
    await read(b, 'panel'),
    await read(b, 'pet'),
  ];
  const sent = aPanel.posts.find((p) => p.t >= click.t && p.cmd === 'relay' && p.op === 'action.send');
  if (!sent) throw new Error('A’s panel sent no action');
  const id = sent.id;
  const first = (list, test) => list.find(test)?.t;
  const controlIn = first(aManager.events, (e) => e.event === 'control' && e.id === id);
  const socketOut = first(aManager.posts, (p) => p.cmd === 'socket_send' && p.op === 'action.send' && p.id === id);
  const relayIn = first(relayStamps, (r) => r.event === 'in' && r.type === 'action.send' && r.id === id);
  const relayOut = first(relayStamps, (r) => r.event === 'out' && r.type === 'action.received' && r.id === id);
  const wireIn = first(bManager.events, (e) => e.event === 'wire' && e.type === 'action.received' && e.id === id);
  const publish = first(bManager.posts, (p) => p.cmd === 'publish' && p.ids.includes(id));
  const snapshotIn = first(bPet.events, (e) => e.event === 'snapshot' && e.ids.includes(id));
  const panelSnapshotIn = first(bPanel.events, (e) => e.event === 'snapshot' && e.ids.includes(id));
  // A page's listener runs after the page's own handler has run its first synchronous part (which
  // already posts the next message): the native side handed the event over no later than both.
  const handed = (listener, post) => Math.min(listener ?? Infinity, post ?? Infinity);
  return {
    total: shown.t - click.t,
    painted: shown.frame - click.t,
    input: click.t - tInput,
    // The same snapshot reaches B's panel too; it is handed over first.
    panel: panelSnapshotIn - publish,
    hops: {
      'A page: click → relay command posted': sent.t - click.t,
      'A native → A manager page (control)': handed(controlIn, socketOut) - sent.t,
      'A manager page → socket_send posted': socketOut - handed(controlIn, socketOut),
      'A native → relay (socket write)': relayIn - socketOut,
      'relay: in → forwarded to B': relayOut - relayIn,
      'B native → B manager page (wire)': handed(wireIn, publish) - relayOut,
      'B manager page → publish posted': publish - handed(wireIn, publish),
      'B native → B pet page (snapshot)': snapshotIn - publish,
      'B pet page: snapshot → theatre in DOM': shown.t - snapshotIn,
    },
  };
}

function report(rows) {
  const totals = rows.map((r) => r.total);
  const med = median(totals);
  const p95 = quantile(totals, 0.95);
  console.log(`gesture road over ${rows.length} gestures (A's click → B's theatre in the DOM), ms`);
  console.log(`  median ${ms(med)}   (goal ≤ ${GOAL.median})  ${med <= GOAL.median ? 'ok' : 'MISSED'}`);
  console.log(`  p95    ${ms(p95)}   (goal ≤ ${GOAL.p95})  ${p95 <= GOAL.p95 ? 'ok' : 'MISSED'}`);
  console.log(`  min ${ms(Math.min(...totals))}   max ${ms(Math.max(...totals))}`);
  console.log(`  to the next frame after it: median ${ms(median(rows.map((r) => r.painted)))}`);
  console.log(`  before the road: xdotool start → A page click, median ${ms(median(rows.map((r) => r.input)))}`);
  console.log(`  beside the road: B publish → B panel page (snapshot), median ${ms(median(rows.map((r) => r.panel)))}`);
  console.log('per hop (median, p95, max):');
  const names = Object.keys(rows[0].hops);
  const medians = names.map((n) => median(rows.map((r) => r.hops[n])));
  const slowest = medians.indexOf(Math.max(...medians));
  names.forEach((name, i) => {
    const xs = rows.map((r) => r.hops[name]);
    console.log(`  ${name.padEnd(40)} ${ms(medians[i])} ${ms(quantile(xs, 0.95))} ${ms(Math.max(...xs))}${i === slowest ? '   ← slowest' : ''}`);
  });
}

await main();
