// What a relay out of step can put in front of the real program, each next
// to an ordinary message (a letters' sync with one held letter):
//   - a letters' sync whose `reads` lists 380,000 ids (3.7 MB) beside the held letter;
//   - a state whose one chat message cites 380,000 ids (3.7 MB);
//   - a state whose shared pet has a `care` map of 380,000 keys (3.8 MB);
//   - a flood of 100,000 gestures, then a hug.
// Each is otherwise a valid message of its kind. After it, one small message
// a second for the window: a state, or for the two states the ordinary sync,
// which leaves their room as it is. While those come: the test door's round
// trip (its median), the CPU of each process and the most memory the web
// process holds (resident and private dirty). Then a hug: the time from the
// relay's send until the pet's theatre plays it, and until the program's
// "received" acknowledgement of it reaches the relay (after the flood, of the
// hug sent right behind it, also counted from when the page holds it: the page's
// own handling of the flood aside). The pages, the relay and the benchmark share the clock.
import fs from 'node:fs';
import { descendants, processRole, waitFor } from '../../tests/e2e/harness.mjs';
import { withPeak } from './long-lists.mjs';
import { benchAction, benchState, relayToRender } from './relay-state.mjs';

const HUGE = 380_000;
const FLOOD = 100_000;
// The flood's gestures stay live this long after it is sent: longer than the
// page takes to handle it, so each one is held and acknowledged when it comes,
// and short enough that the pet is done playing them soon after.
const FLOOD_LIVE_MS = 60_000;
const WINDOW_S = 10;
const SMALL_EVERY_MS = 1000;
const ROUND_TRIP_EVERY_MS = 100;
const WAIT_MS = 180_000;

const ORDINARY = 'normal sync';
const ABSOLUTE = { door: 'goal < 50', shown: 'goal < 1000' };
const TWICE = Object.fromEntries(['door', 'cpu', 'memory', 'shown', 'received'].map((metric) => [metric, `goal ≤ 2× ${ORDINARY}`]));
const thousands = (n) => n.toLocaleString('en');

/** The sync: `letter` held, with its id among `count` ids of letters long gone. */
export function hugeReads(letter, count = HUGE) {
  const reads = Array.from({ length: count }, (_, i) => `r${i}`);
  reads.push(letter.id);
  return { type: 'letters.sync', actions: [letter], reads, replied: [] };
}

/** A paired state whose one chat message cites `count` ids. */
export function hugeCitations(self, count = HUGE) {
  const state = benchState(self, 1);
  state.room.chat[0].citations = Array.from({ length: count }, (_, i) => `r${i}`);
  return state;
}

/** A paired state whose shared pet has been cared for under `count` keys (short ones: the message stays under 4 MiB). */
export function hugeCare(self, count = HUGE) {
  const state = benchState(self, 1);
  const care = {};
  for (let i = 0; i < count; i++) care[i.toString(36)] = [];
  const day = new Date().toISOString().slice(0, 10);
  state.room.pet = { kind: 'cat', name: '团子', decoration: 'none', experience: 0, accepted: true, creator: self, care, day };
  return state;
}

/**
 * When the program's acknowledgements reach the relay: hand `trace` to the
 * test relay, then ask `next(id, phase)` before the action is sent.
 */
export function relayArrivals() {
  const waiting = new Map();
  return {
    trace(event, _user, message) {
      if (event !== 'in' || message?.op !== 'action.ack') return;
      const key = `${message.id} ${message.phase}`;
      waiting.get(key)?.(performance.now());
      waiting.delete(key);
    },
    /** Resolves with the `performance.now()` at which it arrives, or undefined once the wait is over. */
    next(id, phase) {
      const key = `${id} ${phase}`;
      return new Promise((resolve) => {
        const timer = setTimeout(() => {
          waiting.delete(key);
          resolve(undefined);
        }, WAIT_MS);
        waiting.set(key, (at) => {
          clearTimeout(timer);
          resolve(at);
        });
      });
    },
  };
}

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

