// Bounded lists the page keeps about my own sends and reads.
import type { ReceiptPhase } from '../relay/labels';
import type { Snapshot } from '../relay/snapshot';

export const RECEIPTS_KEPT = 40;
/** Receipts for ids not among my sends, which only an acknowledgement brought. */
export const ACKED_ONLY_KEPT = 40;
export const READS_KEPT = 20;
export const REPLIED_KEPT = 20;

/** `list` with `id` appended, keeping only the last `limit`. */
export function appendKeepingLast(list: readonly string[] | undefined, id: string, limit: number): string[] {
  return [...(list ?? []), id].slice(-limit);
}

/** Marks a send as "sending" and moves its id to the end; the oldest beyond 40 leave both lists. */
export function markSending(s: Pick<Snapshot, 'receipts' | 'receiptOrder'>, id: string): void {
  const phase: ReceiptPhase = 'sending';
  s.receipts[id] = phase;
  const order = [...s.receiptOrder.filter((x) => x !== id), id];
  if (order.length > RECEIPTS_KEPT) {
    const kept = order.slice(-RECEIPTS_KEPT);
    const keep = new Set(kept);
    for (const old of order) if (!keep.has(old)) delete s.receipts[old];
    s.receiptOrder = kept;
  } else {
    s.receiptOrder = order;
  }
}

/**
 * Stores an acknowledgement's phase, also for an id that is not among my sends;
 * of those only the latest 40 stay, so a relay that acknowledges ids without
 * end cannot grow the snapshot without end.
 */
export function storeAcknowledgement(
  s: Pick<Snapshot, 'receipts' | 'receiptOrder'>,
  id: string,
  phase: ReceiptPhase,
): void {
  const listed = new Set(s.receiptOrder);
  if (listed.has(id)) {
    s.receipts[id] = phase;
    return;
  }
  // Moved to the end, so that the oldest unlisted ones come first.
  delete s.receipts[id];
  s.receipts[id] = phase;
  const unlisted = Object.keys(s.receipts).filter((x) => !listed.has(x));
  for (const old of unlisted.slice(0, -ACKED_ONLY_KEPT)) delete s.receipts[old];
}
