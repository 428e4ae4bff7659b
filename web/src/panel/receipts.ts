// What the user reads for each receipt phase, and which receipts the list shows.
import type { Snapshot } from '../relay/snapshot';

export const receiptLabels: Readonly<Record<string, string>> = {
  stored: '已存入对方信箱（最多 7 天）',
  sending: '发送中',
  accepted: '服务端已接受',
  received: '对端应用已接收',
  shown: '已展示（不代表已读）',
  failed: '失败 / 未确认，未自动重发',
};

/** A phase the table lacks has no text. */
export function receiptLabel(phase: string): string {
  return Object.hasOwn(receiptLabels, phase) ? receiptLabels[phase] : '';
}

export interface ReceiptRow {
  id: string;
  phase: string;
}

/** My sends, oldest first, that still have a receipt; ids without one are skipped. */
export function receiptsInOrder(s: Pick<Snapshot, 'receipts' | 'receiptOrder'>): ReceiptRow[] {
  const receipts: Record<string, string> = s.receipts ?? {};
  return (s.receiptOrder ?? [])
    .filter((id) => Object.hasOwn(receipts, id))
    .map((id) => ({ id, phase: receipts[id] }));
}
