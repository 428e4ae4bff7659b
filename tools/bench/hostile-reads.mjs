// What a relay out of step can put in front of the real program, each next
// to an ordinary message (a letters' sync with one held letter):
//   - a letters' sync whose `reads` lists 380,000 ids (3.7 MB) beside the held letter;
//   - a state whose one chat message cites 380,000 ids (3.7 MB);
//   - a state whose shared pet has a `care` map of 380,000 keys (3.8 MB);
//   - a flood of 100,000 gestures, then a hug;
//   - a state with one long text: a task's turn or a pet photo's name of 3.9 MB,
//     the room's error or a game round's question of 1.3 million characters.
// Each is otherwise a valid message of its kind. After it, one small message
// a second for the window: a state, or for the states the ordinary sync,
// which leaves their room as it is. While those come: the test door's round
// trip (its median and 90th percentile), the CPU of each process, the most memory
// the web process holds (resident and private dirty) and the size of the snapshot
// that the last publish carried. Then a hug: the time from the
// relay's send until the pet's theatre plays it, and until the program's
// "received" acknowledgement of it reaches the relay (after the flood, of the
// hug sent right behind it, also counted from when the page holds it: the page's
// own handling of the flood aside). The pages, the relay and the benchmark share the clock.
//
// Then messages back to back and a hug right behind them: five syncs of 400,000
// read ids (items that pass their check), or five lists of just under 4 MiB of
// items that fail it, or of drawings whose every point fails, each with one valid
// item at the newest end; twenty states of 1.1 MB whose kept messages and tasks
// hold lists of failing items, next to twenty syncs of read ids as long. From the
// first message's send: the time until the pet plays the hug, and the door's
// round trip (its median) meanwhile.
import { randomUUID } from 'node:crypto';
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
const twice = (name, metrics) => Object.fromEntries(metrics.map((metric) => [metric, `goal ≤ 2× ${name}`]));
const TWICE = twice(ORDINARY, ['door', 'cpu', 'memory', 'shown', 'received']);
const thousands = (n) => n.toLocaleString('en');

// The program takes one message of up to 4 MiB; a little less leaves room for a relay's own fields.
const UNDER_LIMIT = 4 * 1024 * 1024 - 4096;
const BURST = 5;
const BURST_READS = 400_000;
const LONG_BYTES = 3_900_000;
const LONG_CHARACTERS = 1_300_000;

/**
 * `build(items)` with `filler` repeated ahead of `newest` as often as the
 * message stays under the program's limit for one message.
 */
export function filledUpTo(build, filler, newest) {
  const room = UNDER_LIMIT - Buffer.byteLength(JSON.stringify(build([newest])));
  const count = Math.floor(room / (Buffer.byteLength(JSON.stringify(filler)) + 1));
  return build([...new Array(count).fill(filler), newest]);
}

/** A live letter of the pair of `state`, with a new id. */
function pairLetter(state, kind, fields) {
  const at = Date.now();
  return { id: randomUUID(), pairId: state.paired.id, kind, at, expires: at + 3_600_000, ...fields };
}

const lettersSync = (actions) => ({ type: 'letters.sync', actions, reads: [], replied: [] });

// A hug sent right behind a burst is held beside its letters.
const letterIds = (snapshot) => snapshot.actions?.filter((a) => a.kind !== 'hug').map((a) => a.id);

// Each kind of message that a relay out of step sends many of back to back is
// { name, make, kept }: `make(state)` answers one message for a paired `state` (new
// ids each time) and what `kept(snapshot)` answers once the page has read it last.

/**
 * Messages that are a list filled with `filler(state)`, an item that fails its
 * check, up to the program's limit, with one valid item at its newest end, made by
 * `newest(state)`; `message(state, items)` makes the message that carries the list.
 */
const filledList = ({ name, filler, newest, message, kept }) => ({
  name,
  kept,
  make(state) {
    const item = newest(state);
    return { message: filledUpTo((items) => message(state, items), filler(state), item), kept: [item.id] };
  },
});

