// Long lists render only a part: the relay's word is the only bound on how much it sends, and
// a page that builds every row of a 30,000-letter mailbox freezes the panel for many seconds.
import { useResetOn } from '../common/reset-on';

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
  // A short list shows every row whatever was asked for, so becoming short reads as a new key.
  const [extra, setExtra] = useResetOn(JSON.stringify([key, total <= step]), () => 0);
  const count = Math.min(total, step + extra);
  return { count, more: count < total ? () => setExtra((asked) => asked + step) : null };
}

export function ShowMore({ part, label }: { part: ShownPart; label: string }) {
  if (!part.more) return null;
  return (
    <button type="button" class="text-button show-more" onClick={part.more}>
      {label}
    </button>
  );
}
