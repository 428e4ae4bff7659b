// Which received actions the page holds: pure rules over the held list.
import { isLetter } from '../relay/record-rules';
import type { Action } from '../relay/records';

/** Received gestures held at most, counting the newest. */
export const GESTURES_KEPT = 20;

export function hasExpired(action: Pick<Action, 'expires'>, now: number): boolean {
  return action.expires <= now;
}

/** Held letters that have not expired, then the last 20 of the live gestures followed by the new action. */
export function keepActions(held: readonly Action[], action: Action, now: number): Action[] {
  const live = held.filter((a) => !hasExpired(a, now));
  const letters = live.filter((a) => isLetter(a.kind));
  const gestures = [...live.filter((a) => !isLetter(a.kind)), action];
  return [...letters, ...gestures.slice(-GESTURES_KEPT)];
}

/** What decides whether gestures reach this copy now. */
export interface Reception {
  dnd: boolean;
  hidden: boolean;
  receive: boolean;
}

/** Gestures are held off while do-not-disturb is on, the pet is hidden or receiving is off. */
export function gesturesHeldOff(r: Reception): boolean {
  return r.dnd || r.hidden || !r.receive;
}

/** The held actions without the expired ones. */
export function withoutExpired(held: readonly Action[], now: number): Action[] {
  return held.filter((a) => !hasExpired(a, now));
}
