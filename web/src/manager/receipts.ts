// Bounded lists the page keeps about my own sends and reads.
import type { ReceiptPhase } from '../relay/labels';
import type { Snapshot } from '../relay/snapshot';

export const RECEIPTS_KEPT = 40;
export const READS_KEPT = 20;
export const REPLIED_KEPT = 20;

/**
 * The ids of `list` whose action is held, each once, in their order. Nothing shows a read
 * or a reply of any other action, and every publish carries both lists to both pages: a
 * relay that listed every letter ever read made each later change cost as much as all
 * of them.
 */
export function heldIds(list: readonly string[], held: ReadonlySet<string>): string[] {
  const kept = new Set<string>();
  for (const id of list) if (held.has(id)) kept.add(id);
  return [...kept];
}

/** Takes out of `reads` and `replied` the ids of actions no longer held. */
export function dropUnheldIds(s: Pick<Snapshot, 'actions' | 'reads' | 'replied'>): void {
  const held = new Set(s.actions.map((a) => a.id));
  if (s.reads) s.reads = heldIds(s.reads, held);
  if (s.replied) s.replied = heldIds(s.replied, held);
}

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
 * Stores an acknowledgement's phase for one of my listed sends; false when the
 * id is not among them. Nothing shows a receipt for any other id, and a relay
 * that acknowledged ids without end made each a new property name in every
 * page's copy of the snapshot, which the web process kept until a full
 * garbage collection.
 */
export function storeAcknowledgement(
  s: Pick<Snapshot, 'receipts' | 'receiptOrder'>,
  id: string,
  phase: ReceiptPhase,
): boolean {
  if (!s.receiptOrder.includes(id)) return false;
  s.receipts[id] = phase;
  return true;
}
