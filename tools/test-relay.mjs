#!/usr/bin/env node
// A TEST DOUBLE of the relay server, for tests and for trying two copies on
// one machine. It is not the real service: it listens on loopback only, keeps
// everything in memory (a restart forgets every user, pairing and letter),
// and its AI assistant is a fixed stand-in (test-relay/assistant.mjs). It
// answers every operation the program sends, checking each one's fields with
// its own rules (test-relay/checks.mjs), and refuses what a relay refuses.
// This file holds the connections, the identity rule and the test controls;
// each group of operations is an `ops` table of its own in test-relay/.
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
import { randomUUID } from 'node:crypto';
import { createRequire } from 'node:module';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { Refusal, record, refuse } from './test-relay/checks.mjs';
import { actionOps, lettersOf } from './test-relay/actions.mjs';
import { dayOps } from './test-relay/days.mjs';
import { gameOps, gameView } from './test-relay/game.mjs';
import { pairingOps } from './test-relay/pairing.mjs';
import { placeOps, placeView } from './test-relay/places.mjs';
import { defaultProfile, isQuiet, presenceOps, settle } from './test-relay/presence.mjs';
import { reportOps } from './test-relay/reports.mjs';
import { roomOps, roomView } from './test-relay/room.mjs';
import { petOps, relayDay } from './test-relay/shared-pet.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const { WebSocketServer } = createRequire(path.join(here, '../web/package.json'))('ws');

export const DEFAULT_PORT = 4318;
export const PROTOCOL = 7;
export { weatherFor } from './test-relay/places.mjs';
export { QUESTION_IDS } from './test-relay/game.mjs';
const AUTH_KEYS = ['op', 'platform', 'protocol', 'receive', 'rid', 'version'];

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

export async function startTestRelay({ port = DEFAULT_PORT, host = '127.0.0.1', quiet = true, trace = null } = {}) {
  const users = [];
  const pairs = new Map(); // pair id -> { id, users: [a, b], days, mailbox, room, game, gamesPlayed }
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
  const settled = (u) => settle(u, now());
  const available = (u) => online(u) && u.receive && !u.dnd && !isQuiet(settled(u).profile);
  const send = (u, message) => {
    if (!online(u)) return;
    u.socket.send(JSON.stringify(message));
    trace?.('out', u.id, message);
  };

  function stateOf(u) {
    const peer = partnerOf(u);
    const pair = pairOf(u);
    const state = {
      type: 'state',
      dnd: u.dnd,
      receive: u.receive,
      paired: pair ? { id: pair.id, peerId: peer.id } : null,
      profile: settled(u).profile,
      days: pair ? pair.days : [],
      place: placeView(u.place, now()),
      peerOnline: online(peer),
      peerAvailable: available(peer),
    };
    if (pair) {
      state.peerProfile = settled(peer).profile;
      state.peerPlace = placeView(peer.place, now());
      state.room = roomView(pair, u.id, peer.id, today());
      if (pair.game) {
        if (['invited', 'playing'].includes(pair.game.phase) && pair.game.expires <= now()) pair.game.phase = 'cancelled';
        state.game = gameView(pair.game, u.id);
      }
    }
    return state;
  }

  const lettersFor = (u) => lettersOf(pairOf(u), u, now());

  /** Pushes the state (and the letters while paired) to a user and the partner. */
  function pushState(u, { letters = false, partner = true } = {}) {
    for (const x of partner ? [u, partnerOf(u)] : [u]) {
      if (!online(x)) continue;
      send(x, stateOf(x));
      if (letters && x.pairId) send(x, lettersFor(x));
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

  // Operations of a pair refuse with NOT_PAIRED before they run; those marked `unpaired` run alone.
  const ctx = { now, today, later, pairs, send, online, available, stateOf, pushState, pushPair, lettersOf: lettersFor };
  const ops = {
    ...pairingOps(ctx),
    ...presenceOps(ctx),
    ...actionOps(ctx),
    ...dayOps(),
    ...placeOps(ctx),
    ...gameOps(ctx),
    ...roomOps(ctx),
    ...petOps(ctx),
    ...reportOps(),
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
