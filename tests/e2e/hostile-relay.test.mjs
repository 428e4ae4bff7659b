// The real program against a scripted relay on loopback that misbehaves:
// it closes in place of the greeting, ignores the program's close frame,
// closes and then reads nothing more, pushes a burst of messages at once,
// lists every letter ever read, sends one collection of 380,000 items, many
// messages of items that fail their check (in flat lists, in drawings, in lists
// inside kept items) back to back, or one text of millions of characters.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import { createRequire } from 'node:module';
import os from 'node:os';
import path from 'node:path';
import { after, before, describe, it } from 'node:test';
import { createHash, randomUUID } from 'node:crypto';
import { isDeepStrictEqual } from 'node:util';
import { root, startApp, startDisplay, waitFor, waitForPage } from './harness.mjs';
import { Copy } from './pair.mjs';
import { Client } from './relay-client.mjs';
import { startTestRelay } from '../../tools/test-relay.mjs';
import { FAILING_DRAWINGS, FAILING_LISTS, FAILING_NESTED, chineseText, longError, longPhotoName, longQuestion, longTurn } from '../../tools/bench/hostile-reads.mjs';

const { WebSocketServer } = createRequire(path.join(root, 'web/package.json'))('ws');
const APP_ID = 'app.lumoth.desktop';

/** A WebSocket server on loopback that hands every connection to `script`. */
async function scriptedRelay(script) {
  const server = new WebSocketServer({ host: '127.0.0.1', port: 0, path: '/ws' });
  await new Promise((resolve) => server.once('listening', resolve));
  const connections = [];
  server.on('connection', (socket) => {
    connections.push({ socket, at: Date.now() });
    script(socket, connections.length);
  });
  return {
    url: `http://127.0.0.1:${server.address().port}`,
    connections,
    close: () =>
      new Promise((resolve) => {
        for (const client of server.clients) client.terminate();
        server.close(resolve);
      }),
  };
}

async function startWithRelay(display, relay) {
  const home = fs.mkdtempSync(path.join(os.tmpdir(), 'lumoth-hostile-'));
  const folder = path.join(home, 'config', APP_ID, 'default');
  fs.mkdirSync(folder, { recursive: true });
  fs.writeFileSync(path.join(folder, 'settings.json'), JSON.stringify({ server: relay.url, hidden: false }));
  const app = await startApp({ display, home });
  await waitForPage(app.door, 'panel');
  const diagnostics = () => JSON.parse(fs.readFileSync(path.join(folder, 'diagnostics.json'), 'utf8'));
  return { app, diagnostics };
}

/**
 * Runs `body` with the program connected to the test relay and paired with a
 * plain client there, the partner; ends all three after it.
 */
async function withPartner(display, body) {
  const relay = await startTestRelay({ port: 0 });
  const { app } = await startWithRelay(display, relay);
  let partner;
  try {
    const copy = new Copy(app, 'default');
    await copy.until((s) => s.connected, 'connected');
    const me = relay.users.find((u) => u.socket).id;
    partner = await Client.open(relay);
    await partner.next('state');
    await copy.control({ op: 'pair.create' });
    const { code } = await copy.until((s) => s.code, 'a pairing code');
    assert.equal((await partner.request({ op: 'pair.request', code })).ok, true);
    const { request } = await copy.until((s) => s.request?.role === 'owner', 'the pending request');
    await copy.control({ op: 'pair.confirm', requestId: request.id });
    await copy.until((s) => s.paired && s.peerOnline, 'paired');
    await body({ copy, relay, me, partner });
  } finally {
    partner?.close();
    await app.stop();
    await relay.close();
  }
}

const snapshot = (app) => app.door.eval('panel', 'return await window.__LUMOTH_INTERNALS__.invoke("get_snapshot", {})');

/** The state message that says again what the snapshot `s` holds: valid in every field. */
const stateFrom = (s) => ({
  type: 'state',
  dnd: s.dnd,
  receive: s.receive,
  paired: s.paired,
  profile: s.profile,
  peerProfile: s.peerProfile,
  days: s.days ?? [],
  peerOnline: s.peerOnline,
  peerAvailable: s.peerAvailable,
  room: s.room,
});