/** What `promise` resolves with, or undefined once `ms` have passed. */
const within = (promise, ms) => Promise.race([promise, sleep(ms).then(() => undefined)]);

/**
 * Waits as `waitFor` does, but for at most `ms` even while a check hangs (a
 * page too busy to answer); resolves with the value, or undefined.
 */
const waitUpTo = (check, what, ms = WAIT_MS) =>
  within(
    waitFor(check, { what, timeout: ms, interval: 20 }).catch(() => undefined),
    ms,
  );

/**
 * Door round trips, one every 100 ms for `seconds`; resolves with their times
 * in ms. One still unanswered when the window ends counts for as long as it waited.
 */
async function roundTrips(door, seconds) {
  const times = [];
  const end = performance.now() + seconds * 1000;
  while (performance.now() < end) {
    const sent = performance.now();
    const answered = await within(door.eval('panel', 'return 1').then(() => true), end - sent);
    times.push(performance.now() - sent);
    if (!answered) break;
    await sleep(ROUND_TRIP_EVERY_MS);
  }
  return times;
}

/** Resident and private dirty memory (its swapped part included) of the program's web processes, in MB. */
function webMemory(mainPid) {
  const mb = { resident: 0, dirty: 0 };
  for (const pid of descendants(mainPid)) {
    if (processRole(pid, mainPid) !== 'web') continue;
    let rollup = '';
    try {
      rollup = fs.readFileSync(`/proc/${pid}/smaps_rollup`, 'utf8');
    } catch {
      continue;
    }
    const field = (name) => Number(new RegExp(`^${name}:\\s+(\\d+) kB`, 'm').exec(rollup)?.[1] ?? 0) / 1024;
    mb.resident += field('Rss');
    mb.dirty += field('Private_Dirty') + field('Swap');
  }
  return mb;
}

/**
 * Sends a hug; resolves with the ms until the pet's theatre plays it and
 * until its "received" reaches the relay, each undefined when it took longer than the wait.
 */
async function hugTimes(app, relay, user, arrivals) {
  await waitUpTo(() => app.door.eval('pet', `return !document.querySelector('.pet-theatre.theatre-hug')`), 'the last hug over');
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
  const hug = benchAction('hug');
  const received = arrivals.next(hug.id, 'received');
  const sentAt = performance.now();
  const sent = Date.now();
  relay.push(user, { type: 'action.received', action: hug });
  const at = await waitUpTo(() => app.door.eval('pet', 'return window.__hugAt'), 'the hug on the pet');
  const arrived = await received;
  return { shown: at && at - sent, received: arrived && arrived - sentAt };
}

const holds = (app, id) =>
  app.door.eval('panel', `return (await window.__LUMOTH_INTERNALS__.invoke("get_snapshot", {}))?.actions?.some((a) => a.id === ${JSON.stringify(id)}) ?? false`);

/**
 * The flood, then a hug; resolves once the page holds the hug (it has handled
 * the flood), with the hug's acknowledgements still to come.
 */
async function flood({ app, relay, user, arrivals, figure }) {
  const expires = Date.now() + FLOOD_LIVE_MS;
  // Gestures without a staged performance: the pet only changes its pose for each.
  for (let i = 0; i < FLOOD; i++) relay.push(user, { type: 'action.received', action: benchAction('water', { expires }) });
  const hug = benchAction('hug');
  const received = arrivals.next(hug.id, 'received');
  const shown = arrivals.next(hug.id, 'shown');
  const sent = performance.now();
  relay.push(user, { type: 'action.received', action: hug });
  const handled = await waitUpTo(() => holds(app, hug.id), 'the flood handled');
  const heldAt = performance.now();
  figure('handled', 'handled by the page', handled && heldAt - sent, 'ms');
  return {
    received: received.then((at) => at && at - sent),
    // From when the benchmark saw the page hold the hug: 0 when it came before that.
    afterHeld: received.then((at) => at && handled && Math.max(0, at - heldAt)),
    // The pet plays the hug once the flood's gestures are over; the next hug waits for it.
    before: () => shown,
  };
}

