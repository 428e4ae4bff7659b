// Gestures and letters: a gesture goes live to a partner who is there and
// receiving; a letter waits in the pair's mailbox for up to a week. Both are
// acknowledged back to their sender.
import { actionKinds, drawing, oneOf, optional, refuse, textUpTo, uuid } from './checks.mjs';

const GESTURE_LIFETIME_MS = 10 * 60_000;
const LETTER_LIFETIME_MS = 7 * 24 * 60 * 60_000;

const isLetter = (kind) => kind.startsWith('note') || kind.startsWith('card') || kind === 'drawing';

/** The "letters.sync" for one user of the pair; drops the letters that have expired. */
export function lettersOf(pair, u, now) {
  pair.mailbox = pair.mailbox.filter((l) => l.action.expires > now);
  return {
    type: 'letters.sync',
    actions: pair.mailbox.filter((l) => l.to === u).map((l) => l.action),
    reads: u.reads,
    replied: u.replied,
  };
}

/** The operations on actions; `ctx` gives the clock, presence, the sending and the letters. */
export function actionOps(ctx) {
  const senders = new Map(); // action id -> sending user
  const { send } = ctx;
  return {
    'action.send': {
      fields: { id: uuid, kind: oneOf(actionKinds), text: optional(textUpTo(480)), drawing: optional(drawing), replyTo: optional(uuid) },
      run(u, m, pair, peer) {
        if ((m.kind === 'drawing') !== (m.drawing !== undefined) || senders.has(m.id)) refuse('INVALID');
        const letter = isLetter(m.kind);
        // Gestures are live: they go only to a partner who is there and receiving.
        if (!letter && !ctx.online(peer)) refuse('OFFLINE');
        if (!letter && !ctx.available(peer)) refuse('UNAVAILABLE');
        const at = ctx.now();
        const action = { id: m.id, pairId: pair.id, kind: m.kind, at, expires: at + (letter ? LETTER_LIFETIME_MS : GESTURE_LIFETIME_MS) };
        for (const key of ['text', 'drawing', 'replyTo']) if (m[key] !== undefined) action[key] = m[key];
        senders.set(m.id, u);
        if (m.replyTo !== undefined) u.replied = [...u.replied, m.replyTo].slice(-20);
        if (letter) pair.mailbox.push({ to: peer, action });
        return {
          push: false,
          // "stored": kept for a partner who is away; a present one gets it at once.
          phase: ctx.online(peer) ? 'accepted' : 'stored',
          after: () => {
            if (letter) send(peer, ctx.lettersOf(peer));
            else send(peer, { type: 'action.received', action });
            if (m.replyTo !== undefined) send(u, ctx.lettersOf(u));
          },
        };
      },
    },
    'action.ack': {
      fields: { id: uuid, phase: oneOf(['received', 'shown']) },
      run(u, m, pair, peer) {
        if (senders.get(m.id) !== peer) refuse('INVALID');
        if (m.phase === 'shown' && pair.mailbox.some((l) => l.to === u && l.action.id === m.id) && !u.reads.includes(m.id)) {
          u.reads = [...u.reads, m.id];
        }
        return { push: false, after: () => send(peer, { type: 'action.ack', id: m.id, phase: m.phase }) };
      },
    },
    'letter.delete': {
      fields: { id: uuid },
      run(u, m, pair) {
        if (!pair.mailbox.some((l) => l.to === u && l.action.id === m.id)) refuse('INVALID');
        pair.mailbox = pair.mailbox.filter((l) => !(l.to === u && l.action.id === m.id));
        u.reads = u.reads.filter((id) => id !== m.id);
        return { push: false, after: () => send(u, ctx.lettersOf(u)) };
      },
    },
  };
}
