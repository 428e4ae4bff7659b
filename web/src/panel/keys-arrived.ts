// Waiting for the keys typed before a click. WebKitGTK hands a view's key presses and its pointer
// presses to the page in two queues of their own, each waiting for the page to take the one before:
// while the page is busy, a click made right after typing reaches it before the last keys do. The
// window shell puts a marker key behind every key it has handed the view; once the marker is here,
// so is every key typed before the click.
import * as shell from '../shell';

/** The shell's markers: F13 to F20 with Control, Alt and Shift held, which no one presses. */
export const KEY_MARKERS = ['F13', 'F14', 'F15', 'F16', 'F17', 'F18', 'F19', 'F20'] as const;
export type KeyMarker = (typeof KEY_MARKERS)[number];
const markerOf = (e: KeyboardEvent) =>
  e.ctrlKey && e.altKey && e.shiftKey ? KEY_MARKERS.find((key) => key === e.key) : undefined;
/**
 * How long a wait lasts at most: long enough for keys queued behind a busy page, short enough
 * that a marker that never comes holds no message back for long.
 */
export const KEY_MARKER_WAIT_MS = 5_000;

/** A promise that settles once the keys typed so far have reached the page; null when none can lag. */
export type KeysArrived = () => Promise<void> | null;

export interface KeyMarkerDeps {
  /** Asks the shell for the marker `key` behind the keys it has handed over. */
  request: (key: KeyMarker) => Promise<unknown>;
  /** Where the page's key events are heard first. */
  target: Pick<EventTarget, 'addEventListener'>;
  setTimeout: (run: () => void, ms: number) => unknown;
  clearTimeout: (id: unknown) => void;
}

/** A wait that owes a marker; `end` is null once the wait has ended on its time-out. */
interface Owed {
  key: KeyMarker;
  end: (() => void) | null;
}

export function keyMarkerWaits(deps: KeyMarkerDeps): KeysArrived {
  // Each wait asks for a key no other wait owes, and only the marker of that key ends it: a marker
  // that never comes (an input method may take it) then holds back no later wait. A wait that
  // ended on its time-out still owes its key: when that marker comes late, it must not end a later
  // wait before that wait's own keys are here.
  const owed: Owed[] = []; // oldest first
  let next = 0; // keys are taken in turn, so that a key comes back as late as it can
  const pick = (): KeyMarker => {
    for (let i = 0; i < KEY_MARKERS.length; i++) {
      const key = KEY_MARKERS[(next + i) % KEY_MARKERS.length];
      if (owed.some((o) => o.key === key)) continue;
      next = (next + i + 1) % KEY_MARKERS.length;
      return key;
    }
    // Every key is owed. The oldest wait that timed out gives its key up: a marker that late counts
    // as lost (should it come after all, it ends the wait that took its key over).
    const lapsed = owed.findIndex((o) => !o.end);
    if (lapsed >= 0) return owed.splice(lapsed, 1)[0].key;
    // Every wait is still waiting: the newest shares the key taken longest ago. The shell answers
    // in order, so the first of that key's markers is the older wait's.
    const shared = KEY_MARKERS[next];
    next = (next + 1) % KEY_MARKERS.length;
    return shared;
  };
  let listening = false;
  const heard = (e: Event) => {
    const key = markerOf(e as KeyboardEvent);
    if (!key) return;
    // The marker is the shell's, not the user's: no field or shortcut sees it.
    e.preventDefault();
    e.stopImmediatePropagation();
    if (e.type !== 'keydown') return;
    const at = owed.findIndex((o) => o.key === key);
    if (at >= 0) owed.splice(at, 1)[0].end?.();
  };
  return () => {
    if (!listening) {
      listening = true;
      deps.target.addEventListener('keydown', heard, true);
      deps.target.addEventListener('keyup', heard, true);
    }
    return new Promise<void>((resolve) => {
      const slot: Owed = { key: pick(), end: null };
      const end = () => {
        if (!slot.end) return;
        slot.end = null;
        deps.clearTimeout(timer);
        resolve();
      };
      slot.end = end;
      const timer = deps.setTimeout(end, KEY_MARKER_WAIT_MS);
      owed.push(slot);
      deps.request(slot.key).catch(() => {
        // A refused request queued no marker, so none is owed for it.
        const at = owed.indexOf(slot);
        if (at >= 0) owed.splice(at, 1);
        end();
      });
    });
  };
}

export function pageKeysArrived(): KeysArrived {
  if (!shell.insideShell) return () => null;
  return keyMarkerWaits({
    request: shell.keyMarker,
    target: window,
    setTimeout: (run, ms) => globalThis.setTimeout(run, ms),
    clearTimeout: (id) => globalThis.clearTimeout(id as ReturnType<typeof setTimeout>),
  });
}
