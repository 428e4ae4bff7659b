import { describe, expect, it } from 'vitest';
import { createUpdateController } from './controller';
import type { UpdateState } from './state';
import { fakeHandle, fakePlatform, flush } from './platform.fixture';

const CHECK_FAILED = '暂时无法检查更新，请检查网络后重试。';
const DOWNLOAD_FAILED = '更新下载或签名校验未完成，请重试。当前版本仍可继续使用。';
const INSTALL_FAILED = '安装未完成，请重试下载，或从官网安装最新版。';

function setup(auto = true) {
  const platform = fakePlatform();
  const controller = createUpdateController(platform);
  controller.auto = auto;
  const seen: UpdateState[] = [];
  controller.subscribe((state) => seen.push(state));
  return { platform, controller, seen, phases: () => seen.map((s) => s.phase) };
}

describe('check', () => {
  it('finds no update: checking, then latest without version or notes', async () => {
    const { platform, controller, phases } = setup();
    const done = controller.check();
    expect(controller.state.phase).toBe('checking');
    platform.checks[0].resolve(null);
    await done;
    expect(phases()).toEqual(['checking', 'latest']);
    expect(controller.state).toMatchObject({ version: null, notes: null, error: null });
  });

  it('in a build without an update channel: back to idle without an error, and no check again', async () => {
    const { platform, controller, phases } = setup();
    const done = controller.check();
    platform.checks[0].resolve('no-channel');
    await done;
    expect(phases()).toEqual(['checking', 'idle']);
    expect(controller.state.error).toBeNull();
    expect(controller.channel).toBe(false);
    await controller.check();
    expect(platform.checks).toHaveLength(1);
    expect(phases()).toEqual(['checking', 'idle']);
  });

  it('offers a found update and, with auto off, stops at available', async () => {
    const { platform, controller } = setup(false);
    const done = controller.check();
    platform.checks[0].resolve(fakeHandle('0.9.0', 'x'.repeat(5000)));
    await done;
    expect(controller.state.phase).toBe('available');
    expect(controller.state.version).toBe('0.9.0');
    expect(controller.state.notes).toHaveLength(3000);
  });

  it('downloads at once in automatic mode and waits for the download', async () => {
    const { platform, controller, phases } = setup(true);
    const handle = fakeHandle();
    let finished = false;
    const done = controller.check().then(() => (finished = true));
    platform.checks[0].resolve(handle);
    await flush();
    expect(phases()).toEqual(['checking', 'available', 'downloading']);
    expect(finished).toBe(false);
    handle.downloads[0].done.resolve();
    await done;
    expect(controller.state.phase).toBe('ready');
  });

  it('turns a failure into the check error and keeps the earlier version and notes', async () => {
    const { platform, controller } = setup(false);
    const first = controller.check();
    platform.checks[0].resolve(fakeHandle('0.9.0', '旧说明'));
    await first;
    const second = controller.check();
    await flush(); // the held update is closed first
    platform.checks[1].reject(new Error('Untrusted update destination'));
    await second;
    expect(controller.state).toMatchObject({ phase: 'error', error: CHECK_FAILED, version: '0.9.0', notes: '旧说明' });
    // no handle is held: download does nothing
    await controller.download();
    expect(controller.state.phase).toBe('error');
  });

  it('closes the update it held before checking again, ignoring a failing close', async () => {
    const { platform, controller } = setup(false);
    const old = fakeHandle();
    old.closeFails = true;
    const first = controller.check();
    platform.checks[0].resolve(old);
    await first;
    const second = controller.check();
    await flush();
    expect(old.closed).toBe(1);
    platform.checks[1].resolve(null);
    await second;
    expect(controller.state.phase).toBe('latest');
  });

  it('clears the error and the download figures when it starts', async () => {
    const { platform, controller } = setup(false);
    const handle = fakeHandle();
    const first = controller.check();
    platform.checks[0].resolve(handle);
    await first;
    const download = controller.download();
    handle.downloads[0].onEvent({ event: 'Started', contentLength: 100 });
    handle.downloads[0].onEvent({ event: 'Progress', chunkLength: 40 });
    handle.downloads[0].done.reject(new Error('network'));
    await download;
    expect(controller.state).toMatchObject({ phase: 'error', downloaded: 0, total: 100 });
    void controller.check();
    expect(controller.state).toMatchObject({ phase: 'checking', error: null, downloaded: 0, total: null });
  });

  it.each(['checking', 'downloading', 'ready'] as const)('is ignored while %s', async (phase) => {
    const { platform, controller } = setup(false);
    const handle = fakeHandle();
    void controller.check();
    if (phase !== 'checking') {
      platform.checks[0].resolve(handle);
      await flush();
      void controller.download();
      if (phase === 'ready') {
        handle.downloads[0].done.resolve();
        await flush();
      }
    }
    expect(controller.state.phase).toBe(phase);
    await controller.check();
    expect(platform.checks).toHaveLength(1);
    expect(controller.state.phase).toBe(phase);
  });
});

