// What the page does with each message from the relay (and with the native
// side's "transport.closed").
import { authFailureText } from '../relay/errors';
import { isLetter, isQuiet } from '../relay/record-rules';
import { AUTH_RID, checkServerMessage } from '../relay/server-messages';
import type {
  ActionReceivedMessage,
  LettersSyncMessage,
  PairPendingMessage,
  ResultMessage,
  StateMessage,
} from '../relay/server-messages';
import { gesturesHeldOff, hasExpired, keepActions, withoutExpired } from './actions';
import { scheduleRetry } from './connection';
import { dropUnheldIds, heldIds, storeAcknowledgement } from './receipts';
import { DIAGNOSTIC, recordDiagnostic } from './diagnostics';
import { publish } from './publish';
import { acknowledgeReceived, dropAcknowledgements } from './acknowledgements';
import { rejectAllPending, settle } from './requests';
import { pairScopedReset, reception, setOrRemove, stopRetryTimer, stopWatchdog } from './state';
import type { Manager } from './state';

export const EXPIRY_SWEEP_MS = 1_000;

/** What the user is told when the relay reports on a pairing request or ends the pairing. */
export const PAIRING_NOTICE = {
  pairRejected: '配对请求已拒绝',
  pairExpired: '配对请求已过期',
  pairRevoked: '配对已解除，当前纸条已清理',
} as const;

/**
 * Handles one `wire` event. Every snapshot change happens before the first wait. A
 * message of a known type that fails its check is dropped without a trace, so the
 * messages after it are handled as if it had never come. Not an async function: a
 * suspended call per message, kept until the next publish, was garbage that a flood
 * of relay messages moved into the old generation.
 */
export function handleWire(m: Manager, payload: unknown): Promise<void> {
  try {
    return handle(m, payload);
  } catch (failure) {
    // As from an async function: a fault is a rejection, never a throw into the listener.
    return Promise.reject(failure as Error);
  }
}

function handle(m: Manager, payload: unknown): Promise<void> {
  const message = checkServerMessage(payload);
  if (message === 'malformed') return Promise.resolve();
  // Any other type, perhaps from a newer relay, changes nothing but is published.
  if (message !== 'other') {
    switch (message.type) {
      case 'transport.closed':
        return transportClosed(m);
      case 'result':
        return result(m, message);
      case 'state':
        applyState(m, message);
        break;
      case 'letters.sync':
        if (!lettersSync(m, message)) return Promise.resolve();
        break;
      case 'pair.code':
        setOrRemove(m.snapshot, 'code', message.code);
        break;
      case 'pair.pending':
        pairPending(m, message);
        break;
      case 'pair.revoked':
        pairScopedReset(m.snapshot);
        dropAcknowledgements(m);
        delete m.snapshot.paired;
        m.snapshot.notice = PAIRING_NOTICE.pairRevoked;
        break;
      case 'action.received':
        if (!actionReceived(m, message)) return Promise.resolve();
        break;
      case 'action.ack':
        if (!storeAcknowledgement(m.snapshot, message.id, message.phase)) return Promise.resolve();
        break;
    }
  }
  return publish(m);
}

async function transportClosed(m: Manager): Promise<void> {
  stopWatchdog(m);
  const s = m.snapshot;
  s.connected = false;
  s.peerOnline = false;
  s.peerAvailable = false;
  s.connecting = true;
  recordDiagnostic(m, DIAGNOSTIC.transportError);
  pairScopedReset(s);
  rejectAllPending(m);
  await publish(m);
  scheduleRetry(m);
}

async function result(m: Manager, r: ResultMessage): Promise<void> {
  if (r.rid !== AUTH_RID) {
    settle(m, r);
    return;
  }
  if (r.ok === true) return;
  setOrRemove(m.snapshot, 'traceId', r.traceId);
  m.snapshot.error = authFailureText(r.error);
  recordDiagnostic(m, DIAGNOSTIC.authError, r.traceId);
  await publish(m);
}

