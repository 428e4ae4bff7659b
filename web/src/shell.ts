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

export function emit(event: string, payload: unknown): Promise<void> {
  return required().builtin('event_emit', { event, payload }) as Promise<void>;
}

export function emitTo(label: string, event: string, payload: unknown): Promise<void> {
  return required().builtin('event_emit_to', { label, event, payload }) as Promise<void>;
}

export function startDragging(): Promise<void> {
  return required().builtin('window_start_dragging', {}) as Promise<void>;
}

export function appVersion(): Promise<string> {
  return required().builtin('app_version', {}) as Promise<string>;
}
