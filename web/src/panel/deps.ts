// What the panel needs from the world outside the page, gathered so tests can stand in for it.
import { sendControl } from '../control-sender';
import type { ControlMessage } from '../control-sender';
import { pageStartedAt } from '../relay/subscription';
import * as shell from '../shell';
import type { Unlisten } from '../shell';
import { pageKeysArrived } from './keys-arrived';
import type { KeysArrived } from './keys-arrived';

export interface PanelDeps {
  /** False in the browser preview: then no native command is called and no event followed. */
  insideShell: boolean;
  invoke: (cmd: string, args?: Record<string, unknown>) => Promise<unknown>;
  listen: (event: string, handler: (payload: unknown) => void) => Promise<Unlisten>;
  /** The control sender: hands a message to the manager page. */
  send: (message: ControlMessage) => Promise<void>;
  randomId: () => string;
  /** The page address's query, for the preview's demo snapshot. */
  search: string;
  startedAt: number;
  /** Where script errors and unhandled rejections of this window are heard. */
  errorTarget: Pick<Window, 'addEventListener' | 'removeEventListener'>;
  /** Waits, after a click, for the keys typed before it (null: nothing to wait for). */
  keysArrived: KeysArrived;
}

export function defaultPanelDeps(): PanelDeps {
  return {
    insideShell: shell.insideShell,
    invoke: shell.invoke,
    listen: shell.listen,
    send: (message) => sendControl(message),
    randomId: () => crypto.randomUUID(),
    search: typeof window === 'undefined' ? '' : window.location.search,
    startedAt: pageStartedAt,
    errorTarget: window,
    keysArrived: pageKeysArrived(),
  };
}
