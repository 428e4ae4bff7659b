// The card game's "waiting for an outcome" flag and the hand-off that sets it.
import { useRef, useState } from 'preact/hooks';
import type { Snapshot } from '../relay/snapshot';

/**
 * Set by a send; cleared by the next snapshot that carries a game (each one brings a fresh
 * record) or that changes the error text, and when the hand-off fails. Cleared in the same
 * render that sees the snapshot, so the buttons never lag a frame behind it.
 */
export function useBusy(snapshot: Snapshot): [boolean, (busy: boolean) => void] {
  const held = useRef({ busy: false, seen: snapshot });
  const [, rerender] = useState(0);
  const state = held.current;
  if (state.seen !== snapshot) {
    if (snapshot.game !== undefined || snapshot.error !== state.seen.error) state.busy = false;
    state.seen = snapshot;
  }
  const set = (busy: boolean) => {
    held.current.busy = busy;
    rerender((n) => n + 1);
  };
  return [state.busy, set];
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
