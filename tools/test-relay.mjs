#!/usr/bin/env node
// A TEST DOUBLE of the relay server, for tests and for trying two copies on
// one machine. It is not the real service: it keeps everything in memory,
// knows only the operations the main road needs (pairing, presence, profiles,
// gestures, letters) and answers every other operation with "INVALID".
//
// It listens on loopback only. Since the opening message carries no identity,
// a new connection takes over the user that has been offline longest (so a
// copy that reconnects gets its own pairing back), or a new user when none is
// offline; `nextUser(id)` forces the choice.
//
//   node tools/test-relay.mjs [--port 4318]
//
// From a test: `const relay = await startTestRelay({ port: 0 })`, then
// `relay.users`, `relay.push`, `relay.drop`, `relay.withhold`, `relay.delay`,
// `relay.refuseAuth`, `relay.log` and `relay.close()`.
import { randomInt, randomUUID } from 'node:crypto';
import { createRequire } from 'node:module';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
const { WebSocketServer } = createRequire(path.join(here, '../web/package.json'))('ws');

export const DEFAULT_PORT = 4318;
export const PROTOCOL = 7;
const AUTH_KEYS = ['op', 'platform', 'protocol', 'receive', 'rid', 'version'];
const CODE_LIFETIME_MS = 10 * 60_000;
const GESTURE_LIFETIME_MS = 10 * 60_000;
const LETTER_LIFETIME_MS = 7 * 24 * 60 * 60_000;

const isLetter = (kind) => kind.startsWith('note') || kind.startsWith('card') || kind === 'drawing';
const isQuiet = (profile) => profile.activity === 'meeting' || profile.activity === 'rest';

function defaultProfile(n) {
  return { avatar: 'cloud', nickname: `用户${n}`, color: 'peach', mood: 'normal', activity: 'free', expires: 0, updated: 0 };
}

/** Why an auth message is refused, or null when it is acceptable. */
export function checkAuth(message) {
  if (typeof message !== 'object' || message === null) return 'not an object';
  const keys = Object.keys(message).sort();
  if (keys.join() !== AUTH_KEYS.join()) return `keys ${keys.join()}`;
  if (message.op !== 'auth' || message.rid !== 'auth') return 'op or rid';
  if (message.protocol !== PROTOCOL) return `protocol ${message.protocol}`;
  if (typeof message.receive !== 'boolean') return 'receive';
  if (typeof message.platform !== 'string' || typeof message.version !== 'string') return 'platform or version';
  return null;
}

