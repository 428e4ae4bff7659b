// Pairing: a code that one user makes, a request made with it, the owner's
// confirmation or refusal, the requester's cancellation, and the end of a pair.
import { randomInt, randomUUID } from 'node:crypto';
import { eightDigits, refuse, uuid } from './checks.mjs';
import { newRoom } from './room.mjs';

const CODE_LIFETIME_MS = 10 * 60_000;

/** The pairing operations; `ctx` gives the clock, the pairs, the sending and the pushes. */
export function pairingOps(ctx) {
  const codes = new Map(); // code -> { owner, expires }
  const { send } = ctx;
  /** The pending request that `u` owns with that id: only its owner confirms or rejects it. */
  const ownRequest = (u, id) => {
    const request = u.request;
    if (!request || request.id !== id || request.owner !== u) refuse('INVALID');
    return request;
  };
  return {
    'pair.create': {
      unpaired: true,
      fields: {},
      run(u) {
        if (u.pairId) refuse('PAIRED');
        const code = String(randomInt(0, 100_000_000)).padStart(8, '0');
        const expires = ctx.now() + CODE_LIFETIME_MS;
        codes.set(code, { owner: u, expires });
        return { after: () => send(u, { type: 'pair.code', code, expires }) };
      },
    },
    'pair.request': {
      unpaired: true,
      fields: { code: eightDigits },
      run(u, m) {
        const entry = codes.get(m.code);
        if (!entry || entry.expires <= ctx.now() || entry.owner === u) refuse('CODE_EXPIRED');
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
    },
    'pair.confirm': {
      unpaired: true,
      fields: { requestId: uuid },
      run(u, m) {
        const request = ownRequest(u, m.requestId);
        const pair = { id: randomUUID(), users: [request.owner, request.requester], days: [], mailbox: [], room: newRoom(), game: null, gamesPlayed: 0 };
        ctx.pairs.set(pair.id, pair);
        for (const x of pair.users) Object.assign(x, { pairId: pair.id, request: null, reads: [], replied: [] });
        for (const [code, entry] of codes) if (pair.users.includes(entry.owner)) codes.delete(code);
        return { after: () => ctx.pushState(u, { letters: true }) };
      },
    },
    'pair.reject': {
      unpaired: true,
      fields: { requestId: uuid },
      run(u, m) {
        const request = ownRequest(u, m.requestId);
        request.owner.request = request.requester.request = null;
        return {
          after: () => {
            send(request.requester, { type: 'pair.pending', request: null, reason: 'rejected' });
            send(request.owner, { type: 'pair.pending', request: null });
          },
        };
      },
    },
    'pair.cancel': {
      unpaired: true,
      fields: {},
      run(u) {
        const request = u.request;
        if (!request || request.requester !== u) refuse('INVALID');
        request.owner.request = request.requester.request = null;
        return { after: () => [u, request.owner].forEach((x) => send(x, { type: 'pair.pending', request: null })) };
      },
    },
    'pair.revoke': {
      fields: {},
      run(u, m, pair, peer) {
        ctx.pairs.delete(pair.id);
        u.pairId = peer.pairId = null;
        return {
          push: false,
          after: () =>
            [u, peer].forEach((x) => {
              send(x, { type: 'pair.revoked' });
              send(x, ctx.stateOf(x));
            }),
        };
      },
    },
  };
}