/** The huge message, then the panel still; the window begins after the wait even if it never is. */
const arrive = (message) => ({ app, relay, user, letter }) =>
  within(relayToRender(app, relay, user, message(user, letter), { changes: false, timeout: WAIT_MS }).catch(() => undefined), WAIT_MS);

const ordinarySync = (_user, letter) => ({ type: 'letters.sync', actions: [letter], reads: [letter.id], replied: [] });

const CASES = [
  { name: ORDINARY, arrive: arrive(ordinarySync), tick: 'state', goals: ABSOLUTE },
  { name: `sync of ${thousands(HUGE)} read ids`, arrive: arrive((_user, letter) => hugeReads(letter)), tick: 'state', goals: ABSOLUTE },
  { name: `chat message citing ${thousands(HUGE)} ids`, arrive: arrive((user) => hugeCitations(user)), tick: 'sync', goals: TWICE },
  { name: `pet care of ${thousands(HUGE)} keys`, arrive: arrive((user) => hugeCare(user)), tick: 'sync', goals: TWICE },
  { name: `flood of ${thousands(FLOOD)} gestures`, arrive: flood, tick: 'state', goals: TWICE },
];

/** One case in a program of its own, paired with one held letter. */
async function runCase(kase, { program, user }, relay, record, cpu, arrivals) {
  const { app, pid } = program;
  const figure = (metric, label, value, unit) => {
    const note = kase.goals[metric];
    const name = `reads: ${label}, ${kase.name}${note ? ` (${note})` : ''}`;
    // Longer than the benchmark waits: the figure is the wait, a lower bound.
    if (value === undefined) console.error(`${name}: not within ${WAIT_MS / 1000} s`);
    record(name, value ?? WAIT_MS, unit);
  };
  const state = benchState(user, 1);
  const letter = benchAction('note', { text: '晚上一起散步吧' });
  await relayToRender(app, relay, user, state, { changes: false });
  await relayToRender(app, relay, user, ordinarySync(user, letter), { changes: false });
  const ticks = { state, sync: ordinarySync(user, letter) };
  const { result, peak } = await withPeak(
    () => webMemory(pid),
    async () => {
      const arrived = await kase.arrive({ app, relay, user, letter, arrivals, figure });
      const ticker = setInterval(() => relay.push(user, ticks[kase.tick]), SMALL_EVERY_MS);
      try {
        const [times, used] = await Promise.all([roundTrips(app.door, WINDOW_S), cpu(pid, WINDOW_S)]);
        return { arrived, times, used };
      } finally {
        clearInterval(ticker);
      }
    },
  );
  figure('door', 'door round trip median', median(result.times), 'ms');
  for (const role of ['main', 'web']) figure('cpu', `cpu ${role}`, result.used.byRole[role] ?? 0, '%');
  figure('memory', 'web memory at most, resident', peak.resident, 'MB');
  figure('memory', 'web memory at most, private dirty', peak.dirty, 'MB');
  const arrived = result.arrived ?? {};
  await arrived.before?.();
  const hug = await hugTimes(app, relay, user, arrivals);
  figure('shown', 'hug shown on the pet', hug.shown, 'ms');
  figure('received', 'hug "received" at the relay', arrived.received ? await arrived.received : hug.received, 'ms');
  if (arrived.afterHeld) figure('received', 'hug "received" at the relay after the page held it', await arrived.afterHeld, 'ms');
}

/**
 * Each case in a program of its own, the ordinary one first, so that what one
 * leaves behind does not weigh on the next. `start()` resolves with a new
 * program on the relay ({ program, user }); `cpu(pid, seconds)` answers
 * { byRole } in percent of a core; `arrivals` is the relay's `relayArrivals()`.
 */
export async function hostileReadsRun(start, relay, record, cpu, arrivals) {
  for (const kase of CASES) {
    const started = await start();
    try {
      await runCase(kase, started, relay, record, cpu, arrivals);
    } finally {
      await started.program.app.stop();
    }
    console.error(`reads: ${kase.name} done`);
  }
}
