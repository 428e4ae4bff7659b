import { act, cleanup, fireEvent, render } from '@testing-library/preact';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { CHECK_INTERVAL_MS, FIRST_CHECK_DELAY_MS, UpdateBar, pageTimers } from './UpdateBar';
import type { UpdateBarDeps } from './UpdateBar';
import { AUTO_UPDATE_KEY } from './storage';
import { deferred, fakeHandle, fakePlatform, flush, memoryStorage } from './platform.fixture';
import type { FakePlatform } from './platform.fixture';

beforeEach(() => {
  vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout', 'setInterval', 'clearInterval'] });
});
afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

interface Options {
  stored?: string;
  insideShell?: boolean;
  version?: Promise<string>;
}

async function mount(options: Options = {}) {
  const platform = fakePlatform();
  const memory = memoryStorage(options.stored === undefined ? {} : { [AUTO_UPDATE_KEY]: options.stored });
  const deps: UpdateBarDeps = {
    insideShell: options.insideShell ?? true,
    platform: () => platform,
    appVersion: () => options.version ?? Promise.resolve('0.8.4'),
    storage: () => memory.storage,
    timers: pageTimers,
  };
  const view = render(<UpdateBar deps={deps} />);
  await act(flush);
  return { ...view, platform, memory };
}

const bar = (c: Element) => c.querySelector('aside.app-updater') as HTMLElement;
const status = (c: Element) => c.querySelector('[role=status]')!.textContent;
const buttons = (c: Element) => [...c.querySelectorAll('.update-summary button')].map((b) => b.textContent);
const button = (c: Element, text: string) =>
  [...c.querySelectorAll<HTMLButtonElement>('button')].find((b) => b.textContent === text)!;
const autoSwitch = (c: Element) => c.querySelector<HTMLInputElement>('.update-auto input')!;

async function advance(ms: number) {
  await act(async () => {
    vi.advanceTimersByTime(ms);
    await flush();
  });
}

async function settle(platform: FakePlatform, index: number, answer: ReturnType<typeof fakeHandle> | null | 'no-channel') {
  await act(async () => {
    platform.checks[index].resolve(answer);
    await flush();
  });
}

describe('automatic mode', () => {
  it('with no stored value: on, "on" written, the first check 2,500 ms after the start', async () => {
    expect([FIRST_CHECK_DELAY_MS, CHECK_INTERVAL_MS]).toEqual([2_500, 21_600_000]);
    const { container, platform, memory } = await mount();
    expect(memory.writes).toEqual([[AUTO_UPDATE_KEY, 'on']]);
    expect(autoSwitch(container).checked).toBe(true);
    await advance(FIRST_CHECK_DELAY_MS - 1);
    expect(platform.checks).toHaveLength(0);
    await advance(1);
    expect(platform.checks).toHaveLength(1);
    expect(status(container)).toBe('正在检查更新…');
  });

  it('checks again every 6 hours while on', async () => {
    const { platform } = await mount();
    await advance(FIRST_CHECK_DELAY_MS);
    await settle(platform, 0, null);
    await advance(CHECK_INTERVAL_MS - FIRST_CHECK_DELAY_MS - 1);
    expect(platform.checks).toHaveLength(1);
    await advance(FIRST_CHECK_DELAY_MS + 1);
    expect(platform.checks).toHaveLength(2);
    await settle(platform, 1, null);
    await advance(CHECK_INTERVAL_MS);
    expect(platform.checks).toHaveLength(3);
  });

  it('downloads a found update at once, and waits for a click to install', async () => {
    const { container, platform } = await mount();
    await advance(FIRST_CHECK_DELAY_MS);
    const handle = fakeHandle('0.9.0');
    await settle(platform, 0, handle);
    expect(status(container)).toBe('正在下载 0.9.0…');
    await act(async () => {
      handle.downloads[0].done.resolve();
      await flush();
    });
    expect(status(container)).toBe('0.9.0 已下载，等待安装');
    expect(buttons(container)).toEqual(['安装并重启']);
    await advance(CHECK_INTERVAL_MS);
    expect(platform.checks).toHaveLength(1); // nothing leaves ready but install
    expect(handle.installs).toHaveLength(0);
    fireEvent.click(button(container, '安装并重启'));
    await act(flush);
    expect(status(container)).toBe('正在安装，请稍候…');
    await act(async () => {
      handle.installs[0].resolve();
      await flush();
    });
    expect(platform.restarts).toBe(1);
  });

  it('stored "off": no automatic check ever; a manual check stops at available', async () => {
    const { container, platform, memory } = await mount({ stored: 'off' });
    expect(memory.writes).toEqual([[AUTO_UPDATE_KEY, 'off']]);
    expect(autoSwitch(container).checked).toBe(false);
    await advance(CHECK_INTERVAL_MS * 3);
    expect(platform.checks).toHaveLength(0);
    fireEvent.click(button(container, '检查更新'));
    await act(flush);
    await settle(platform, 0, fakeHandle('0.9.0'));
    expect(status(container)).toBe('发现新版本 0.9.0');
    expect(buttons(container)).toEqual(['下载更新']);
  });

  it('turning the switch on checks at once; turning it off only stops later checks', async () => {
    const { container, platform, memory } = await mount({ stored: 'off' });
    fireEvent.click(autoSwitch(container));
    await act(flush);
    expect(memory.items.get(AUTO_UPDATE_KEY)).toBe('on');
    expect(platform.checks).toHaveLength(1);
    const handle = fakeHandle();
    await settle(platform, 0, handle);
    expect(status(container)).toBe('正在下载 0.9.0…');
    fireEvent.click(autoSwitch(container));
    await act(flush);
    expect(memory.items.get(AUTO_UPDATE_KEY)).toBe('off');
    expect(status(container)).toBe('正在下载 0.9.0…'); // the download goes on
    await act(async () => {
      handle.downloads[0].done.resolve();
      await flush();
    });
    expect(status(container)).toBe('0.9.0 已下载，等待安装');
    await advance(CHECK_INTERVAL_MS * 2);
    expect(platform.checks).toHaveLength(1);
  });

  it('turning the switch on while an update waits in ready changes nothing', async () => {
    const { container, platform } = await mount({ stored: 'off' });
    fireEvent.click(button(container, '检查更新'));
    await act(flush);
    const handle = fakeHandle();
    await settle(platform, 0, handle);
    fireEvent.click(button(container, '下载更新'));
    await act(async () => {
      handle.downloads[0].done.resolve();
      await flush();
    });
    expect(status(container)).toBe('0.9.0 已下载，等待安装');
    fireEvent.click(autoSwitch(container));
    await act(flush);
    expect(platform.checks).toHaveLength(1);
    expect(status(container)).toBe('0.9.0 已下载，等待安装');
  });

  it('stops both timers when the bar is taken down', async () => {
    const { platform, unmount } = await mount();
    unmount();
    await advance(CHECK_INTERVAL_MS * 2);
    expect(platform.checks).toHaveLength(0);
    expect(vi.getTimerCount()).toBe(0);
  });
});