/** Lists whose items all fail their check, but for one valid item at the newest end. */
export const FAILING_LISTS = [
  filledList({
    name: 'state days of {}',
    filler: () => ({}),
    newest: (state) => ({ id: randomUUID(), title: '纪念日', date: '2030-05-20', kind: 'anniversary', annual: true, remind: 3, accepted: true, creator: state.room.self }),
    message: (state, days) => ({ ...state, days }),
    kept: (snapshot) => snapshot.days?.map((d) => d.id),
  }),
  filledList({
    name: 'room chat of {}',
    filler: () => ({}),
    newest: (state) => ({ id: randomUUID(), sender: state.paired.peerId, text: '晚安', at: Date.now(), citations: [] }),
    message: (state, chat) => ({ ...state, room: { ...state.room, chat } }),
    kept: (snapshot) => snapshot.room?.chat.map((m) => m.id),
  }),
  filledList({
    name: 'sync actions of {}',
    filler: () => ({}),
    newest: (state) => pairLetter(state, 'note', { text: '早点睡' }),
    message: (_state, actions) => lettersSync(actions),
    kept: letterIds,
  }),
  filledList({
    name: 'room tasks of {"at":1}',
    filler: () => ({ at: 1 }),
    newest: () => ({ id: randomUUID(), mine: false, phase: 'draft', goal: '一起做一顿晚饭', at: Date.now(), turns: [], shares: [] }),
    message: (state, tasks) => ({ ...state, room: { ...state.room, tasks } }),
    kept: (snapshot) => snapshot.room?.tasks.map((t) => t.id),
  }),
];

const zeros = (count) => new Array(count).fill(0);

/** A drawing letter whose `strokes` strokes hold `points` points each, every one a plain 0 where [x, y] belongs. */
const drawingOfZeros = (state, strokes, points) =>
  pairLetter(state, 'drawing', { drawing: { strokes: new Array(strokes).fill({ color: '#604c47', width: 7, points: zeros(points) }) } });

/** Letters' syncs of drawings whose every point fails, with one valid drawing at the newest end. */
export const FAILING_DRAWINGS = [
  // As many strokes and points in each as one drawing may hold at most.
  [100, 1_200],
  // The most points that one drawing may hold in all, so many more drawings.
  [5, 1_000],
].map(([strokes, points]) =>
  filledList({
    name: `sync of drawings of ${strokes} strokes of ${thousands(points)} points, each 0`,
    filler: (state) => drawingOfZeros(state, strokes, points),
    newest: (state) => pairLetter(state, 'drawing', { drawing: { strokes: [{ color: '#db867e', width: 14, points: [[40, 300], [256, 80], [470, 300]] }] } }),
    message: (_state, actions) => lettersSync(actions),
    kept: letterIds,
  }),
);

// Of each nested list, as many items as the page examines of it (twice what it keeps, and 16 more).
const NESTED_CHAT = 2_016;
const NESTED_CITATIONS = 48;
const NESTED_TASKS = 216;
const NESTED_TURNS = 416;
const NESTED_SHARES = 116;

/**
 * A paired `state` whose room's chat and search hold messages each citing nothing
 * but zeros, and whose tasks hold turns and shares that are each `{}`; the newest
 * message of each and the newest task also hold one valid item among them (a
 * message's citations keep their first, a task's turns and shares their newest).
 */
function nestedLists(state) {
  const at = Date.now() - NESTED_CHAT * 1000;
  const messages = (prefix) => {
    const list = Array.from({ length: NESTED_CHAT }, (_, i) => ({
      id: `${prefix}-${i}`,
      sender: i % 2 ? state.paired.peerId : state.room.self,
      text: '嗯',
      at: at + i * 1000,
      citations: zeros(NESTED_CITATIONS),
    }));
    Object.assign(list.at(-1), { id: randomUUID(), citations: [`${prefix}-0`, ...zeros(NESTED_CITATIONS - 1)] });
    return list;
  };
  const tasks = Array.from({ length: NESTED_TASKS }, (_, i) => ({
    id: `task-${i}`,
    mine: i % 2 === 0,
    phase: 'active',
    goal: '一起做一顿晚饭',
    at: at + i * 1000,
    turns: new Array(NESTED_TURNS).fill({}),
    shares: new Array(NESTED_SHARES).fill({}),
  }));
  const task = tasks.at(-1);
  const turn = { role: 'assistant', text: '先去菜市场买菜' };
  const share = { from: state.room.self, text: '我来洗碗' };
  Object.assign(task, { id: randomUUID(), turns: [...task.turns.slice(1), turn], shares: [...task.shares.slice(1), share] });
  const [chat, search] = [messages('chat'), messages('search')];
  return {
    message: { ...state, room: { ...state.room, chat, search, tasks } },
    kept: { chat: [chat.at(-1).id, ['chat-0']], search: [search.at(-1).id, ['search-0']], task: [task.id, [turn.text], [share.text]] },
  };
}

