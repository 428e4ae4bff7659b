// Waiting for the keys typed before a click. WebKitGTK hands a view's key presses and its pointer
// presses to the page in two queues of their own, each waiting for the page to take the one before:
// while the page is busy, a click made right after typing reaches it before the last keys do. The
// window shell puts a marker key behind every key it has handed the view; once the marker is here,
// so is every key typed before the click.
import * as shell from '../shell';

/** The shell's marker: F20 with Control, Alt and Shift held, which no one presses. */
export const KEY_MARKER = 'F20';
const isMarker = (e: KeyboardEvent) => e.key === KEY_MARKER && e.ctrlKey && e.altKey && e.shiftKey;
/**
 * How long a wait lasts at most: long enough for keys queued behind a busy page, short enough
 * that a marker that never comes holds no message back for long.
 */
export const KEY_MARKER_WAIT_MS = 5_000;

/** A promise that settles once the keys typed so far have reached the page; null when none can lag. */
export type KeysArrived = () => Promise<void> | null;

export interface KeyMarkerDeps {
  /** Asks the shell for one marker behind the keys it has handed over. */
  request: () => Promise<unknown>;
  /** Where the page's key events are heard first. */
  target: Pick<EventTarget, 'addEventListener'>;
  setTimeout: (run: () => void, ms: number) => unknown;
  clearTimeout: (id: unknown) => void;
}

export function keyMarkerWaits(deps: KeyMarkerDeps): KeysArrived {
  // The shell answers requests in order and the markers arrive in order, so the oldest marker
  // still owed is the one heard. A wait that ended on its time-out still owes its marker: when
  // that one comes late, it must not end a later wait before that wait's own keys are here.
  const owed: Array<{ end: (() => void) | null }> = [];
  let listening = false;
  const heard = (e: Event) => {
    if (!isMarker(e as KeyboardEvent)) return;
    // The marker is the shell's, not the user's: no field or shortcut sees it.
    e.preventDefault();
    e.stopImmediatePropagation();
    if (e.type === 'keydown') owed.shift()?.end?.();
  };
  return () => {
    if (!listening) {
      listening = true;
      deps.target.addEventListener('keydown', heard, true);
      deps.target.addEventListener('keyup', heard, true);
    }
    return new Promise<void>((resolve) => {
      const slot: { end: (() => void) | null } = { end: null };
      const end = () => {
        if (!slot.end) return;
        slot.end = null;
        deps.clearTimeout(timer);
        resolve();
      };
      slot.end = end;
      const timer = deps.setTimeout(end, KEY_MARKER_WAIT_MS);
      owed.push(slot);
      deps.request().catch(() => {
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