// How long a hug is waited for: past any limit below, so that a late one is measured.
const HUG_WAIT_MS = 60_000;

/**
 * Has the partner send a hug and waits until the pet has played it, which must be
 * within `limit` ms of `since` (a `performance.now()`, by default the hug's send,
 * named by `after`); resolves with the hug's id.
 */
async function hugShown(partner, { limit = 30_000, since = performance.now(), after = 'it was sent' } = {}) {
  const hug = randomUUID();
  assert.equal((await partner.request({ op: 'action.send', id: hug, kind: 'hug' })).ok, true);
  // The pet acknowledges a gesture as "shown" once its theatre has played it.
  await waitFor(() => partner.messages.some((m) => m.type === 'action.ack' && m.id === hug && m.phase === 'shown'), {
    what: 'the hug shown on the pet',
    timeout: HUG_WAIT_MS,
    interval: 20,
  });
  const shown = Math.round(performance.now() - since);
  assert.ok(shown <= limit, `the hug was shown ${shown} ms after ${after}, more than ${limit} ms`);
  return hug;
}

describe('a misbehaving relay', () => {
  let display;
  before(async () => {
    display = await startDisplay();
  });
  after(async () => {
    await display?.stop();
  });

  it('shows a close frame in place of the greeting as a failed connection, not as a needed update', async () => {
    const relay = await scriptedRelay((socket) => socket.close(1001, 'going away'));
    const { app } = await startWithRelay(display, relay);
    try {
      const s = await waitFor(async () => (await snapshot(app))?.error && (await snapshot(app)), {
        what: 'the failed connection',
      });
      assert.equal(s.error, '连接未完成，请检查服务并重试');
      assert.equal(s.connected, false);
    } finally {
      await app.stop();
      await relay.close();
    }
  });

  it('learns of an ended connection at once when the relay never answers the close frame', async () => {
    let sentAt = 0;
    const relay = await scriptedRelay((socket, n) => {
      socket.send(JSON.stringify({ type: 'auth.challenge' }));
      if (n > 1) return;
      socket.once('message', () => {
        // Read nothing more (the close frame included), then send a text
        // over the limit, which makes the program end the connection.
        socket._socket.pause();
        sentAt = Date.now();
        socket.send(JSON.stringify('a'.repeat(4 * 1024 * 1024)));
      });
    });
    const { app, diagnostics } = await startWithRelay(display, relay);
    try {
      await waitFor(() => sentAt > 0, { what: 'the oversized text' });
      await waitFor(() => diagnostics().some((e) => e.code === 'TRANSPORT_ERROR'), {
        what: 'TRANSPORT_ERROR',
        interval: 50,
      });
      const learned = Date.now() - sentAt;
      assert.ok(learned < 2500, `the page learned of the end after ${learned} ms`);
      // The usual retry follows: a new connection arrives.
      await waitFor(() => relay.connections.length >= 2, { what: 'the reconnection' });
    } finally {
      await app.stop();
      await relay.close();
    }
  });

  it('takes a close frame followed by silence as the end, reconnects at once and delivers what is sent next', () =>
    withPartner(display, async ({ copy, relay, me, partner }) => {
      // The relay says goodbye (1001), then reads nothing more and keeps TCP open.
      const old = relay.user(me).socket;
      relay.nextUser(me);
      old._socket.pause();
      old.close(1001, 'going away');
      await waitFor(() => relay.user(me).socket && relay.user(me).socket !== old, {
        what: 'a new connection',
        timeout: 5000,
        interval: 20,
      });
      await copy.until((s) => s.connected && s.peerOnline, 'connected again', 5000);
      const hug = randomUUID();
      const note = randomUUID();
      await copy.control({ op: 'action.send', id: hug, kind: 'hug' });
      await copy.control({ op: 'action.send', id: note, kind: 'note', text: '刚才断线了吗' });
      await partner.next('action.received', (m) => m.action.id === hug);
      await partner.next('letters.sync', (m) => m.actions.some((a) => a.id === note));
    }));

  it('hands a burst of messages to the manager page whole and in order, many in each dispatch', async () => {
    const BURST = 3000;
    let relaySocket;
    const relay = await scriptedRelay((socket) => {
      socket.send(JSON.stringify({ type: 'auth.challenge' }));
      relaySocket = socket;
    });
    const { app } = await startWithRelay(display, relay);
    try {
      await waitForPage(app.door, 'manager');
      await waitFor(() => relaySocket, { what: 'the connection' });
      // A dispatch runs its events in one go: microtasks run only between dispatches.
      await app.door.eval(
        'manager',
        `const b = (window.__burst = { seen: [], dispatches: 0, open: false });
         window.__LUMOTH_INTERNALS__.listen('wire', (m) => {
           if (!m || m.type !== 'test.burst') return;
           b.seen.push(m.n);
           if (b.open) return;
           b.open = true;
           b.dispatches++;
           queueMicrotask(() => { b.open = false; });
         });
         return true;`,
      );
      for (let n = 0; n < BURST; n++) relaySocket.send(JSON.stringify({ type: 'test.burst', n }));
      const burst = await waitFor(
        async () => {
          const b = await app.door.eval('manager', 'return window.__burst');
          return b.seen.length >= BURST && b;
        },
        { what: 'the whole burst', timeout: 30_000 },
      );
      assert.deepEqual(burst.seen, Array.from({ length: BURST }, (_, n) => n));
      // One dispatch per message kept the web process too busy to collect its garbage.
      assert.ok(burst.dispatches <= BURST / 10, `${burst.dispatches} dispatches for ${BURST} messages`);
    } finally {
      await app.stop();
      await relay.close();
    }
  });

  it('keeps of a sync that lists 380,000 read letters only the held one, and still shows a hug sent afterwards', () =>
    withPartner(display, async ({ copy, relay, me, partner }) => {
      const note = randomUUID();
      assert.equal((await partner.request({ op: 'action.send', id: note, kind: 'note', text: '早点睡' })).ok, true);
      const held = (await copy.until((s) => s.actions.some((a) => a.id === note), 'the note')).actions.find((a) => a.id === note);

      // 3.7 MB: every letter this relay says was ever read, the held one among them, then small messages.
      const gone = Array.from({ length: 380_000 }, (_, i) => `r${i}`);
      relay.push(me, { type: 'letters.sync', actions: [held], reads: [...gone, note], replied: [...gone.slice(0, 1000), note] });
      await copy.until((s) => s.replied?.includes(note), 'the sync', 60_000);
      for (let n = 0; n < 3; n++) relay.push(me, { type: 'presence.tick', n });
      const s = await copy.snapshot();
      const few = (ids) => (ids.length > 10 ? `${ids.length} ids` : ids);
      assert.deepEqual(s.actions.map((a) => a.id), [note]);
      assert.deepEqual(few(s.reads), [note]);
      assert.deepEqual(few(s.replied), [note]);

      const hug = await hugShown(partner);
      await copy.until((s) => s.actions.some((a) => a.id === hug), 'the hug held');
    }));

  // One state of 2.6 to 3.8 MB, under the 4 MB that the program takes in one message, whose
  // collection the page keeps only up to its bound (web/src/relay/limits.ts): before, each of
  // them kept the web process busy for seconds and the pet showed a hug 10 to 60 seconds late.
  const HUGE = 380_000;
  const CITATIONS_KEPT = 16;
  const short = (i) => i.toString(36);
  // [what is sent, the room's fields that carry it, what the page kept of it, what it should keep]
  const hugeCollections = [
    [
      'a chat message citing 380,000 messages',
      ({ room }) => ({
        chat: [...room.chat, { id: randomUUID(), sender: 'assistant', text: '引用很多', at: Date.now(), citations: Array.from({ length: HUGE }, (_, i) => short(i)) }],
      }),
      (room) => {
        const citations = room.chat.find((m) => m.text === '引用很多')?.citations;
        return citations && { count: citations.length, first: citations.slice(0, CITATIONS_KEPT) };
      },
      { count: CITATIONS_KEPT, first: Array.from({ length: CITATIONS_KEPT }, (_, i) => short(i)) },
    ],
    [
      'a shared pet whose care lists 380,000 users',
      ({ me, peer }) => {
        const care = Object.fromEntries(Array.from({ length: HUGE }, (_, i) => [short(i), []]));
        Object.assign(care, { [peer]: ['play', 'clean'], [me]: ['feed'] });
        return { pet: { kind: 'cat', name: '团团', decoration: 'none', experience: 3, accepted: true, creator: me, care, day: '2030-01-01' } };
      },
      (room, { me, peer }) => room.pet && { users: Object.keys(room.pet.care).length, mine: room.pet.care[me], partner: room.pet.care[peer] },
      { users: 2, mine: ['feed'], partner: ['play', 'clean'] },
    ],
  ];
  for (const [name, huge, kept, expected] of hugeCollections) {
    it(`keeps of ${name} only its bound, and still shows a hug sent afterwards`, () =>
      withPartner(display, async ({ copy, relay, me, partner }) => {
        const s = await copy.snapshot();
        const ids = { me, peer: s.paired.peerId, room: s.room };
        const state = stateFrom({ ...s, room: { ...s.room, ...huge(ids) } });
        const size = Buffer.byteLength(JSON.stringify(state));
        assert.ok(size < 4 * 1024 * 1024, `the state is ${size} bytes, more than the program takes`);
        relay.push(me, state);
        const arrived = await copy.until((x) => x.room && kept(x.room, ids), 'the state', 60_000);
        assert.deepEqual(kept(arrived.room, ids), expected);
        await hugShown(partner);
      }));
  }

  // Messages back to back, each holding items that fail their check beside valid ones, and a
  // hug right behind them, which the pet shows here 2.5 to 4.5 s after five flat lists of just
  // under 4 MiB, 2.5 to 3.5 s after ten syncs of drawings and 4 to 5 s after thirty states. When
  // the page checked every failing item, each far dearer than one that passes, it took 10 to 29 s
  // after the flat lists, 17 to 25 s after the drawings and 9.5 s after thirty states: enough of
  // each are sent that a page that does so misses the limit. The states' own parse and publish
  // cost most of their time either way, so their limit leaves the narrowest room on both sides.
  // [the kinds of messages, how many of each are sent, the limit in ms]
  const bursts = [
    [FAILING_LISTS, 5, 8_000],
    [FAILING_DRAWINGS, 10, 8_000],
    [[FAILING_NESTED], 40, 11_000],
  ].flatMap(([rows, count, limit]) => rows.map((row) => ({ ...row, count, limit })));
  for (const burst of bursts) {
    it(`keeps of ${burst.count} messages of ${burst.name} the newest valid items, and shows a hug sent right behind them within ${burst.limit / 1000} s`, () =>
      withPartner(display, async ({ copy, relay, me, partner }) => {
        const state = stateFrom(await copy.snapshot());
        const made = Array.from({ length: burst.count }, () => burst.make(state));
        const texts = made.map(({ message }) => JSON.stringify(message));
        const socket = relay.user(me).socket;
        const since = performance.now();
        for (const text of texts) socket.send(text);
        await hugShown(partner, { limit: burst.limit, since, after: `the first of ${burst.count} messages was sent` });
        const last = made.at(-1).kept;
        const arrived = await copy.until((s) => isDeepStrictEqual(burst.kept(s), last), 'the last message', 10_000).catch(() => copy.snapshot());
        assert.deepEqual(burst.kept(arrived), last);
      }));
  }

  // One state carrying one text of 3.9 MB: before, every later publish carried it to both pages.
  // An ordinary snapshot is well under SMALL_SNAPSHOT; a text kept cut may add its own bytes.
  const SMALL_SNAPSHOT = 64 * 1024;
  const CUT = 64;
  // A task turn's bound, in UTF-16 units: an AI answer of 32,000 Chinese characters is 96 kB.
  const TURN_CUT = 32_000;
  const cutTurn = chineseText(TURN_CUT);
  // A text the test can print: a long one by its length and digest.
  const shown = (text) =>
    typeof text === 'string' && text.length > 100 ? `${text.length} units, sha256 ${createHash('sha256').update(text).digest('hex').slice(0, 16)}` : text;
  // [what is sent, the state that carries it, what the snapshot holds of it, what it should hold,
  //  the bytes that what it holds may add to an ordinary snapshot]
  const longTexts = [
    ['a task turn of 3.9 MB, cut in its task', longTurn, (s) => s.room?.tasks[0]?.turns.map((t) => shown(t.text)), ['周末做什么好', shown(cutTurn), '好的'], Buffer.byteLength(cutTurn)],
    ['a pet photo named with 3.9 MB, left out of the album', longPhotoName, (s) => s.room?.pet?.photos?.map((p) => shown(p.name)), ['团团一岁', '团团两岁'], 0],
    ['a room error of 1.3 million characters, cut', longError, (s) => shown(s.room?.error), chineseText(CUT), 0],
    ['a game question of 1.3 million characters, cut', longQuestion, (s) => s.game?.rounds.map((r) => shown(r.question)), [chineseText(CUT), 'comfort', 'trip'], 0],
  ];
  for (const [name, withText, kept, expected, added] of longTexts) {
    it(`keeps ${name}, the snapshot small, and still shows a hug sent afterwards`, () =>
      withPartner(display, async ({ copy, relay, me, partner }) => {
        relay.push(me, withText(stateFrom(await copy.snapshot())));
        const arrived = await copy.until((s) => kept(s) !== undefined, 'the state', 30_000);
        assert.deepEqual(kept(arrived), expected);
        const size = Buffer.byteLength(JSON.stringify(arrived));
        assert.ok(size < SMALL_SNAPSHOT + added, `the snapshot is ${size} bytes, more than ${SMALL_SNAPSHOT} and the ${added} its texts may add`);
        await hugShown(partner);
      }));
  }
});

