// Long lists render only a part: the relay's word is the only bound on how much it sends, and
// a page that builds every row of a 30,000-letter mailbox freezes the panel for many seconds.
import { useRef, useState } from 'preact/hooks';

export interface ShownPart {
  /** How many rows to render. */
  count: number;
  /** Shows one step more; null while everything is shown. */
  more: (() => void) | null;
}

/**
 * The first `step` rows, one more step on each request. A list that has become short again,
 * or a new `key` (another list in the same place), starts from the first step, so rows asked
 * for earlier are let go.
 */
export function useShownPart(total: number, step: number, key = ''): ShownPart {
  const held = useRef({ key, extra: 0 });
  const [, rerender] = useState(0);
  if (held.current.key !== key || total <= step) held.current = { key, extra: 0 };
  const count = Math.min(total, step + held.current.extra);
  const more =
    count < total
      ? () => {
          held.current = { key: held.current.key, extra: held.current.extra + step };
          rerender((n) => n + 1);
        }
      : null;
  return { count, more };
}

export function ShowMore({ part, label }: { part: ShownPart; label: string }) {
  if (!part.more) return null;
  return (
    <button type="button" class="text-button show-more" onClick={part.more}>
      {label}
    </button>
  );
}
