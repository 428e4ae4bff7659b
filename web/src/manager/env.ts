// Everything the manager page needs from outside itself, so that tests can
// drive it with fake timers, a fixed random and a recorded native side.
import * as shell from '../shell';
import type { Unlisten } from '../shell';

export type TimerHandle = unknown;

export interface ManagerEnv {
  /** Sends a command; its arguments are written out as JSON text before this returns. */
  invoke(cmd: string, args?: Record<string, unknown>): Promise<unknown>;
  listen(event: string, handler: (payload: unknown) => void): Promise<Unlisten>;
  now(): number;
  /** Uniform in [0, 1). */
  random(): number;
  /** A random version 4 UUID, 36 lower-case characters. */
  uuid(): string;
  setTimeout(fn: () => void, ms: number): TimerHandle;
  clearTimeout(handle: TimerHandle): void;
  setInterval(fn: () => void, ms: number): TimerHandle;
  /** Installs the page-wide handlers for script errors and unhandled rejections. */
  onPageFailures(onError: () => void, onRejection: () => void): void;
}

/**
 * A v4 UUID from `getRandomValues`, which, unlike `randomUUID`, does not need
 * a secure context (the page is served from the shell's own scheme).
 */
export function randomUuid(): string {
  const b = new Uint8Array(16);
  globalThis.crypto.getRandomValues(b);
  b[6] = (b[6] & 0x0f) | 0x40;
  b[8] = (b[8] & 0x3f) | 0x80;
  const hex = Array.from(b, (x) => x.toString(16).padStart(2, '0')).join('');
  return `${hex.slice(0, 8)}-${hex.slice(8, 12)}-${hex.slice(12, 16)}-${hex.slice(16, 20)}-${hex.slice(20)}`;
}

/** The real world: the shell bridge, the wall clock and the page's own timers. */
export function browserEnv(): ManagerEnv {
  return {
    invoke: (cmd, args = {}) => shell.invoke(cmd, args),
    listen: (event, handler) => shell.listen(event, handler),
    now: () => Date.now(),
    random: () => Math.random(),
    uuid: randomUuid,
    // Looked up at call time so that fake timers installed later still apply.
    setTimeout: (fn, ms) => globalThis.setTimeout(fn, ms),
    clearTimeout: (h) => globalThis.clearTimeout(h as ReturnType<typeof setTimeout>),
    setInterval: (fn, ms) => globalThis.setInterval(fn, ms),
    onPageFailures(onError, onRejection) {
      window.addEventListener('error', () => onError());
      window.addEventListener('unhandledrejection', () => onRejection());
    },
  };
}

// The text of a failure: a native command's error string, or an error's message (a request's code).
export { failureMessage } from '../shell';
