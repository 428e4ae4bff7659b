// The pet page's ways out: native commands, events, dragging, control messages, time.
import { pageClock, pageTimers } from '../characters/timers';
import type { Clock, Timers } from '../characters/timers';
import { sendControl } from '../control-sender';
import type { ControlMessage } from '../control-sender';
import * as shell from '../shell';
import type { Unlisten } from '../shell';

export interface PetNative {
  /** False in the browser preview: then no native command is called. */
  insideShell: boolean;
  invoke: (cmd: string, args?: Record<string, unknown>) => Promise<unknown>;
  listen: (event: string, handler: (payload: unknown) => void) => Promise<Unlisten>;
  startDragging: () => Promise<void>;
  sendControl: (message: ControlMessage) => Promise<void>;
  timers: Timers;
  clock: Clock;
}

export function petNative(overrides: Partial<PetNative> = {}): PetNative {
  return {
    insideShell: shell.insideShell,
    invoke: shell.invoke,
    listen: shell.listen,
    startDragging: shell.startDragging,
    sendControl: (message) => sendControl(message),
    timers: pageTimers,
    clock: pageClock,
    ...overrides,
  };
}

/** Runs a native call whose outcome nobody waits for: outside the shell it is skipped, failures are dropped. */
export function fireAndForget(native: PetNative, call: () => Promise<unknown>): void {
  if (!native.insideShell) return;
  try {
    call().catch(() => undefined);
  } catch {
    // A bridge that throws before it returns a promise fails the same way: ignored.
  }
}