describe('download', () => {
  async function available() {
    const s = setup(false);
    const handle = fakeHandle();
    const done = s.controller.check();
    s.platform.checks[0].resolve(handle);
    await done;
    return { ...s, handle };
  }

  it('counts the start and each chunk, then is ready', async () => {
    const { controller, handle, seen } = await available();
    const done = controller.download();
    expect(controller.state).toMatchObject({ phase: 'downloading', downloaded: 0, total: null, error: null });
    const d = handle.downloads[0];
    d.onEvent({ event: 'Started', contentLength: 3_145_728 });
    d.onEvent({ event: 'Progress', chunkLength: 1_048_576 });
    d.onEvent({ event: 'Progress', chunkLength: 524_288 });
    expect(controller.state).toMatchObject({ downloaded: 1_572_864, total: 3_145_728 });
    d.onEvent({ event: 'Finished' });
    d.done.resolve();
    await done;
    expect(controller.state.phase).toBe('ready');
    expect(seen.map((s) => s.downloaded)).toContain(1_048_576);
  });

  it('takes a start without a length as an unknown total', async () => {
    const { controller, handle } = await available();
    void controller.download();
    handle.downloads[0].onEvent({ event: 'Started', contentLength: null });
    handle.downloads[0].onEvent({ event: 'Progress', chunkLength: 10 });
    expect(controller.state).toMatchObject({ total: null, downloaded: 10 });
  });

  it('fails into the download error, keeps the update and may be tried again from error', async () => {
    const { controller, handle } = await available();
    const first = controller.download();
    handle.downloads[0].done.reject(new Error('signature'));
    await first;
    expect(controller.state).toMatchObject({ phase: 'error', error: DOWNLOAD_FAILED, downloaded: 0 });
    const second = controller.download();
    expect(controller.state.phase).toBe('downloading');
    handle.downloads[1].done.resolve();
    await second;
    expect(controller.state.phase).toBe('ready');
  });

  it('does nothing without an update or outside available and error', async () => {
    const { controller } = setup(false);
    await controller.download();
    expect(controller.state.phase).toBe('idle');
    const s = await available();
    void s.controller.download();
    await s.controller.download();
    expect(s.handle.downloads).toHaveLength(1);
  });
});

describe('install', () => {
  async function ready() {
    const s = setup(false);
    const handle = fakeHandle();
    const check = s.controller.check();
    s.platform.checks[0].resolve(handle);
    await check;
    const download = s.controller.download();
    handle.downloads[0].done.resolve();
    await download;
    return { ...s, handle };
  }

  it('installs, then relaunches', async () => {
    const { controller, handle, platform } = await ready();
    const done = controller.install();
    expect(controller.state).toMatchObject({ phase: 'installing', error: null });
    expect(platform.restarts).toBe(0);
    handle.installs[0].resolve();
    await done;
    expect(platform.restarts).toBe(1);
    expect(controller.state.phase).toBe('installing');
  });

  it.each([
    ['the install', true, false],
    ['the relaunch', false, true],
  ])('fails into the install error when %s fails', async (_name, installFails, restartFails) => {
    const { controller, handle, platform } = await ready();
    platform.restartFails = restartFails;
    const done = controller.install();
    if (installFails) handle.installs[0].reject(new Error('read-only'));
    else handle.installs[0].resolve();
    await done;
    expect(controller.state).toMatchObject({ phase: 'error', error: INSTALL_FAILED });
  });

  it('does nothing before the update is ready', async () => {
    const { controller, platform } = setup(false);
    const check = controller.check();
    const handle = fakeHandle();
    platform.checks[0].resolve(handle);
    await check;
    await controller.install();
    expect(handle.installs).toHaveLength(0);
    expect(controller.state.phase).toBe('available');
  });
});

describe('listeners', () => {
  it('receive every change whole until they are removed', async () => {
    const { platform, controller } = setup(false);
    const seen: UpdateState[] = [];
    const off = controller.subscribe((s) => seen.push(s));
    const done = controller.check();
    platform.checks[0].resolve(null);
    await done;
    expect(seen).toHaveLength(2);
    expect(Object.keys(seen[1]).sort()).toEqual(['downloaded', 'error', 'notes', 'phase', 'total', 'version']);
    expect(seen[0]).not.toBe(seen[1]);
    off();
    void controller.check();
    expect(seen).toHaveLength(2);
  });
});
