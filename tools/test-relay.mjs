#!/usr/bin/env node
// A TEST DOUBLE of the relay server, for tests and for trying two copies on
// one machine. It is not the real service: it listens on loopback only, keeps
// everything in memory (a restart forgets every user, pairing and letter),
// and its AI assistant is a fixed stand-in (test-relay/assistant.mjs). It
// answers every operation the program sends, checking each one's fields with
// its own rules (test-relay/checks.mjs), and refuses what a relay refuses.
//
// Identity: the opening message carries none. While one user is online and
// paired, a new connection is its partner, so two copies never swap places
// while one of them stays connected. Otherwise a new connection takes over
// the user that has been offline longest (so a copy that reconnects gets its
// own pairing back), or a new user when none is offline; `nextUser(id)`
// forces the choice. The one case left to chance: when both partners are
// away at once, the first to come back is taken for the one that left first.
//
//   node tools/test-relay.mjs [--port 4318]
//
// From a test: `const relay = await startTestRelay({ port: 0 })`, then
// `relay.users`, `relay.pairs`, `relay.push`, `relay.drop`, `relay.withhold`,
// `relay.delay`, `relay.refuseAuth`, `relay.log`, `relay.refusals` and
// `relay.close()`. A benchmark may pass `trace(event, userId, message)`: it is
// told of each client message as it arrives ('in') and of each message sent
// ('out'), so it can time the relay's own share of a message's road.
import { randomInt, randomUUID } from 'node:crypto';
import { createRequire } from 'node:module';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import {
  Refusal,
  actionKinds,
  activities,
  bool,
  day,
  drawing,
  eightDigits,
  moods,
  oneOf,
  optional,
  record,
  refuse,
  sentProfile,
  shape,
  textUpTo,
  uuid,
} from './test-relay/checks.mjs';
import { gameOps, gameView } from './test-relay/game.mjs';
import { cityIds, placeView } from './test-relay/places.mjs';
import { dropDaySuggestion, newRoom, roomOps, roomView } from './test-relay/room.mjs';
import { petOps, relayDay } from './test-relay/shared-pet.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const { WebSocketServer } = createRequire(path.join(here, '../web/package.json'))('ws');

export const DEFAULT_PORT = 4318;
export const PROTOCOL = 7;
export { weatherFor } from './test-relay/places.mjs';
export { QUESTION_IDS } from './test-relay/game.mjs';
const AUTH_KEYS = ['op', 'platform', 'protocol', 'receive', 'rid', 'version'];
const CODE_LIFETIME_MS = 10 * 60_000;
const GESTURE_LIFETIME_MS = 10 * 60_000;
const LETTER_LIFETIME_MS = 7 * 24 * 60 * 60_000;
const DAY_LIMIT = 50;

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

const place = (v) => {
  const p = record({ cityId: (x) => (x === null ? null : oneOf(cityIds)(x)), weather: bool, distance: bool }, v);
  if (p.cityId === null && (p.weather || p.distance)) refuse('INVALID');
  return p;
};

