// The one way a view keeps state that starts again when a key changes (another pair,
// another server, another list in the same place).
import { useRef, useState } from 'preact/hooks';

/** A new value, or a change of the newest one. `T` is never a function. */
export type Change<T> = T | ((current: T) => T);

/**
 * A value the user may change that starts again from `initial()` whenever `key` changes.
 * The reset happens in the same render that sees the new key, so no render shows the old
 * key's value, and nothing else needs to run first (as a keyed component's remount or an
 * effect would).
 *
 * Writing the ref while rendering is safe here because the write is idempotent: it happens
 * only when the key differs from the one held, and then always stores `initial()` for the
 * new key, so a render done twice or thrown away leaves the same state. Preact renders
 * each component synchronously and keeps no half-finished render.
 *
 * The setter belongs to the key of the render that made it: a late call from a handler or
 * an answer of an earlier key changes nothing. A function receives the newest value, so
 * several changes in one handler all hold.
 */
export function useResetOn<T>(key: string, initial: () => T): [T, (change: Change<T>) => void, () => T | undefined] {
  const held = useRef<{ key: string; value: T } | null>(null);
  const [, rerender] = useState(0);
  if (held.current === null || held.current.key !== key) held.current = { key, value: initial() };
  const store = held.current;
  const set = (change: Change<T>) => {
    if (held.current !== store) return;
    store.value = typeof change === 'function' ? (change as (current: T) => T)(store.value) : change;
    rerender((n) => n + 1);
  };
  // For a handler that runs after a wait: the newest value of its key, none once the key changed.
  const current = () => (held.current === store ? store.value : undefined);
  return [store.value, set, current];
}
