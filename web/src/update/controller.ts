// The update controller: a state machine over the update component and the relaunch. Its phase
// guards keep one operation at a time; no operation reports a failure to its caller.
import type { UpdateHandle, UpdatePlatform } from './platform';
import { cutNotes, initialUpdateState, updateTexts } from './state';
import type { UpdateState } from './state';

export type UpdateListener = (state: UpdateState) => void;

export interface UpdateController {
  readonly state: UpdateState;
  /** Read by check() and by the bar's timers. */
  auto: boolean;
  /** False once a check found that this build has no update channel (no release key): no check runs again. */
  readonly channel: boolean;
  subscribe(listener: UpdateListener): () => void;
  check(): Promise<void>;
  download(): Promise<void>;
  install(): Promise<void>;
}

export function createUpdateController(platform: UpdatePlatform): UpdateController {
  let state: UpdateState = initialUpdateState;
  let handle: UpdateHandle | null = null;
  let channel = true;
  const listeners = new Set<UpdateListener>();

  const change = (fields: Partial<UpdateState>) => {
    state = { ...state, ...fields };
    for (const listener of [...listeners]) listener(state);
  };

  const controller: UpdateController = {
    get state() {
      return state;
    },
    auto: true,
    get channel() {
      return channel;
    },

    subscribe(listener) {
      listeners.add(listener);
      return () => {
        listeners.delete(listener);
      };
    },

    async check() {
      const { phase } = state;
      if (!channel) return;
      if (phase === 'checking' || phase === 'downloading' || phase === 'installing' || phase === 'ready') return;
      change({ phase: 'checking', error: null, downloaded: 0, total: null });
      const old = handle;
      handle = null;
      if (old) await old.close().catch(() => undefined);
      let found: UpdateHandle | null | 'no-channel';
      try {
        found = await platform.check();
      } catch {
        change({ phase: 'error', error: updateTexts.checkFailed });
        return;
      }
      if (found === 'no-channel') {
        // Nothing failed: this build has nothing to check against, now or later.
        channel = false;
        change({ phase: 'idle' });
        return;
      }
      handle = found;
      if (!found) {
        change({ phase: 'latest', version: null, notes: null });
        return;
      }
      change({ phase: 'available', version: found.version, notes: cutNotes(found.notes) });
      if (controller.auto) await controller.download();
    },

    async download() {
      const held = handle;
      if (!held || (state.phase !== 'available' && state.phase !== 'error')) return;
      change({ phase: 'downloading', downloaded: 0, total: null, error: null });
      try {
        await held.download((event) => {
          if (event.event === 'Started') change({ total: event.contentLength ?? null, downloaded: 0 });
          else if (event.event === 'Progress') change({ downloaded: state.downloaded + event.chunkLength });
        });
      } catch {
        change({ phase: 'error', downloaded: 0, error: updateTexts.downloadFailed });
        return;
      }
      change({ phase: 'ready' });
    },

    async install() {
      const held = handle;
      if (!held || state.phase !== 'ready') return;
      change({ phase: 'installing', error: null });
      try {
        await held.install();
        await platform.restart();
      } catch {
        change({ phase: 'error', error: updateTexts.installFailed });
      }
    },
  };
  return controller;
}
