// Acknowledgements of received letters and gestures as "received". They go
// out in order, a few at a time: a letters' sync can bring thousands of
// letters at once, and a request each at the same moment would fill the
// request table, so that all but the first few failed for capacity and were
// never sent, and the user's own requests failed with them.
import { actionAck } from '../relay/builders';
import { request } from './requests';
import { emptyAckQueue } from './state';
import type { AckQueue, Manager } from './state';

/** Requests that acknowledgements may hold at once, out of the table's `MAX_PENDING`. */
export const ACK_SLOTS = 8;

/** Acknowledges an action as received, once a slot is free; not waited for, failure ignored. */
export function acknowledgeReceived(m: Manager, id: string): void {
  m.acks.waiting.push(id);
  sendWaiting(m, m.acks);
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
  while (queue === m.acks && queue.sending < ACK_SLOTS && queue.next < queue.waiting.length) {
    const id = queue.waiting[queue.next++];
    queue.sending++;
    const settled = () => {
      queue.sending--;
      sendWaiting(m, queue);
    };
    request(m, actionAck(id, 'received')).then(settled, settled);
  }
  if (queue.next === queue.waiting.length) {
    queue.waiting = [];
    queue.next = 0;
  }
}
