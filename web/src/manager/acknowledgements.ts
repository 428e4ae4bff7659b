// Acknowledgements of received letters and gestures as "received". They go
// out in order, a few at a time: a letters' sync can bring thousands of
// letters at once, and a request each at the same moment would fill the
// request table, so that all but the first few failed for capacity and were
// never sent, and the user's own requests failed with them.
//
// Only the actions the page still holds are acknowledged: the relay keeps
// the rest, and a flood of gestures (of which the page holds the last few)
// otherwise queued an acknowledgement for each, so that an action coming
// after it waited for all of them.
import { actionAck } from '../relay/builders';
import type { Action } from '../relay/records';
import { request } from './requests';
import { emptyAckQueue } from './state';
import type { AckQueue, Manager } from './state';

/** Requests that acknowledgements may hold at once, out of the table's `MAX_PENDING`. */
export const ACK_SLOTS = 8;

/** Acknowledges a held action as received, once a slot is free; not waited for, failure ignored. */
export function acknowledgeReceived(m: Manager, id: string): void {
  const queue = m.acks;
  queue.waiting.add(id);
  // More waiting than actions held: some of them are no longer held.
  if (queue.waiting.size > m.snapshot.actions.length) dropUnheld(m, queue);
  sendWaiting(m, queue);
}

/**
 * Drops the acknowledgements not yet sent when the pairing changes (the end
 * of a connection drops them with the pending requests). Those already sent
 * settle into the queue they came from.
 */
export function dropAcknowledgements(m: Manager): void {
  m.acks = emptyAckQueue();
}

function sendWaiting(m: Manager, queue: AckQueue): void {
  while (queue === m.acks && queue.sending < ACK_SLOTS) {
    const id = nextHeld(m, queue);
    if (id === undefined) return;
    queue.sending++;
    const settled = () => {
      queue.sending--;
      sendWaiting(m, queue);
    };
    request(m, actionAck(id, 'received')).then(settled, settled);
  }
}

/** Takes the oldest waiting acknowledgement of a held action out of the queue, dropping those before it. */
function nextHeld(m: Manager, queue: AckQueue): string | undefined {
  const held = heldIds(m.snapshot.actions);
  for (const id of queue.waiting) {
    queue.waiting.delete(id);
    if (held.has(id)) return id;
  }
  return undefined;
}

function dropUnheld(m: Manager, queue: AckQueue): void {
  const held = heldIds(m.snapshot.actions);
  for (const id of queue.waiting) if (!held.has(id)) queue.waiting.delete(id);
}

// The held list is replaced whenever it changes, never changed in place, so
// its ids are gathered once for each list: a sync of thousands of letters
// then costs one pass, not one per acknowledgement.
const heldIdSets = new WeakMap<readonly Action[], ReadonlySet<string>>();

function heldIds(actions: readonly Action[]): ReadonlySet<string> {
  let ids = heldIdSets.get(actions);
  if (!ids) {
    ids = new Set(actions.map((a) => a.id));
    heldIdSets.set(actions, ids);
  }
  return ids;
}
