// Long lists from the relay, in the real program: one letters' sync with
// thousands of letters, a room with 10,000 chat messages or a state with
// 10,000 shared days, more than the program keeps of each (it keeps the
// newest), as a relay out of step would send them. For each, the time from
// the relay's send until the panel has rendered it, how far the memory of
// all the program's processes rises while it is handled, and what stays once
// the relay has emptied the list again. Memory is the anonymous memory
// (heaps, script engine, images): unlike PSS it does not move when other
// programs that share the libraries start or end.
import { anonymousKb, descendants, processRole } from '../../tests/e2e/harness.mjs';
import { benchLetters, benchState, relayToRender } from './relay-state.mjs';

const SAMPLE_MS = 250;
const SETTLE_AFTER_MS = 10_000;

// 30,000 letters of one character each make a 3.9 MB message: what a relay
// can send within the program's 4 MiB limit for one message.
const LONG_LISTS = [
  { name: '5,000 letters', fill: () => benchLetters(5000, '好'), empty: () => benchLetters(0) },
  { name: '30,000 letters', fill: () => benchLetters(30000, '好'), empty: () => benchLetters(0) },
  { name: '10,000 chat messages', fill: (user) => benchState(user, 10000), empty: (user) => benchState(user, 1) },
  { name: '10,000 days', fill: (user) => benchState(user, 1, 10000), empty: (user) => benchState(user, 1) },
];

/** Anonymous memory in MB of each of the program's processes by role ("main", "web", ...), and of all. */
function anonymousMb(mainPid) {
  const mb = { all: 0 };
  for (const pid of descendants(mainPid)) {
    const kb = anonymousKb(pid);
    const role = processRole(pid, mainPid);
    mb[role] = (mb[role] ?? 0) + kb / 1024;
    mb.all += kb / 1024;
  }
  return mb;
}

const highest = (a, b) => Object.fromEntries([...new Set([...Object.keys(a), ...Object.keys(b)])].map((k) => [k, Math.max(a[k] ?? 0, b[k] ?? 0)]));

/**
 * Runs `work` while sampling `measure` (figures by name); resolves with its
 * result and the highest sample of each figure.
 */
export async function withPeak(measure, work) {
  let peak = measure();
  const sampler = setInterval(() => (peak = highest(peak, measure())), SAMPLE_MS);
  try {
    const result = await work();
    return { result, peak: highest(peak, measure()) };
  } finally {
    clearInterval(sampler);
  }
}

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

/**
 * One program, each long list in turn: from a paired room with one message
 * and no letters, the list arrives, then the relay empties it again.
 * `record(name, value, unit)` takes the figures.
 */
export async function longListRun(program, relay, user, record) {
  const { app, pid } = program;
  for (const list of LONG_LISTS) {
    await relayToRender(app, relay, user, benchState(user, 1), { changes: false });
    await relayToRender(app, relay, user, benchLetters(0), { changes: false });
    await sleep(2000);
    const before = anonymousMb(pid);
    const { result, peak } = await withPeak(() => anonymousMb(pid), () => relayToRender(app, relay, user, list.fill(user), { timeout: 120_000 }));
    record(`lists: ${list.name} arrive, panel settled`, result.last, 'ms');
    record(`lists: ${list.name}, memory growth at most (margin ≤ 100)`, peak.all - before.all, 'MB');
    for (const role of Object.keys(before).filter((r) => r !== 'all')) {
      record(`lists: ${list.name}, memory growth at most, ${role}`, peak[role] - before[role], 'MB');
    }
    await relayToRender(app, relay, user, list.empty(user), { timeout: 120_000 });
    await sleep(SETTLE_AFTER_MS);
    record(`lists: ${list.name}, memory kept ${SETTLE_AFTER_MS / 1000} s after emptied`, anonymousMb(pid).all - before.all, 'MB');
  }
}