/** Of the snapshot's room: the newest chat and search messages (id and citations) and the newest task (id, turns, shares). */
function nestedKept({ room }) {
  if (!room) return undefined;
  const cited = (message) => message && [message.id, message.citations];
  const task = room.tasks.at(-1);
  return {
    chat: cited(room.chat.at(-1)),
    search: cited(room.search?.at(-1)),
    task: task && [task.id, task.turns.map((t) => t.text), task.shares.map((s) => s.text)],
  };
}

/** States whose lists inside kept items (a message's citations, a task's turns and shares) hold items that fail. */
export const FAILING_NESTED = {
  name: `state of ${thousands(NESTED_CHAT)} chat and search messages citing ${NESTED_CITATIONS} zeros, ${NESTED_TASKS} tasks of ${NESTED_TURNS} turns {} and ${NESTED_SHARES} shares {}`,
  make: nestedLists,
  kept: nestedKept,
};

/** `length` UTF-16 units of Chinese characters (3 bytes each in UTF-8), a neighbour never the same. */
export function chineseText(length) {
  const block = Array.from({ length: 997 }, (_, i) => String.fromCharCode(0x4e00 + i)).join('');
  return block.repeat(Math.ceil(length / block.length)).slice(0, length);
}

const withRoom = (state, fields) => ({ ...state, room: { ...state.room, ...fields } });

/** A paired `state` whose one task has an answer of 3.9 MB (1.3 million Chinese characters) between two short turns. */
export function longTurn(state) {
  const turns = [
    { role: 'user', text: '周末做什么好' },
    { role: 'assistant', text: chineseText(LONG_CHARACTERS) },
    { role: 'user', text: '好的' },
  ];
  return withRoom(state, { tasks: [{ id: randomUUID(), mine: true, phase: 'active', goal: '一起做一顿晚饭', at: Date.now(), turns, shares: [] }] });
}

/** A paired `state` whose shared pet has three photos, the middle one named with 3.9 MB. */
export function longPhotoName(state) {
  const photo = (name, i) => ({ id: `photo-${i}`, at: Date.now() - (3 - i) * 86_400_000, name, kind: 'cat', decoration: 'scarf', profiles: [] });
  const photos = ['团团一岁', 'x'.repeat(LONG_BYTES), '团团两岁'].map(photo);
  const day = new Date().toISOString().slice(0, 10);
  return withRoom(state, { pet: { kind: 'cat', name: '团团', decoration: 'scarf', experience: 40, accepted: true, creator: state.room.self, care: {}, day, photos } });
}

/** A paired `state` whose room's error is 1.3 million characters long. */
export const longError = (state) => withRoom(state, { error: chineseText(LONG_CHARACTERS) });

/** A paired `state` with a game whose first round's question is 1.3 million characters long. */
export function longQuestion(state) {
  const rounds = [chineseText(LONG_CHARACTERS), 'comfort', 'trip'].map((question) => ({ question, peerAnswered: false }));
  const at = Date.now();
  return { ...state, game: { id: randomUUID(), phase: 'playing', isCreator: true, at, expires: at + 86_400_000, round: 0, matches: 0, rounds } };
}

/** The sync: `letter` held, with its id among `count` ids of letters long gone. */
export function hugeReads(letter, count = HUGE) {
  const reads = Array.from({ length: count }, (_, i) => `r${i}`);
  reads.push(letter.id);
  return { type: 'letters.sync', actions: [letter], reads, replied: [] };
}

/** The sync of `hugeReads`, with as many ids as keep it within `bytes`. */
export function readsOfSize(letter, bytes) {
  let size = Buffer.byteLength(JSON.stringify(hugeReads(letter, 0)));
  let count = 0;
  // Each id adds its quotes and a comma.
  while ((size += `r${count}`.length + 3) <= bytes) count++;
  return hugeReads(letter, count);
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
const quantile = (xs, q) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length * q)];
const median = (xs) => quantile(xs, 0.5);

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
 * Door round trips, one every 100 ms for `seconds` or until `over()`; resolves
 * with their times in ms. One still unanswered when the window ends counts for
 * as long as it waited.
 */
