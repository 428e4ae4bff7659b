// The one module that touches the window shell's bridge. Everything else in
// the page reaches the native side through these functions.

export type Unlisten = () => void;

interface ShellInternals {
  invoke(cmd: string, args: Record<string, unknown>): Promise<unknown>;
  builtin(cmd: string, args: Record<string, unknown>): Promise<unknown>;
  listen(event: string, handler: (payload: unknown) => void): number;
  unlisten(id: number): void;
}

declare global {
  interface Window {
    __LUMOTH_INTERNALS__?: ShellInternals;
  }
}

function internals(): ShellInternals | undefined {
  return typeof window === 'undefined' ? undefined : window.__LUMOTH_INTERNALS__;
}

/** Evaluated once at load: false means the browser preview. */
export const insideShell: boolean = internals() !== undefined;

function required(): ShellInternals {
  const i = internals();
  if (!i) throw new Error('not inside the window shell');
  return i;
}

/** Calls a native command; rejects with the command's error string. */
export function invoke<T = unknown>(cmd: string, args: Record<string, unknown> = {}): Promise<T> {
  return required().invoke(cmd, args) as Promise<T>;
}

/** The error string a failed command rejected with (or the description of anything else thrown). */
export function failureMessage(f: unknown): string {
  if (typeof f === 'string') return f;
  if (f instanceof Error) return f.message;
  return String(f);
}

/** Runs a native call; a bridge that throws before it answers fails the same way, as a rejection. */
export function answerOf(call: () => Promise<unknown>): Promise<unknown> {
  try {
    return call();
  } catch (f) {
    return Promise.reject(f);
  }
}

/** Starts delivering `event` to `handler`; resolves once the listener is registered. */
export async function listen<T = unknown>(event: string, handler: (payload: T) => void): Promise<Unlisten> {
  const i = required();
  await i.builtin('event_listen', { event });
  const id = i.listen(event, handler as (payload: unknown) => void);
  return () => {
    i.unlisten(id);
    void i.builtin('event_unlisten', { event }).catch(() => undefined);
  };
}

export function startDragging(): Promise<void> {
  return required().builtin('window_start_dragging', {}) as Promise<void>;
}

/** Puts the marker key `key` (F13 to F20, with Control, Alt and Shift) behind the keys this window's view has been given so far. */
export function keyMarker(key: string): Promise<void> {
  return required().builtin('window_key_marker', { key }) as Promise<void>;
}

export function appVersion(): Promise<string> {
  return required().builtin('app_version', {}) as Promise<string>;
}

// --- the update and process-control components (panel window only) ---------

/** What the update component answers for an update that a check found. */
export interface UpdateFound {
  id: number;
  version: string;
  currentVersion: string;
  notes: string | null;
  date: string | null;
  rawJson: unknown;
}

/** A download's progress, delivered as the event UPDATE_PROGRESS_EVENT to the calling window. */
export type UpdateProgress =
  | { id: number; event: 'started'; contentLength: number | null }
  | { id: number; event: 'progress'; chunkLength: number }
  | { id: number; event: 'finished' };

export const UPDATE_PROGRESS_EVENT = 'update_progress';

/** Reads the release manifest; null when there is no newer version. */
export function updateCheck(timeoutMs: number): Promise<unknown> {
  return required().builtin('update_check', { timeout: timeoutMs });
}

/** Downloads the update and verifies its signature; progress arrives as events. */
export function updateDownload(id: number, timeoutMs: number): Promise<void> {
  return required().builtin('update_download', { id, timeout: timeoutMs }) as Promise<void>;
}

/** Installs a downloaded and verified update. */
export function updateInstall(id: number): Promise<void> {
  return required().builtin('update_install', { id }) as Promise<void>;
}

/** Releases an object the shell keeps for the page (the update found by a check). */
export function resourceClose(id: number): Promise<void> {
  return required().builtin('resource_close', { id }) as Promise<void>;
}

/** Ends the program and starts it again. */
export function processRestart(): Promise<void> {
  return required().builtin('process_restart', {}) as Promise<void>;
}