describe('the bar', () => {
  it('shows the version, or "…" until it is known or when the query fails', async () => {
    const { container } = await mount();
    expect(container.querySelector('.update-summary span')!.textContent).toBe('版本 0.8.4');
    cleanup();
    const pending = deferred<string>();
    const later = await mount({ version: pending.promise });
    expect(later.container.querySelector('.update-summary span')!.textContent).toBe('版本 …');
    cleanup();
    const failing = await mount({ version: Promise.reject(new Error('no')) });
    expect(failing.container.querySelector('.update-summary span')!.textContent).toBe('版本 …');
  });

  it('starts idle: label, live status, an enabled check button, closed settings', async () => {
    const { container } = await mount({ stored: 'off' });
    const aside = bar(container);
    expect(aside.className).toBe('app-updater');
    expect(aside.getAttribute('aria-label')).toBe('应用更新');
    const live = container.querySelector('strong[role=status]')!;
    expect(live.getAttribute('aria-live')).toBe('polite');
    expect(live.textContent).toBe('应用更新');
    expect(buttons(container)).toEqual(['检查更新']);
    const details = container.querySelector('details')!;
    expect(details.open).toBe(false);
    expect(details.querySelector('summary')!.textContent).toBe('更新设置');
    expect(container.querySelector('.update-auto')!.textContent).toBe(' 自动检查并下载新版本');
    const link = container.querySelector('a')!;
    expect([link.getAttribute('href'), link.getAttribute('target'), link.getAttribute('rel'), link.textContent]).toEqual([
      'https://relay.lumoth.app/#download',
      '_blank',
      'noreferrer',
      '官网下载安装包',
    ]);
    expect(container.querySelector('progress, .update-error, .update-notes')).toBeNull();
  });

  it('a build without an update channel shows its version, no error and no check button after the first check', async () => {
    const { container, platform } = await mount();
    await advance(FIRST_CHECK_DELAY_MS);
    await settle(platform, 0, 'no-channel');
    expect(status(container)).toBe('应用更新');
    expect(buttons(container)).toEqual([]);
    expect(container.querySelector('.update-error')).toBeNull();
    expect(bar(container).className).toBe('app-updater');
    await advance(CHECK_INTERVAL_MS);
    fireEvent.click(autoSwitch(container));
    fireEvent.click(autoSwitch(container));
    await act(flush);
    expect(platform.checks).toHaveLength(1);
  });

  it.each([
    ['with an update channel', null, { checked: true, disabled: false, line: '启动后及运行期间定时检查；安装前由你点击确认。已开始的下载会继续完成。' }],
    ['without an update channel', 'no-channel', { checked: false, disabled: true, line: '此版本没有更新渠道，不会检查或下载新版本。' }],
  ] as const)('the settings fold of a build %s', async (_name, answer, shown) => {
    const { container, platform, memory } = await mount();
    await advance(FIRST_CHECK_DELAY_MS);
    await settle(platform, 0, answer);
    const fold = container.querySelector('details')!;
    expect(fold.querySelector('summary')!.textContent).toBe('更新设置');
    const [hint] = [...fold.querySelectorAll('p')].map((p) => p.textContent);
    expect({ checked: autoSwitch(container).checked, disabled: autoSwitch(container).disabled, line: hint }).toEqual(shown);
    // The stored choice is the user's, kept for a build that has a channel.
    expect(memory.items.get(AUTO_UPDATE_KEY)).toBe('on');
  });

  it('disables the check button while checking and shows the latest state after', async () => {
    const { container, platform } = await mount({ stored: 'off' });
    fireEvent.click(button(container, '检查更新'));
    await act(flush);
    expect(button(container, '检查更新').disabled).toBe(true);
    await settle(platform, 0, null);
    expect(status(container)).toBe('已是最新版本');
    expect(button(container, '检查更新').disabled).toBe(false);
  });

  it('shows progress against a known length, and an indeterminate bar without one', async () => {
    const { container, platform } = await mount({ stored: 'off' });
    fireEvent.click(button(container, '检查更新'));
    await act(flush);
    const handle = fakeHandle();
    await settle(platform, 0, handle);
    fireEvent.click(button(container, '下载更新'));
    await act(flush);
    expect(bar(container).className).toBe('app-updater has-update');
    const progress = () => container.querySelector('progress')!;
    const line = () => container.querySelector('.update-progress-line')!.textContent;
    expect(progress().getAttribute('aria-label')).toBe('更新下载进度');
    await act(() => {
      handle.downloads[0].onEvent({ event: 'Started', contentLength: null });
      handle.downloads[0].onEvent({ event: 'Progress', chunkLength: 1_572_864 });
    });
    expect(progress().hasAttribute('value')).toBe(false);
    expect(line()).toBe('已下载 1.5 MB · 下载后校验签名');
    await act(() => {
      handle.downloads[0].onEvent({ event: 'Started', contentLength: 3_145_728 });
      handle.downloads[0].onEvent({ event: 'Progress', chunkLength: 1_048_576 });
    });
    expect(progress().getAttribute('value')).toBe('1048576');
    expect(progress().getAttribute('max')).toBe('3145728');
    expect(line()).toBe('已下载 1.0 MB / 3.0 MB · 下载后校验签名');
    await act(async () => {
      handle.downloads[0].done.resolve();
      await flush();
    });
    expect(container.querySelector('progress')).toBeNull();
    expect(container.textContent).toContain('更新已校验。选择方便的时候安装，重启后继续陪伴。');
  });

  it('shows a failed download as an alert under the summary, with the check button back', async () => {
    const { container, platform } = await mount({ stored: 'off' });
    fireEvent.click(button(container, '检查更新'));
    await act(flush);
    const handle = fakeHandle();
    await settle(platform, 0, handle);
    fireEvent.click(button(container, '下载更新'));
    await act(async () => {
      handle.downloads[0].done.reject(new Error('signature'));
      await flush();
    });
    expect(status(container)).toBe('更新暂未完成');
    const alert = container.querySelector('.update-error')!;
    expect(alert.getAttribute('role')).toBe('alert');
    expect(alert.textContent).toBe('更新下载或签名校验未完成，请重试。当前版本仍可继续使用。');
    expect(buttons(container)).toEqual(['检查更新']);
    expect(bar(container).className).toBe('app-updater has-update');
  });

  it('shows release notes cut to 3,000 units, line breaks kept, and names them in the summary', async () => {
    const { container, platform } = await mount({ stored: 'off' });
    fireEvent.click(button(container, '检查更新'));
    await act(flush);
    await settle(platform, 0, fakeHandle('0.9.0', '第一行\n' + '记'.repeat(5000)));
    expect(container.querySelector('summary')!.textContent).toBe('更新设置与本次更新内容');
    const notes = container.querySelector('.update-notes')!.textContent!;
    expect(notes).toHaveLength(3000);
    expect(notes.startsWith('第一行\n记')).toBe(true);
  });

  it('in the browser preview renders nothing and starts nothing, but writes the switch', async () => {
    const { container, platform, memory } = await mount({ insideShell: false, stored: 'off' });
    expect(container.innerHTML).toBe('');
    expect(vi.getTimerCount()).toBe(0);
    await advance(CHECK_INTERVAL_MS);
    expect(platform.checks).toHaveLength(0);
    expect(memory.writes).toEqual([[AUTO_UPDATE_KEY, 'off']]);
  });
});
