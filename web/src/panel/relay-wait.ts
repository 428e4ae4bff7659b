// How a section waits for the relay's answer to a message it handed over. The views never
// see the answer itself, only later snapshots, so every section reads them by one rule.
import { useRef, useState } from 'preact/hooks';
import type { Snapshot } from '../relay/snapshot';
import { valueText } from '../common/value-text';

/**
 * Whether a snapshot, following one that showed the error `seen`, brings a failure to a
 * waiting section: an error text that was not there before, or the first error text after
 * the wait began. The manager page publishes the cleared texts when it takes a message, so
 * each failure arrives as a new text even when it repeats the last one; the second clause
 * keeps a repeated text from holding the wait should that publish not come.
 */
export function failureArrived(seen: string | undefined, next: string | undefined, firstSince: boolean): boolean {
  return next !== undefined && next !== '' && (firstSince || next !== seen);
}

export interface RelayWait {
  busy: boolean;
  /** Begins a wait; returns what ends it when the hand-off fails (a later wait is left alone). */
  start: () => () => void;
  end: () => void;
}

/**
 * A wait that ends, in the render that sees the snapshot, when the section's `record`
 * arrives changed (the relay's answer to a success; a record gone missing answers
 * nothing) or a failure arrives; and when the hand-off fails.
 */
export function useRelayWait<S extends Pick<Snapshot, 'error'>>(snapshot: S, record: (s: S) => unknown): RelayWait {
  // Not a reset to a start value, so not `useResetOn`: the wait ends by comparing the new
  // snapshot with the one seen before. The write while rendering is safe for the same reason:
  // it runs once per new snapshot, and a second render of that snapshot changes nothing.
  const held = useRef({ busy: false, firstSince: false, seen: snapshot, attempt: 0 });
  const [, rerender] = useState(0);
  const w = held.current;
  if (w.seen !== snapshot) {
    const next = record(snapshot);
    const changed = next !== undefined && valueText(record(w.seen)) !== valueText(next);
    if (changed || failureArrived(w.seen.error, snapshot.error, w.firstSince)) w.busy = false;
    w.firstSince = false;
    w.seen = snapshot;
  }
  const set = (busy: boolean) => {
    held.current.busy = busy;
    held.current.firstSince = busy;
    rerender((n) => n + 1);
  };
  return {
    busy: w.busy,
    start: () => {
      const attempt = ++held.current.attempt;
      set(true);
      return () => {
        if (held.current.attempt === attempt) set(false);
      };
    },
    end: () => {
      held.current.attempt++;
      set(false);
    },
  };
}

type Sender<M> = (message: M) => void | PromiseLike<unknown>;

/** Hands the message over; `onFail` runs when the sender throws or its promise rejects. */
export function handOff<M>(send: Sender<M>, message: M, onFail: () => void): void {
  let outcome: void | PromiseLike<unknown>;
  try {
    outcome = send(message);
  } catch {
    onFail();
    return;
  }
  if (outcome && typeof outcome.then === 'function') outcome.then(undefined, onFail);
}
