import { describe, expect, it } from 'vitest';
import { UPDATE_PROGRESS_EVENT } from '../shell';
import { CHECK_TIMEOUT_MS, DOWNLOAD_TIMEOUT_MS, NO_UPDATE_CHANNEL, shellUpdatePlatform } from './platform';
import type { DownloadEvent, UpdateHandle, UpdateShell } from './platform';
import { deferred, flush } from './platform.fixture';

const goodManifest = {
  version: '0.9.0',
  platforms: { 'linux-x86_64': { url: 'https://relay.lumoth.app/downloads/updates/x.tar.gz', signature: 's' } },
};

function fakeUpdateShell(found: unknown) {
  const calls: Array<[string, ...unknown[]]> = [];
  const handlers = new Map<number, { event: string; handler: (payload: unknown) => void }>();
  let nextListener = 1;
  const download = deferred<void>();
  const api: UpdateShell = {
    async updateCheck(timeout) {
      calls.push(['updateCheck', timeout]);
      return found;
    },
    updateDownload(id, timeout) {
      calls.push(['updateDownload', id, timeout]);
      return download.promise;
    },
    async updateInstall(id) {
      calls.push(['updateInstall', id]);
    },
    async resourceClose(id) {
      calls.push(['resourceClose', id]);
      throw new Error('already closed'); // a failing close never matters
    },
    async processRestart() {
      calls.push(['processRestart']);
    },
    async listen(event, handler) {
      const id = nextListener++;
      handlers.set(id, { event, handler });
      return () => handlers.delete(id);
    },
  };
  const emit = (event: string, payload: unknown) => {
    for (const h of [...handlers.values()]) if (h.event === event) h.handler(payload);
  };
  return { api, calls, handlers, emit, download };
}

describe('the shell update platform', () => {
  it('checks with 20,000 ms and answers none when the shell finds nothing', async () => {
    const shell = fakeUpdateShell(null);
    await expect(shellUpdatePlatform(shell.api).check()).resolves.toBeNull();
    expect(shell.calls).toEqual([['updateCheck', CHECK_TIMEOUT_MS]]);
    expect(CHECK_TIMEOUT_MS).toBe(20_000);
  });

  it('answers "no-channel" when the build has no release key, and fails on any other refusal', async () => {
    const refusing = (error: string) => {
      const shell = fakeUpdateShell(null);
      shell.api.updateCheck = async () => Promise.reject(error);
      return shellUpdatePlatform(shell.api).check();
    };
    await expect(refusing(NO_UPDATE_CHANNEL)).resolves.toBe('no-channel');
    await expect(refusing('update check failed: timed out')).rejects.toBe('update check failed: timed out');
  });

  it('hands back an update whose manifest passes the destination check', async () => {
    const shell = fakeUpdateShell({ id: 4, version: '0.9.0', currentVersion: '0.8.4', notes: '说明', date: null, rawJson: goodManifest });
    const update = (await shellUpdatePlatform(shell.api).check()) as UpdateHandle;
    expect(update).toMatchObject({ version: '0.9.0', notes: '说明', rawJson: goodManifest });
    await update!.install();
    await update!.close().catch(() => undefined);
    expect(shell.calls.slice(1)).toEqual([
      ['updateInstall', 4],
      ['resourceClose', 4],
    ]);
  });

  it.each([
    ['another host', 'https://cdn.example/downloads/updates/x.tar.gz'],
    ['a query', 'https://relay.lumoth.app/downloads/updates/x.tar.gz?a=1'],
    ['a user name', 'https://u@relay.lumoth.app/downloads/updates/x.tar.gz'],
    ['a path outside the folder', 'https://relay.lumoth.app/x.tar.gz'],
  ])('closes an update whose manifest names %s and fails the check', async (_name, url) => {
    const rawJson = { ...goodManifest, platforms: { ...goodManifest.platforms, 'darwin-aarch64': { url, signature: 's' } } };
    const shell = fakeUpdateShell({ id: 9, version: '0.9.0', notes: null, rawJson });
    await expect(shellUpdatePlatform(shell.api).check()).rejects.toThrow('Untrusted update destination');
    expect(shell.calls).toContainEqual(['resourceClose', 9]);
  });

  it('refuses a malformed answer and still releases what it names', async () => {
    const shell = fakeUpdateShell({ id: 3, version: 7, rawJson: goodManifest });
    await expect(shellUpdatePlatform(shell.api).check()).rejects.toThrow();
    expect(shell.calls).toContainEqual(['resourceClose', 3]);
  });

  it('downloads with 300,000 ms, passing on only its own progress, and stops listening afterwards', async () => {
    const shell = fakeUpdateShell({ id: 5, version: '0.9.0', notes: null, rawJson: goodManifest });
    const update = (await shellUpdatePlatform(shell.api).check()) as UpdateHandle;
    const events: DownloadEvent[] = [];
    const done = update.download((e) => events.push(e));
    await flush();
    expect(shell.calls).toContainEqual(['updateDownload', 5, DOWNLOAD_TIMEOUT_MS]);
    expect(DOWNLOAD_TIMEOUT_MS).toBe(300_000);
    shell.emit(UPDATE_PROGRESS_EVENT, { id: 5, event: 'started', contentLength: 2048 });
    shell.emit(UPDATE_PROGRESS_EVENT, { id: 6, event: 'progress', chunkLength: 1 }); // another update
    shell.emit(UPDATE_PROGRESS_EVENT, { id: 5, event: 'progress', chunkLength: 1024 });
    shell.emit(UPDATE_PROGRESS_EVENT, { id: 5, event: 'progress', chunkLength: 'x' }); // malformed
    shell.emit(UPDATE_PROGRESS_EVENT, { id: 5, event: 'finished' });
    shell.download.resolve();
    await done;
    expect(events).toEqual([
      { event: 'Started', contentLength: 2048 },
      { event: 'Progress', chunkLength: 1024 },
      { event: 'Finished' },
    ]);
    expect(shell.handlers.size).toBe(0);
  });

  it('stops listening when the download fails too', async () => {
    const shell = fakeUpdateShell({ id: 5, version: '0.9.0', notes: null, rawJson: goodManifest });
    const update = (await shellUpdatePlatform(shell.api).check()) as UpdateHandle;
    const done = update.download(() => undefined);
    await flush();
    shell.download.reject('signature check failed');
    await expect(done).rejects.toBe('signature check failed');
    expect(shell.handlers.size).toBe(0);
  });

  it('relaunches through the process-control component', async () => {
    const shell = fakeUpdateShell(null);
    await shellUpdatePlatform(shell.api).restart();
    expect(shell.calls).toEqual([['processRestart']]);
  });
});