export async function startTestRelay({ port = DEFAULT_PORT, host = '127.0.0.1', quiet = true } = {}) {
  const users = [];
  const pairs = new Map(); // pair id -> { id, users: [a, b], days: [], mailbox: [] }
  const codes = new Map(); // code -> { owner, expires }
  const senders = new Map(); // action id -> sending user
  const log = []; // { user, message } for every client message after the auth
  const withheld = new Map(); // op -> count of results to withhold
  const delayed = new Map(); // op -> ms
  let refusal = null;
  let forcedUser = null;
  const say = (...a) => quiet || console.log('[test-relay]', ...a);

  const wss = new WebSocketServer({ host, port, path: '/ws' });
  await new Promise((resolve, reject) => {
    wss.once('listening', resolve);
    wss.once('error', reject);
  });

  const partnerOf = (u) => (u.pairId ? pairs.get(u.pairId).users.find((x) => x !== u) : undefined);
  const online = (u) => u?.socket !== null && u?.socket !== undefined;
  const available = (u) => online(u) && u.receive && !u.dnd && !isQuiet(u.profile);
  const send = (u, message) => {
    if (online(u)) u.socket.send(JSON.stringify(message));
  };

  function stateOf(u) {
    const peer = partnerOf(u);
    const pair = u.pairId ? pairs.get(u.pairId) : undefined;
    return {
      type: 'state',
      dnd: u.dnd,
      receive: u.receive,
      paired: pair ? { id: pair.id, peerId: peer.id } : null,
      profile: u.profile,
      days: pair ? pair.days : [],
      peerProfile: peer?.profile,
      peerOnline: online(peer),
      peerAvailable: available(peer),
    };
  }

  function lettersOf(u) {
    const pair = pairs.get(u.pairId);
    const now = Date.now();
    pair.mailbox = pair.mailbox.filter((l) => l.action.expires > now);
    return {
      type: 'letters.sync',
      actions: pair.mailbox.filter((l) => l.to === u).map((l) => l.action),
      reads: u.reads,
      replied: u.replied,
    };
  }

  /** Pushes the state (and the letters while paired) to a user and the partner. */
  function pushState(u, { letters = false, partner = true } = {}) {
    for (const x of partner ? [u, partnerOf(u)] : [u]) {
      if (!online(x)) continue;
      send(x, stateOf(x));
      if (letters && x.pairId) send(x, lettersOf(x));
    }
  }

  function userFor() {
    if (forcedUser !== null) {
      const id = forcedUser;
      forcedUser = null;
      let u = users.find((x) => x.id === id);
      if (!u) users.push((u = newUser(id)));
      return u;
    }
    const offline = users.filter((u) => !online(u)).sort((a, b) => a.lastSeen - b.lastSeen);
    if (offline.length > 0) return offline[0];
    const u = newUser(`user-${users.length + 1}`);
    users.push(u);
    return u;
  }

  function newUser(id) {
    return {
      id,
      socket: null,
      lastSeen: 0,
      auth: null,
      dnd: false,
      receive: true,
      profile: defaultProfile(users.length + 1),
      pairId: null,
      request: null,
      reads: [],
      replied: [],
      waiting: [], // gestures kept for this user while offline
    };
  }

  const ops = {
    'pair.create'(u) {
      if (u.pairId) return { error: 'PAIRED' };
      const code = String(randomInt(0, 100_000_000)).padStart(8, '0');
      const expires = Date.now() + CODE_LIFETIME_MS;
      codes.set(code, { owner: u, expires });
      return { after: () => send(u, { type: 'pair.code', code, expires }) };
    },
    'pair.request'(u, m) {
      const entry = codes.get(m.code);
      if (!entry || entry.expires <= Date.now() || entry.owner === u) return { error: 'CODE_EXPIRED' };
      if (u.pairId || entry.owner.pairId) return { error: 'PAIRED' };
      if (entry.owner.request || u.request) return { error: 'WAITING' };
      const request = { id: randomUUID(), phrase: '晴天', owner: entry.owner, requester: u };
      entry.owner.request = u.request = request;
      return {
        after: () => {
          send(u, { type: 'pair.pending', request: { id: request.id, role: 'requester', phrase: request.phrase } });
          send(entry.owner, { type: 'pair.pending', request: { id: request.id, role: 'owner', phrase: request.phrase } });
        },
      };
    },
    'pair.confirm'(u, m) {
      const request = u.request;
      if (!request || request.id !== m.requestId || request.owner !== u) return { error: 'INVALID' };
      const pair = { id: randomUUID(), users: [request.owner, request.requester], days: [], mailbox: [] };
      pairs.set(pair.id, pair);
      for (const x of pair.users) Object.assign(x, { pairId: pair.id, request: null, reads: [], replied: [] });
      for (const [code, entry] of codes) if (pair.users.includes(entry.owner)) codes.delete(code);
      return { after: () => pushState(u, { letters: true }) };
    },
    'pair.reject'(u, m) {
      const request = u.request;
      if (!request || request.id !== m.requestId || request.owner !== u) return { error: 'INVALID' };
      request.owner.request = request.requester.request = null;
      return {
        after: () => {
          send(request.requester, { type: 'pair.pending', request: null, reason: 'rejected' });
          send(request.owner, { type: 'pair.pending', request: null });
        },
      };
    },
    'pair.cancel'(u) {
      const request = u.request;
      if (!request || request.requester !== u) return { error: 'INVALID' };
      request.owner.request = request.requester.request = null;
      return { after: () => [u, request.owner].forEach((x) => send(x, { type: 'pair.pending', request: null })) };
    },
    'pair.revoke'(u) {
      const peer = partnerOf(u);
      if (!peer) return { error: 'NOT_PAIRED' };
      pairs.delete(u.pairId);
      u.pairId = peer.pairId = null;
      return {
        after: () =>
          [u, peer].forEach((x) => {
            send(x, { type: 'pair.revoked' });
            send(x, stateOf(x));
          }),
      };
    },
    'dnd.set'(u, m) {
      u.dnd = m.value === true;
      return { after: () => pushState(u) };
    },
    'receive.set'(u, m) {
      u.receive = m.value === true;
      return { after: () => pushState(u) };
    },
    'profile.set'(u, m) {
      const now = Date.now();
      u.profile = { ...u.profile, ...m.profile, expires: now + m.duration * 60_000, updated: now };
      return { after: () => pushState(u) };
    },
    'profile.quick'(u, m) {
      const now = Date.now();
      u.profile = { ...u.profile, ...(m.mood ? { mood: m.mood } : {}), ...(m.activity ? { activity: m.activity } : {}) };
      u.profile.expires = now + 60 * 60_000;
      u.profile.updated = now;
      return { after: () => pushState(u) };
    },
    'action.send'(u, m) {
      const peer = partnerOf(u);
      if (!peer) return { error: 'NOT_PAIRED' };
      if (typeof m.id !== 'string' || typeof m.kind !== 'string') return { error: 'INVALID' };
      const letter = isLetter(m.kind);
      if (!letter && online(peer) && !available(peer)) return { error: 'UNAVAILABLE' };
      const now = Date.now();
      const action = { id: m.id, pairId: u.pairId, kind: m.kind, at: now, expires: now + (letter ? LETTER_LIFETIME_MS : GESTURE_LIFETIME_MS) };
      for (const key of ['text', 'drawing', 'replyTo']) if (m[key] !== undefined) action[key] = m[key];
      senders.set(m.id, u);
      if (typeof m.replyTo === 'string') u.replied = [...u.replied, m.replyTo].slice(-20);
      const phase = online(peer) ? 'accepted' : 'stored';
      if (letter) pairs.get(u.pairId).mailbox.push({ to: peer, action });
      else if (!online(peer)) peer.waiting.push(action);
      return {
        phase,
        after: () => {
          if (!online(peer)) return;
          if (letter) send(peer, lettersOf(peer));
          else send(peer, { type: 'action.received', action });
        },
      };
    },
    'action.ack'(u, m) {
      const sender = senders.get(m.id);
      if (!sender || sender === u || (m.phase !== 'received' && m.phase !== 'shown')) return { error: 'INVALID' };
      const pair = u.pairId ? pairs.get(u.pairId) : undefined;
      if (m.phase === 'shown' && pair?.mailbox.some((l) => l.to === u && l.action.id === m.id) && !u.reads.includes(m.id)) {
        u.reads = [...u.reads, m.id];
      }
      return { after: () => send(sender, { type: 'action.ack', id: m.id, phase: m.phase }) };
    },
    'letter.delete'(u, m) {
      const pair = u.pairId ? pairs.get(u.pairId) : undefined;
      if (!pair) return { error: 'NOT_PAIRED' };
      pair.mailbox = pair.mailbox.filter((l) => !(l.to === u && l.action.id === m.id));
      return { after: () => send(u, lettersOf(u)) };
    },
    'diagnostic.report'() {
      return { ticket: `T-${randomInt(100_000, 999_999)}` };
    },
    'telemetry.record'() {
      return {};
    },
  };

  function answer(u, m) {
    const handler = Object.hasOwn(ops, m.op) ? ops[m.op] : null;
    const outcome = handler ? handler(u, m) : { error: 'INVALID' };
    const { after, error, ...fields } = outcome;
    const result = error
      ? { type: 'result', rid: m.rid, ok: false, error, traceId: randomUUID() }
      : { type: 'result', rid: m.rid, ok: true, ...fields };
    const deliver = () => {
      send(u, result);
      after?.();
    };
    const withhold = withheld.get(m.op) ?? 0;
    if (withhold > 0) {
      withheld.set(m.op, withhold - 1);
      after?.();
      return;
    }
    const ms = delayed.get(m.op);
    if (ms) setTimeout(deliver, ms);
    else deliver();
  }

  wss.on('connection', (socket) => {
    let user = null;
    socket.send(JSON.stringify({ type: 'auth.challenge', nonce: randomUUID() }));
    socket.on('message', (data, binary) => {
      if (binary) return;
      let m;
      try {
        m = JSON.parse(data.toString());
      } catch {
        return;
      }
      if (user === null) {
        const problem = checkAuth(m);
        if (problem) {
          say('auth refused:', problem);
          socket.send(JSON.stringify({ type: 'result', rid: 'auth', ok: false, error: 'UPDATE_REQUIRED', traceId: randomUUID() }));
          socket.close();
          return;
        }
        if (refusal) {
          const r = refusal;
          refusal = null;
          socket.send(JSON.stringify({ type: 'result', rid: 'auth', ok: false, ...r }));
          return; // the connection stays open without a state
        }
        user = userFor();
        if (online(user)) user.socket.terminate();
        user.socket = socket;
        user.auth = m;
        user.receive = m.receive;
        say(`${user.id} connected`);
        socket.send(JSON.stringify({ type: 'result', rid: 'auth', ok: true }));
        pushState(user, { letters: true, partner: false });
        const peer = partnerOf(user);
        if (online(peer)) send(peer, stateOf(peer));
        for (const action of user.waiting.splice(0)) send(user, { type: 'action.received', action });
        return;
      }
      log.push({ user: user.id, message: m });
      if (typeof m.rid === 'string') answer(user, m);
    });
    socket.on('close', () => {
      if (!user || user.socket !== socket) return;
      user.socket = null;
      user.lastSeen = Date.now();
      say(`${user.id} left`);
      const peer = partnerOf(user);
      if (online(peer)) send(peer, stateOf(peer));
    });
  });

  const address = wss.address();
  return {
    port: address.port,
    url: `http://127.0.0.1:${address.port}`,
    users,
    log,
    /** The user of that id, or undefined. */
    user: (id) => users.find((u) => u.id === id),
    online: (id) => online(users.find((u) => u.id === id)),
    /** Sends any message to a user's current connection. */
    push(id, message) {
      send(users.find((u) => u.id === id), message);
    },
    /** Ends a user's connection abruptly, as a lost network would. */
    drop(id) {
      users.find((u) => u.id === id)?.socket?.terminate();
    },
    /** Never answers the next `count` requests with this op (their effects still happen). */
    withhold(op, count = 1) {
      withheld.set(op, (withheld.get(op) ?? 0) + count);
    },
    /** Answers requests with this op only after `ms`. */
    delay(op, ms) {
      delayed.set(op, ms);
    },
    /** Refuses the next acceptable auth message with this `error` and `traceId`. */
    refuseAuth(fields = { error: 'UNAUTHORIZED', traceId: randomUUID() }) {
      refusal = fields;
    },
    /** The next connection becomes this user. */
    nextUser(id) {
      forcedUser = id;
    },
    close() {
      for (const client of wss.clients) client.terminate();
      return new Promise((resolve) => wss.close(resolve));
    },
  };
}

if (process.argv[1] && path.resolve(process.argv[1]) === fileURLToPath(import.meta.url)) {
  const i = process.argv.indexOf('--port');
  const port = i > 0 ? Number(process.argv[i + 1]) : DEFAULT_PORT;
  const relay = await startTestRelay({ port, quiet: false });
  console.log(`test relay listening on ws://127.0.0.1:${relay.port}/ws (settings "server": "${relay.url}")`);
}