export async function startTestRelay({ port = DEFAULT_PORT, host = '127.0.0.1', quiet = true, trace = null } = {}) {
  const users = [];
  const pairs = new Map(); // pair id -> { id, users: [a, b], days, mailbox, room, game, gamesPlayed }
  const codes = new Map(); // code -> { owner, expires }
  const senders = new Map(); // action id -> sending user
  const log = []; // { user, message } for every client message after the auth
  const refusals = []; // { user, op, error } for every refused operation
  const withheld = new Map(); // op -> count of results to withhold
  const delayed = new Map(); // op -> ms
  const timers = new Set();
  let refusal = null;
  let forcedUser = null;
  const say = (...a) => quiet || console.log('[test-relay]', ...a);

  const wss = new WebSocketServer({ host, port, path: '/ws' });
  await new Promise((resolve, reject) => {
    wss.once('listening', resolve);
    wss.once('error', reject);
  });

  const now = () => Date.now();
  const today = () => relayDay(now());
  function later(ms, work) {
    const t = setTimeout(() => {
      timers.delete(t);
      work();
    }, Math.max(0, ms));
    timers.add(t);
  }

  const pairOf = (u) => (u.pairId ? pairs.get(u.pairId) : undefined);
  const partnerOf = (u) => pairOf(u)?.users.find((x) => x !== u);
  const online = (u) => u?.socket !== null && u?.socket !== undefined;
  const available = (u) => online(u) && u.receive && !u.dnd && !isQuiet(settle(u).profile);
  const send = (u, message) => {
    if (!online(u)) return;
    u.socket.send(JSON.stringify(message));
    trace?.('out', u.id, message);
  };

  /** Ends a shared mood and activity whose time is up. */
  function settle(u) {
    if (u.profile.expires > 0 && u.profile.expires <= now()) u.profile = { ...u.profile, mood: 'normal', activity: 'free', expires: 0 };
    return u;
  }

  function stateOf(u) {
    const peer = partnerOf(u);
    const pair = pairOf(u);
    const state = {
      type: 'state',
      dnd: u.dnd,
      receive: u.receive,
      paired: pair ? { id: pair.id, peerId: peer.id } : null,
      profile: settle(u).profile,
      days: pair ? pair.days : [],
      place: placeView(u.place, now()),
      peerOnline: online(peer),
      peerAvailable: available(peer),
    };
    if (pair) {
      state.peerProfile = settle(peer).profile;
      state.peerPlace = placeView(peer.place, now());
      state.room = roomView(pair, u.id, peer.id, today());
      if (pair.game) {
        if (['invited', 'playing'].includes(pair.game.phase) && pair.game.expires <= now()) pair.game.phase = 'cancelled';
        state.game = gameView(pair.game, u.id);
      }
    }
    return state;
  }

  function lettersOf(u) {
    const pair = pairOf(u);
    pair.mailbox = pair.mailbox.filter((l) => l.action.expires > now());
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
  const pushPair = (pair) => pushState(pair.users[0]);

  function userFor() {
    if (forcedUser !== null) {
      const id = forcedUser;
      forcedUser = null;
      let u = users.find((x) => x.id === id);
      if (!u) users.push((u = newUser(id)));
      return u;
    }
    const present = users.filter(online);
    if (present.length === 1) {
      const other = partnerOf(present[0]);
      if (other && !online(other)) return other;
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
      place: { cityId: null, weather: false, distance: false },
      pairId: null,
      request: null,
      reads: [],
      replied: [],
    };
  }

  function setProfile(u, profile, minutes) {
    const at = now();
    u.profile = { ...u.profile, ...profile, expires: at + minutes * 60_000, updated: at };
    later(minutes * 60_000 + 1, () => pushState(settle(u)));
  }

  // Operations of a pair refuse with NOT_PAIRED before they run; the others run alone.
  const paired = (operation) => ({ ...operation, unpaired: false });
  const unpaired = (operation) => ({ ...operation, unpaired: true });

  const ctx = { now, today, later, pushPair };
  const ops = {
    'pair.create': unpaired({
      fields: {},
      run(u) {
        if (u.pairId) refuse('PAIRED');
        const code = String(randomInt(0, 100_000_000)).padStart(8, '0');
        const expires = now() + CODE_LIFETIME_MS;
        codes.set(code, { owner: u, expires });
        return { after: () => send(u, { type: 'pair.code', code, expires }) };
      },
    }),
    'pair.request': unpaired({
      fields: { code: eightDigits },
      run(u, m) {
        const entry = codes.get(m.code);
        if (!entry || entry.expires <= now() || entry.owner === u) refuse('CODE_EXPIRED');
        if (u.pairId || entry.owner.pairId) refuse('PAIRED');
        if (entry.owner.request || u.request) refuse('WAITING');
        const request = { id: randomUUID(), phrase: '晴天', owner: entry.owner, requester: u };
        entry.owner.request = u.request = request;
        return {
          after: () => {
            send(u, { type: 'pair.pending', request: { id: request.id, role: 'requester', phrase: request.phrase } });
            send(entry.owner, { type: 'pair.pending', request: { id: request.id, role: 'owner', phrase: request.phrase } });
          },
        };
      },
    }),
    'pair.confirm': unpaired({
      fields: { requestId: uuid },
      run(u, m) {
        const request = u.request;
        if (!request || request.id !== m.requestId || request.owner !== u) refuse('INVALID');
        const pair = { id: randomUUID(), users: [request.owner, request.requester], days: [], mailbox: [], room: newRoom(), game: null, gamesPlayed: 0 };
        pairs.set(pair.id, pair);
        for (const x of pair.users) Object.assign(x, { pairId: pair.id, request: null, reads: [], replied: [] });
        for (const [code, entry] of codes) if (pair.users.includes(entry.owner)) codes.delete(code);
        return { after: () => pushState(u, { letters: true }) };
      },
    }),
    'pair.reject': unpaired({
      fields: { requestId: uuid },
      run(u, m) {
        const request = u.request;
        if (!request || request.id !== m.requestId || request.owner !== u) refuse('INVALID');
        request.owner.request = request.requester.request = null;
        return {
          after: () => {
            send(request.requester, { type: 'pair.pending', request: null, reason: 'rejected' });
            send(request.owner, { type: 'pair.pending', request: null });
          },
        };
      },
    }),
    'pair.cancel': unpaired({
      fields: {},
      run(u) {
        const request = u.request;
        if (!request || request.requester !== u) refuse('INVALID');
        request.owner.request = request.requester.request = null;
        return { after: () => [u, request.owner].forEach((x) => send(x, { type: 'pair.pending', request: null })) };
      },
    }),
    'pair.revoke': paired({
      fields: {},
      run(u, m, pair, peer) {
        pairs.delete(pair.id);
        u.pairId = peer.pairId = null;
        return {
          push: false,
          after: () =>
            [u, peer].forEach((x) => {
              send(x, { type: 'pair.revoked' });
              send(x, stateOf(x));
            }),
        };
      },
    }),
    'dnd.set': unpaired({
      fields: { value: bool },
      run(u, m) {
        u.dnd = m.value;
        return { after: () => pushState(u) };
      },
    }),
    'receive.set': unpaired({
      fields: { value: bool },
      run(u, m) {
        u.receive = m.value;
        return { after: () => pushState(u) };
      },
    }),
    'profile.set': unpaired({
      fields: { profile: sentProfile, duration: oneOf([30, 60, 120, 480]) },
      run(u, m) {
        setProfile(u, m.profile, m.duration);
        return { after: () => pushState(u) };
      },
    }),
    'profile.quick': unpaired({
      fields: { mood: optional(oneOf(moods)), activity: optional(oneOf(activities)) },
      run(u, m) {
        if (m.mood === undefined && m.activity === undefined) refuse('INVALID');
        setProfile(u, m, 60);
        return { after: () => pushState(u) };
      },
    }),
    'action.send': paired({
      fields: { id: uuid, kind: oneOf(actionKinds), text: optional(textUpTo(480)), drawing: optional(drawing), replyTo: optional(uuid) },
      run(u, m, pair, peer) {
        if ((m.kind === 'drawing') !== (m.drawing !== undefined) || senders.has(m.id)) refuse('INVALID');
        const letter = isLetter(m.kind);
        // Gestures are live: they go only to a partner who is there and receiving.
        if (!letter && !online(peer)) refuse('OFFLINE');
        if (!letter && !available(peer)) refuse('UNAVAILABLE');
        const at = now();
        const action = { id: m.id, pairId: pair.id, kind: m.kind, at, expires: at + (letter ? LETTER_LIFETIME_MS : GESTURE_LIFETIME_MS) };
        for (const key of ['text', 'drawing', 'replyTo']) if (m[key] !== undefined) action[key] = m[key];
        senders.set(m.id, u);
        if (m.replyTo !== undefined) u.replied = [...u.replied, m.replyTo].slice(-20);
        if (letter) pair.mailbox.push({ to: peer, action });
        return {
          push: false,
          // "stored": kept for a partner who is away; a present one gets it at once.
          phase: online(peer) ? 'accepted' : 'stored',
          after: () => {
            if (letter) send(peer, lettersOf(peer));
            else send(peer, { type: 'action.received', action });
            if (m.replyTo !== undefined) send(u, lettersOf(u));
          },
        };
      },
    }),
    'action.ack': paired({
      fields: { id: uuid, phase: oneOf(['received', 'shown']) },
      run(u, m, pair, peer) {
        if (senders.get(m.id) !== peer) refuse('INVALID');
        if (m.phase === 'shown' && pair.mailbox.some((l) => l.to === u && l.action.id === m.id) && !u.reads.includes(m.id)) {
          u.reads = [...u.reads, m.id];
        }
        return { push: false, after: () => send(peer, { type: 'action.ack', id: m.id, phase: m.phase }) };
      },
    }),
    'letter.delete': paired({
      fields: { id: uuid },
      run(u, m, pair) {
        if (!pair.mailbox.some((l) => l.to === u && l.action.id === m.id)) refuse('INVALID');
        pair.mailbox = pair.mailbox.filter((l) => !(l.to === u && l.action.id === m.id));
        u.reads = u.reads.filter((id) => id !== m.id);
        return { push: false, after: () => send(u, lettersOf(u)) };
      },
    }),
    'day.add': paired({
      fields: { day },
      run(u, m, pair) {
        if (pair.days.length >= DAY_LIMIT) refuse('ROOM_LIMIT');
        pair.days.push({ ...m.day, id: randomUUID(), accepted: false, creator: u.id });
        dropDaySuggestion(pair.room, u.id, m.day);
      },
    }),
    'day.accept': paired({
      fields: { id: uuid },
      run(u, m, pair) {
        const stored = pair.days.find((d) => d.id === m.id);
        if (!stored || stored.accepted || stored.creator === u.id) refuse('ROOM_INVALID');
        stored.accepted = true;
      },
    }),
    'day.remove': paired({
      fields: { id: uuid },
      run(u, m, pair) {
        if (!pair.days.some((d) => d.id === m.id)) refuse('ROOM_INVALID');
        pair.days = pair.days.filter((d) => d.id !== m.id);
      },
    }),
    'place.set': unpaired({
      fields: { place },
      run(u, m) {
        u.place = m.place;
        return { after: () => pushState(u) };
      },
    }),
    ...gameOps(ctx),
    ...roomOps(ctx),
    ...petOps(ctx),
    'diagnostic.report': unpaired({
      fields: { category: oneOf(['connection', 'message', 'game', 'display', 'other']), traceId: optional(uuid) },
      run: () => ({ ticket: `T-${randomInt(100_000, 999_999)}` }),
    }),
    'telemetry.record': unpaired({
      fields: { id: uuid, event: oneOf(['client.error']), code: oneOf(['CLIENT_ERROR', 'UNHANDLED_REJECTION']) },
      run: () => ({}),
    }),
  };

  /** Runs one operation: its fields, the pairing it needs, its effects. */
  function outcomeOf(u, m) {
    try {
      const operation = Object.hasOwn(ops, m.op) ? ops[m.op] : refuse('INVALID');
      const { op, rid, ...rest } = m;
      const fields = record(operation.fields, rest);
      const pair = pairOf(u);
      if (!operation.unpaired && !pair) refuse('NOT_PAIRED');
      const outcome = operation.run(u, fields, pair, pair && partnerOf(u)) ?? {};
      if (operation.unpaired || outcome.push === false) return outcome;
      // Everything pair-scoped reaches both partners through a fresh state.
      const { after } = outcome;
      return { ...outcome, after: () => (after?.(), pushState(u)) };
    } catch (e) {
      if (e instanceof Refusal) return { error: e.code };
      // A fault of this double: refused (and so seen by the tests) rather than ending the process.
      console.error('[test-relay]', m.op, e);
      return { error: 'INVALID' };
    }
  }

  function answer(u, m) {
    const { after, error, push, ...fields } = outcomeOf(u, m);
    const result = error
      ? { type: 'result', rid: m.rid, ok: false, error, traceId: randomUUID() }
      : { type: 'result', rid: m.rid, ok: true, ...fields };
    if (error) {
      refusals.push({ user: u.id, op: m.op, error });
      say(`${u.id} ${m.op}: ${error}`);
    }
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
    if (ms) later(ms, deliver);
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
        return;
      }
      log.push({ user: user.id, message: m });
      trace?.('in', user.id, m);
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
    pairs,
    log,
    refusals,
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
      for (const t of timers) clearTimeout(t);
      timers.clear();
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