async function roundTrips(door, seconds, over = () => false) {
  const times = [];
  const end = performance.now() + seconds * 1000;
  while (performance.now() < end && !over()) {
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

/** Once the last hug is over, notes in the pet's page when its theatre next plays one. */
async function watchHug(app) {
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
}

/**
 * Sends a hug; resolves with the ms until the pet's theatre plays it and
 * until its "received" reaches the relay, each undefined when it took longer than the wait.
 */
async function hugTimes(app, relay, user, arrivals) {
  await watchHug(app);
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

// After a long text the snapshot should be the ordinary one's size, and a hug as quick;
// after the long answer, with the 96 kB of its first 32,000 characters that its task keeps.
const LONG_TEXT_GOALS = { ...twice(ORDINARY, ['snapshot']), doorP90: 'goal < 50', shown: 'goal < 1000' };
const LONG_TURN_GOALS = { ...LONG_TEXT_GOALS, snapshot: `goal ≤ 2× ${ORDINARY} + 96 kB` };

const CASES = [
  { name: ORDINARY, arrive: arrive(ordinarySync), tick: 'state', goals: ABSOLUTE },
  { name: 'task turn text of 3.9 MB', arrive: arrive((user) => longTurn(benchState(user, 1))), tick: 'sync', goals: LONG_TURN_GOALS },
  { name: 'pet photo name of 3.9 MB', arrive: arrive((user) => longPhotoName(benchState(user, 1))), tick: 'sync', goals: LONG_TEXT_GOALS },
  { name: 'room error of 1.3 M characters', arrive: arrive((user) => longError(benchState(user, 1))), tick: 'sync', goals: LONG_TEXT_GOALS },
  { name: 'game question of 1.3 M characters', arrive: arrive((user) => longQuestion(benchState(user, 1))), tick: 'sync', goals: LONG_TEXT_GOALS },
  { name: `sync of ${thousands(HUGE)} read ids`, arrive: arrive((_user, letter) => hugeReads(letter)), tick: 'state', goals: ABSOLUTE },
  { name: `chat message citing ${thousands(HUGE)} ids`, arrive: arrive((user) => hugeCitations(user)), tick: 'sync', goals: TWICE },
  { name: `pet care of ${thousands(HUGE)} keys`, arrive: arrive((user) => hugeCare(user)), tick: 'sync', goals: TWICE },
  { name: `flood of ${thousands(FLOOD)} gestures`, arrive: flood, tick: 'state', goals: TWICE },
];

// The passing items, as many times as each kind of failing ones and in messages of
// about their size, and the kinds of failing ones, each with its valid items newest.
const PASSING = `sync of ${thousands(BURST_READS)} read ids`;
const PASSING_NESTED = 'sync of read ids as long as a state of nested lists';
const NESTED_BURST = 20;
const failing = (row, count, goals) => ({ name: row.name, count, message: (state) => row.make(state).message, goals });
const hugWithin = (count, passing) => ({ shown: `goal ≤ 2× ${count}× ${passing}, floor 1.5 s` });
const BURSTS = [
  { name: PASSING, count: BURST, message: (_state, letter) => hugeReads(letter, BURST_READS), goals: {} },
  ...FAILING_LISTS.map((row) => failing(row, BURST, twice(`${BURST}× ${PASSING}`, ['door', 'shown']))),
  ...FAILING_DRAWINGS.map((row) => failing(row, BURST, hugWithin(BURST, PASSING))),
  {
    name: PASSING_NESTED,
    count: NESTED_BURST,
    message: (state, letter) => readsOfSize(letter, Buffer.byteLength(JSON.stringify(FAILING_NESTED.make(state).message))),
    goals: {},
  },
  failing(FAILING_NESTED, NESTED_BURST, hugWithin(NESTED_BURST, PASSING_NESTED)),
];

/** Records a figure of `kase` under its name and goal; undefined (longer than the wait) as the wait. */
const figures = (kase, record) => (metric, label, value, unit) => {
  const note = kase.goals[metric];
  const name = `reads: ${label}, ${kase.name}${note ? ` (${note})` : ''}`;
  // Longer than the benchmark waits: the figure is the wait, a lower bound.
  if (value === undefined) console.error(`${name}: not within ${WAIT_MS / 1000} s`);
  record(name, value ?? WAIT_MS, unit);
};

/** Pairs the program in a room with one message and one held letter; resolves with both messages. */
async function ordinaryRoom(app, relay, user) {
  const state = benchState(user, 1);
  const letter = benchAction('note', { text: '晚上一起散步吧' });
  await relayToRender(app, relay, user, state, { changes: false });
  await relayToRender(app, relay, user, ordinarySync(user, letter), { changes: false });
  return { state, letter };
}

/** In the panel's page, from now on: the JSON size in kB of the snapshot that the last publish carried. */
async function publishedSize(app) {
  await app.door.eval(
    'panel',
    `window.__benchPublished = undefined;
     window.__benchPublishListener ??= window.__LUMOTH_INTERNALS__.listen('snapshot', (p) => { window.__benchPublished = p; });
     return true;`,
  );
  return async () => {
    const bytes = await app.door.eval('panel', 'const p = window.__benchPublished; return p && new TextEncoder().encode(JSON.stringify(p)).length');
    return bytes && bytes / 1000;
  };
}

/** One case in a program of its own, paired with one held letter. */
async function runCase(kase, { program, user }, relay, record, cpu, arrivals) {
  const { app, pid } = program;
  const figure = figures(kase, record);
  const { state, letter } = await ordinaryRoom(app, relay, user);
  const ticks = { state, sync: ordinarySync(user, letter) };
  const { result, peak } = await withPeak(
    () => webMemory(pid),
    async () => {
      const arrived = await kase.arrive({ app, relay, user, letter, arrivals, figure });
      const published = await publishedSize(app);
      const ticker = setInterval(() => relay.push(user, ticks[kase.tick]), SMALL_EVERY_MS);
      try {
        const [times, used] = await Promise.all([roundTrips(app.door, WINDOW_S), cpu(pid, WINDOW_S)]);
        return { arrived, times, used, size: await published() };
      } finally {
        clearInterval(ticker);
      }
    },
  );
  figure('door', 'door round trip median', median(result.times), 'ms');
  figure('doorP90', 'door round trip p90', quantile(result.times, 0.9), 'ms');
  figure('snapshot', 'snapshot of the later publishes, JSON', result.size, 'kB');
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
 * The burst's messages, then a hug, in a program of its own paired with one
 * held letter; the messages are made before the clock starts.
 */
async function runBurst(kase, { program, user }, relay, record, arrivals) {
  const { app } = program;
  const figure = figures(kase, record);
  const { state, letter } = await ordinaryRoom(app, relay, user);
  const texts = Array.from({ length: kase.count }, () => JSON.stringify(kase.message(state, letter)));
  await watchHug(app);
  const hug = benchAction('hug');
  const shown = arrivals.next(hug.id, 'shown');
  const socket = relay.user(user).socket;
  const sent = Date.now();
  for (const text of texts) socket.send(text);
  relay.push(user, { type: 'action.received', action: hug });
  let over = false;
  const times = roundTrips(app.door, WAIT_MS / 1000, () => over);
  const acknowledged = await shown;
  over = true;
  figure('door', `door round trip median until the hug is shown, ${kase.count} messages`, median(await times), 'ms');
  const at = acknowledged && (await waitUpTo(() => app.door.eval('pet', 'return window.__hugAt'), 'the hug on the pet'));
  figure('shown', `hug shown on the pet after ${kase.count} messages`, at && at - sent, 'ms');
}

/**
 * Each case in a program of its own, the ordinary one first, so that what one
 * leaves behind does not weigh on the next. `start()` resolves with a new
 * program on the relay ({ program, user }); `cpu(pid, seconds)` answers
 * { byRole } in percent of a core; `arrivals` is the relay's `relayArrivals()`.
 */
export async function hostileReadsRun(start, relay, record, cpu, arrivals) {
  const runs = [
    ...CASES.map((kase) => [kase, (started) => runCase(kase, started, relay, record, cpu, arrivals)]),
    ...BURSTS.map((kase) => [kase, (started) => runBurst(kase, started, relay, record, arrivals)]),
  ];
  for (const [kase, measure] of runs) {
    const started = await start();
    try {
      await measure(started);
    } finally {
      await started.program.app.stop();
    }
    console.error(`reads: ${kase.name} done`);
  }
}
