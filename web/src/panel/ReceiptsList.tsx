// The receipts of my recent sends, the latest first.
import type { ReceiptRow } from './receipts';
import { receiptLabel } from './receipts';

export const RECEIPT_ROWS_SHOWN = 5;
const ID_SHOWN = 8;

/** `rows` oldest first, as receiptsInOrder gives them; renders nothing without rows. */
export function ReceiptsList({ rows }: { rows: ReceiptRow[] }) {
  if (rows.length === 0) return null;
  const latest = rows.slice(-RECEIPT_ROWS_SHOWN).reverse();
  return (
    <details class="receipts">
      <summary>发送状态 · {receiptLabel(rows[rows.length - 1].phase)}</summary>
      {latest.map((row) => (
        <div key={row.id} class="receipt" data-phase={row.phase}>
          {row.id.slice(0, ID_SHOWN)} · {receiptLabel(row.phase)}
        </div>
      ))}
    </details>
  );
}
