// A relay that lists every letter ever read, in the real program: one letters'
// sync whose `reads` holds 380,000 ids (3.7 MB) beside one held letter, then
// one small message a second. While those come: the test door's round trip
// (its median), the CPU of each process, and the time from the relay's send
// of a hug until the pet's theatre plays it. The pages and the benchmark
// share the clock.
import { waitFor } from '../../tests/e2e/harness.mjs';
import { benchAction, benchState, relayToRender } from './relay-state.mjs';

const READ_IDS = 380_000;
const WINDOW_S = 10;
const SMALL_EVERY_MS = 1000;
const ROUND_TRIP_EVERY_MS = 100;

/** The sync: `letter` held, with its id among `count` ids of letters long gone. */
export function hugeReads(letter, count = READ_IDS) {
  const reads = Array.from({ length: count }, (_, i) => `r${i}`);
  reads.push(letter.id);
  return { type: 'letters.sync', actions: [letter], reads, replied: [] };
}

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

/** Door round trips, one every 100 ms for `seconds`; resolves with their times in ms. */
async function roundTrips(door, seconds) {
  const times = [];
  const end = Date.now() + seconds * 1000;
  while (Date.now() < end) {
    const sent = performance.now();
    await door.eval('panel', 'return 1');
    times.push(performance.now() - sent);
    await sleep(ROUND_TRIP_EVERY_MS);
  }
  return times;
}

/** Resolves with the ms from the relay's send of a hug until the pet's theatre plays it. */
async function hugLatency(app, relay, user) {
  await waitFor(() => app.door.eval('pet', `return !document.querySelector('.pet-theatre.theatre-hug')`), { what: 'the last hug over', timeout: 30_000 });
  await app.door.eval(
    'pet',
    `window.__hugAt = 0;
     window.__hugObserver?.disconnect();
     window.__hugObserver = new MutationObserver(() => {
       if (!window.__hugAt && document.querySelector('.pet-theatre.theatre-hug')) window.__hugAt = performance.timeOrigin + performance.now();
     });
     window.__hugObserver.observe(document.body, { subtree: true, childList: true, attributes: true });
     return true;`,
  );
  const sent = Date.now();
  relay.push(user, { type: 'action.received', action: benchAction('hug') });
  const at = await waitFor(() => app.door.eval('pet', 'return window.__hugAt'), { what: 'the hug on the pet', timeout: 30_000, interval: 20 });
  return at - sent;
}

/**
 * One program, paired with one held letter: the figures with a normal sync,
 * then with the huge one. `cpu(pid, seconds)` answers { byRole } in percent of a core.
 */
export async function hostileReadsRun(program, relay, user, record, cpu) {
  const { app, pid } = program;
  const state = benchState(user, 1);
  await relayToRender(app, relay, user, state, { changes: false });
  const letter = benchAction('note', { text: '晚上一起散步吧' });
  for (const [name, sync] of [
    ['normal sync', { type: 'letters.sync', actions: [letter], reads: [letter.id], replied: [] }],
    [`sync of ${READ_IDS.toLocaleString('en')} read ids`, hugeReads(letter)],
  ]) {
    await relayToRender(app, relay, user, sync, { changes: false, timeout: 120_000 });
    const ticker = setInterval(() => relay.push(user, state), SMALL_EVERY_MS);
    try {
      const [times, used] = await Promise.all([roundTrips(app.door, WINDOW_S), cpu(pid, WINDOW_S)]);
      record(`reads: ${name}, door round trip median (goal < 50)`, median(times), 'ms');
      for (const role of ['main', 'web']) record(`reads: ${name}, cpu ${role}`, used.byRole[role] ?? 0, '%');
      record(`reads: ${name}, hug shown on the pet (goal < 1000)`, await hugLatency(app, relay, user), 'ms');
    } finally {
      clearInterval(ticker);
    }
  }
}