function copyPairScopedFromState(m: Manager, msg: StateMessage): void {
  const s = m.snapshot;
  setOrRemove(s, 'place', msg.place);
  setOrRemove(s, 'peerPlace', msg.peerPlace);
  setOrRemove(s, 'game', msg.game);
  setOrRemove(s, 'room', msg.room);
  s.days = msg.days ?? [];
}

function applyState(m: Manager, msg: StateMessage): void {
  stopWatchdog(m);
  const s = m.snapshot;
  const before = s.paired?.id;
  s.connected = true;
  s.connecting = false;
  m.retryCount = 0;
  stopRetryTimer(m);
  s.dnd = msg.dnd;
  s.receive = msg.receive;
  setOrRemove(s, 'profile', msg.profile);
  setOrRemove(s, 'peerOnline', msg.peerOnline);
  setOrRemove(s, 'peerAvailable', msg.peerAvailable);
  setOrRemove(s, 'paired', msg.paired);
  setOrRemove(s, 'peerProfile', msg.peerProfile);
  copyPairScopedFromState(m, msg);
  if (s.paired?.id !== before) {
    pairScopedReset(s);
    copyPairScopedFromState(m, msg);
    m.seenLetters.clear();
    dropAcknowledgements(m);
  }
  if (!s.paired) s.actions = [];
}

/** Applies the relay's letters; false when the message is ignored (not paired). */
function lettersSync(m: Manager, msg: LettersSyncMessage): boolean {
  const s = m.snapshot;
  if (!s.paired) return false;
  const now = m.env.now();
  const pairId = s.paired.id;
  const letters = msg.actions.filter((a) => a.pairId === pairId && !hasExpired(a, now));
  const heldBefore = new Set(s.actions.map((a) => a.id));
  s.actions = [...s.actions.filter((a) => !isLetter(a.kind)), ...letters];
  const held = new Set(s.actions.map((a) => a.id));
  setOrRemove(s, 'reads', msg.reads && heldIds(msg.reads, held));
  s.replied = heldIds(msg.replied ?? [], held);
  const reads = new Set(s.reads ?? []);
  const fresh = letters.filter((a) => !m.seenLetters.has(a.id) && !reads.has(a.id));
  m.seenLetters = new Set(letters.map((a) => a.id));
  if (fresh.length > 0 && !s.dnd && !m.hidden && !isQuiet(s.profile)) {
    s.delivery = { id: m.env.uuid(), at: now, count: fresh.length };
  }
  for (const a of letters) if (!heldBefore.has(a.id)) acknowledgeReceived(m, a.id);
  return true;
}

function pairPending(m: Manager, msg: PairPendingMessage): void {
  setOrRemove(m.snapshot, 'request', msg.request);
  if (msg.reason === 'rejected') m.snapshot.notice = PAIRING_NOTICE.pairRejected;
  else if (msg.reason === 'expired') m.snapshot.notice = PAIRING_NOTICE.pairExpired;
}

/** Keeps a received action unless a drop rule applies; false when it is dropped. */
function actionReceived(m: Manager, msg: ActionReceivedMessage): boolean {
  const s = m.snapshot;
  const a = msg.action;
  const now = m.env.now();
  const dropped =
    !s.connected ||
    !s.paired ||
    a.pairId !== s.paired.id ||
    hasExpired(a, now) ||
    gesturesHeldOff(reception(m)) ||
    isQuiet(s.profile) ||
    s.actions.some((held) => held.id === a.id);
  if (dropped) return false;
  s.actions = keepActions(s.actions, a, now);
  dropUnheldIds(s);
  acknowledgeReceived(m, a.id);
  return true;
}

/** Every second: drop what has expired, with its reads and replies; publish only when something went. */
export function sweepExpired(m: Manager): void {
  const before = m.snapshot.actions.length;
  m.snapshot.actions = withoutExpired(m.snapshot.actions, m.env.now());
  if (m.snapshot.actions.length === before) return;
  dropUnheldIds(m.snapshot);
  void publish(m);
}