describe('a relay that floods the program with gestures', () => {
  let display;
  before(async () => {
    display = await startDisplay();
  });
  after(async () => {
    await display?.stop();
  });

  it('acknowledges a hug that follows 100,000 gestures after no more acknowledgements than the held gestures need', () =>
    withPartner(display, async ({ copy, relay, me, partner }) => {
      const pairId = (await copy.snapshot()).paired.id;
      const at = Date.now();
      for (let n = 0; n < 100_000; n++) {
        relay.push(me, { type: 'action.received', action: { id: randomUUID(), pairId, kind: 'water', at, expires: at + 600_000 } });
      }
      const hug = randomUUID();
      assert.equal((await partner.request({ op: 'action.send', id: hug, kind: 'hug' })).ok, true);
      await copy.until((s) => s.actions.some((a) => a.id === hug), 'the hug held', 120_000);

      // The program's "received" acknowledgements that reach the relay from then on, in order,
      // until the hug's: at most the eight already out when it came, then the other gestures
      // the page holds (it keeps 20).
      const most = 8 + 19;
      const isReceived = ({ user, message }) => user === me && message.op === 'action.ack' && message.phase === 'received';
      const others = [];
      let read = relay.log.length;
      let acknowledged = relay.log.some((e) => isReceived(e) && e.message.id === hug);
      await waitFor(
        () => {
          for (; read < relay.log.length && !acknowledged; read++) {
            const entry = relay.log[read];
            if (!isReceived(entry)) continue;
            if (entry.message.id === hug) acknowledged = true;
            else others.push(entry.message.id);
          }
          return acknowledged || others.length > most;
        },
        { what: "the hug's acknowledgement", timeout: 120_000, interval: 200 },
      );
      assert.ok(acknowledged && others.length <= most, `${others.length} acknowledgements went out after the hug came and before its own`);
      await partner.next('action.ack', (m) => m.id === hug && m.phase === 'received');
    }));
});
