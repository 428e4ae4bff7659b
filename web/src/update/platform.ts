// The two platform operations the update controller is given: the update component's check (with
// the update destination check on what it finds) and the process-control component's relaunch.
import * as shell from '../shell';
import type { UpdateProgress, Unlisten } from '../shell';
import { updateDestinationAllowed } from './destination';
import { updateTexts } from './state';

export const CHECK_TIMEOUT_MS = 20_000;

/** The update component's answer in a build without a usable release key. */
export const NO_UPDATE_CHANNEL = 'NO_UPDATE_CHANNEL';
export const DOWNLOAD_TIMEOUT_MS = 300_000;

export type DownloadEvent = { event: 'Started'; contentLength: number | null } | { event: 'Progress'; chunkLength: number } | { event: 'Finished' };

/** The update found by a check, as the controller holds it. */
export interface UpdateHandle {
  version: string;
  notes: string | null;
  /** The manifest as read. */
  rawJson: unknown;
  download(onEvent: (event: DownloadEvent) => void): Promise<void>;
  /** Installs, asking for a restart afterwards. */
  install(): Promise<void>;
  /** Releases what the shell keeps for it. */
  close(): Promise<void>;
}

export interface UpdatePlatform {
  /**
   * Null when there is no newer version, "no-channel" when this build cannot update itself;
   * rejects on failure and on a refused destination.
   */
  check(): Promise<UpdateHandle | null | 'no-channel'>;
  restart(): Promise<void>;
}

/** The shell calls the platform uses; tests stand in for them. */
export interface UpdateShell {
  updateCheck(timeoutMs: number): Promise<unknown>;
  updateDownload(id: number, timeoutMs: number): Promise<void>;
  updateInstall(id: number): Promise<void>;
  resourceClose(id: number): Promise<void>;
  processRestart(): Promise<void>;
  listen(event: string, handler: (payload: unknown) => void): Promise<Unlisten>;
}

export const defaultUpdateShell: UpdateShell = {
  updateCheck: shell.updateCheck,
  updateDownload: shell.updateDownload,
  updateInstall: shell.updateInstall,
  resourceClose: shell.resourceClose,
  processRestart: shell.processRestart,
  listen: shell.listen,
};

/** The answers' schemas, loaded with the first check. */
const answers = () => import('./answers');
type Answers = Awaited<ReturnType<typeof answers>>;

function toDownloadEvent(progress: UpdateProgress): DownloadEvent {
  switch (progress.event) {
    case 'started':
      return { event: 'Started', contentLength: progress.contentLength };
    case 'progress':
      return { event: 'Progress', chunkLength: progress.chunkLength };
    case 'finished':
      return { event: 'Finished' };
  }
}

function handleFor(
  api: UpdateShell,
  { ProgressSchema }: Answers,
  id: number,
  version: string,
  notes: string | null,
  rawJson: unknown,
): UpdateHandle {
  return {
    version,
    notes,
    rawJson,
    async download(onEvent) {
      const stop = await api.listen(shell.UPDATE_PROGRESS_EVENT, (payload) => {
        const parsed = ProgressSchema.safeParse(payload);
        if (parsed.success && parsed.data.id === id) onEvent(toDownloadEvent(parsed.data));
      });
      try {
        await api.updateDownload(id, DOWNLOAD_TIMEOUT_MS);
      } finally {
        stop();
      }
    },
    install: () => api.updateInstall(id),
    close: () => api.resourceClose(id),
  };
}

export function shellUpdatePlatform(api: UpdateShell = defaultUpdateShell): UpdatePlatform {
  return {
    async check() {
      // Loaded before the shell makes a handle that a failed load would leave open.
      const checks = await answers();
      let found: unknown;
      try {
        found = await api.updateCheck(CHECK_TIMEOUT_MS);
      } catch (f) {
        if (shell.failureMessage(f) === NO_UPDATE_CHANNEL) return 'no-channel';
        throw f;
      }
      if (found === null || found === undefined) return null;
      const parsed = checks.UpdateFoundSchema.safeParse(found);
      if (!parsed.success) {
        const id = (found as { id?: unknown }).id;
        if (typeof id === 'number') await api.resourceClose(id).catch(() => undefined);
        throw new Error('malformed update');
      }
      const { id, version, notes, rawJson } = parsed.data;
      if (!updateDestinationAllowed(rawJson)) {
        await api.resourceClose(id).catch(() => undefined);
        throw new Error(updateTexts.untrusted);
      }
      return handleFor(api, checks, id, version, notes ?? null, rawJson);
    },
    restart: () => api.processRestart(),
  };
}
