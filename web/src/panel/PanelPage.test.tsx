import { act, cleanup, fireEvent, screen } from '@testing-library/preact';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { careActions } from '../relay/labels';
import type { Snapshot } from '../relay/snapshot';
import { quietRoom } from '../room/room.fixture';
import { fakeShell, live, paired, renderPanel, settle, snap } from './shell.fixture';
import { panelSlots } from './slots';
import { withUnhandledRejections } from '../rejections.fixture';
import type { PanelSections, SectionProps, SettingsSectionProps } from './section-props';

const T0 = Date.UTC(2024, 2, 14, 1, 5); // 09:05 in Shanghai
const savedTz = process.env.TZ;
beforeEach(() => {
  process.env.TZ = 'Asia/Shanghai';
  vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout', 'setInterval', 'clearInterval', 'Date'] });
  vi.setSystemTime(T0);
});
afterEach(() => {
  cleanup();
  vi.useRealTimers();
  process.env.TZ = savedTz;
});

const statusText = (c: Element) => c.querySelector('.peer-card .status')!.textContent;
const careButtons = (c: Element) => [...c.querySelectorAll<HTMLButtonElement>('.care-grid button:not(.more-care)')];
const button = (name: string) => screen.getByRole('button', { name }) as HTMLButtonElement;

describe('start inside the shell', () => {
  it('listens for snapshots before asking for one, then asks native_info and follows its events', async () => {
    const shell = fakeShell();
    await renderPanel(shell);
    const order = shell.calls.map((c) => c.cmd);
    expect(order.indexOf('listen snapshot')).toBeLessThan(order.indexOf('get_snapshot'));
    expect(shell.commands().sort()).toEqual(['get_snapshot', 'native_info']);
    expect(shell.listeners('interaction')).toBe(1);
    expect(shell.listeners('navigate')).toBe(1);
  });

  it('shows the initial, disconnected panel until the manager publishes', async () => {
    const shell = fakeShell({ published: null });
    const { container } = await renderPanel(shell);
    expect(statusText(container)).toBe('服务未连接');
    expect(container.querySelector('.dot')!.className).toBe('dot');
    expect(container.querySelector('.peer-card h2')!.textContent).toBe('留一个位置，给想念的人');
    expect(container.querySelector('section.card.pairing')).not.toBeNull();
    expect(container.querySelector('.care-grid')).toBeNull();
    expect(container.querySelector('.receipts')).toBeNull();
    expect(container.querySelector('.preview-notice')).toBeNull();
    expect(container.querySelector('.dev-badge')).toBeNull();
    expect(container.querySelector('[role=alert], [role=status]')).toBeNull();
    expect(container.querySelector('.tags')).toBeNull();
  });

  it('takes the published snapshot and then each event whole', async () => {
    const shell = fakeShell({ published: snap({ connected: true }) });
    const { container } = await renderPanel(shell);
    expect(statusText(container)).toBe('还没有配对');
    await shell.emit('snapshot', live({ peerProfile: { avatar: 'cool-cat', nickname: '阿猫', color: 'sage', mood: 'miss', activity: 'focus', updated: T0, expires: 0 } }));
    expect(statusText(container)).toBe('对方在线 · 可以互动');
    expect(container.querySelector('.dot')!.className).toBe('dot online');
    expect(container.querySelector('.peer-card h2')!.textContent).toBe('阿猫');
    expect([...container.querySelectorAll('.tags span')].map((t) => t.textContent)).toEqual(['想你', '专注中']);
    expect(container.querySelector('.peer-card .pet-art.cool-cat.large')).not.toBeNull();
    expect(container.querySelector('.peer-copy .muted')!.textContent).toBe('状态更新于 09:05');
    expect(container.querySelector('.pairing')).toBeNull();
    await shell.emit('snapshot', snap({ connecting: true }));
    expect(statusText(container)).toBe('正在连接…');
    expect(container.querySelector('.pairing')).not.toBeNull();
  });

  it('names a paired partner without a profile "对方的小分身", with no tags or status time', async () => {
    const shell = fakeShell({ published: live() });
    const { container } = await renderPanel(shell);
    expect(container.querySelector('.peer-card h2')!.textContent).toBe('对方的小分身');
    expect(container.querySelector('.tags')).toBeNull();
    expect(container.querySelector('.peer-copy .muted')).toBeNull();
    expect(container.querySelector('.peer-card .pet-art')).not.toBeNull();
  });

  it('adds the expiry to the status time of a shared status', async () => {
    const profile = { avatar: 'cloud' as const, nickname: '云', color: 'peach' as const, mood: 'happy' as const, activity: 'rest' as const, updated: 0, expires: T0 + 3_600_000 };
    const shell = fakeShell({ published: live({ peerProfile: profile }) });
    const { container } = await renderPanel(shell);
    expect(container.querySelector('.peer-copy .muted')!.textContent).toBe('对方还没有分享状态 · 10:05 到期');
  });
});

describe('the browser preview', () => {
  it('starts the companion preview from the demo snapshot and calls nothing native', async () => {
    const shell = fakeShell({ insideShell: false, search: '?preview=companion&avatar=cool-cat' });
    const { container } = await renderPanel(shell);
    expect(screen.getByText('界面预览 · 联机和原生桌宠请在桌面应用中体验')).toBeTruthy();
    expect(container.querySelector('.peer-card h2')!.textContent).toBe('小云朵');
    expect(container.querySelector('.peer-card .pet-art.cool-cat')).not.toBeNull();
    expect(statusText(container)).toBe('服务未连接');
    expect(container.querySelector('.pairing')).toBeNull();
    expect(careButtons(container).every((b) => b.disabled)).toBe(true);
    fireEvent.click(button('开启桌宠交互 / 拖动'));
    expect(button('恢复鼠标穿透')).toBeTruthy();
    shell.errorTarget.dispatchEvent(new Event('error'));
    await settle();
    expect(shell.calls).toEqual([]);
    expect(shell.sent).toEqual([]);
    expect(container.querySelector('.dev-badge')).toBeNull();
  });

  it('without the preview query shows the initial snapshot', async () => {
    const shell = fakeShell({ insideShell: false, search: '?view=panel' });
    const { container } = await renderPanel(shell);
    expect(statusText(container)).toBe('服务未连接');
    expect(container.querySelector('.pairing')).not.toBeNull();
    expect(shell.calls).toEqual([]);
  });
});

describe('care card', () => {
  it('offers four gestures, all eight when expanded, and sends each with a fresh id', async () => {
    const shell = fakeShell({ published: live() });
    const { container } = await renderPanel(shell);
    expect(careButtons(container).map((b) => b.dataset.kind)).toEqual(['hug', 'pat', 'miss', 'water']);
    fireEvent.click(button('还有戳戳、吃饭、休息和晚安 ↓'));
    expect(careButtons(container).map((b) => b.dataset.kind)).toEqual(careActions.map((a) => a.kind));
    expect(careButtons(container)[4].textContent).toBe('☞戳戳轻轻打个招呼');
    for (const b of careButtons(container)) fireEvent.click(b);
    expect(shell.sent).toEqual(
      careActions.map((a, i) => ({ op: 'action.send', id: `0000000${i + 1}-aaaa-4bbb-8ccc-dddddddddddd`, kind: a.kind })),
    );
    fireEvent.click(button('收起'));
    expect(careButtons(container)).toHaveLength(4);
  });

  it.each([
    ['not connected while paired', snap({ paired, peerOnline: true, peerAvailable: true }), '服务未连接'],
    ['connecting while paired', snap({ paired, connecting: true, peerOnline: true, peerAvailable: true }), '正在连接…'],
    ['partner online but not available', live({ peerAvailable: false }), '对方正安静陪伴 · 可以留信'],
    ['partner offline', live({ peerOnline: false }), '对方离线'],
  ])('is disabled when %s', async (_name, snapshot, text) => {
    const shell = fakeShell({ published: snapshot });
    const { container } = await renderPanel(shell);
    expect(statusText(container)).toBe(text);
    expect(container.querySelector('.dot')!.className).toBe('dot');
    expect(careButtons(container).every((b) => b.disabled)).toBe(true);
    fireEvent.click(careButtons(container)[0]);
    expect(shell.sent).toEqual([]);
  });
});

describe('error and notice', () => {
  it.each([
    ['both set: only the error, as an alert', { error: '连接已断开，未自动重发', notice: '互动已发送' }, 'alert', 'error', '连接已断开，未自动重发'],
    ['a notice alone', { notice: '互动已发送' }, 'status', 'notice', '互动已发送'],
    ['an error alone', { error: 'E' }, 'alert', 'error', 'E'],
  ])('%s', async (_name, extra, role, cls, text) => {
    const shell = fakeShell({ published: snap(extra) });
    await renderPanel(shell);
    const box = screen.getByRole(role);
    expect(box.className).toBe(cls);
    expect(box.textContent).toBe(text);
    expect(screen.queryAllByRole(role === 'alert' ? 'status' : 'alert')).toHaveLength(0);
  });
});

describe('receipts list', () => {
  const ids = ['a1b2c3d4-0000', 'b1b2c3d4-0000', 'c1b2c3d4-0000', 'd1b2c3d4-0000', 'e1b2c3d4-0000', 'f1b2c3d4-0000'];
  const receipts = (phases: string[]) => Object.fromEntries(ids.map((id, i) => [id, phases[i]])) as Snapshot['receipts'];

  it('summarises the last send and lists the last five, latest first', async () => {
    const shell = fakeShell({
      published: live({ receiptOrder: ids, receipts: receipts(['shown', 'stored', 'accepted', 'received', 'failed', 'sending']) }),
    });
    const { container } = await renderPanel(shell);
    const list = container.querySelector('details.receipts') as HTMLDetailsElement;
    expect(list.open).toBe(false);
    expect(list.querySelector('summary')!.textContent).toBe('发送状态 · 发送中');
    expect([...list.querySelectorAll('.receipt')].map((r) => r.textContent)).toEqual([
      'f1b2c3d4 · 发送中',
      'e1b2c3d4 · 失败 / 未确认，未自动重发',
      'd1b2c3d4 · 对端应用已接收',
      'c1b2c3d4 · 服务端已接受',
      'b1b2c3d4 · 已存入对方信箱（最多 7 天）',
    ]);
    // A later acknowledgement changes the label, not the place.
    await shell.emit('snapshot', live({ receiptOrder: ids, receipts: receipts(['shown', 'shown', 'accepted', 'received', 'failed', 'accepted']) }));
    expect([...list.querySelectorAll('.receipt')].map((r) => r.textContent)[4]).toBe('b1b2c3d4 · 已展示（不代表已读）');
    expect(list.querySelector('summary')!.textContent).toBe('发送状态 · 服务端已接受');
  });

  it('skips ids without a receipt and shows no text for an unknown phase', async () => {
    const shell = fakeShell({
      published: live({ receiptOrder: ['x1234567890', 'y1234567890'], receipts: { x1234567890: 'lost' } as unknown as Snapshot['receipts'] }),
    });
    const { container } = await renderPanel(shell);
    expect([...container.querySelectorAll('.receipt')].map((r) => r.textContent)).toEqual(['x1234567 · ']);
    expect(container.querySelector('.receipts summary')!.textContent).toBe('发送状态 · ');
  });

  it('is absent without receipts, also when the order names ids', async () => {
    const shell = fakeShell({ published: live({ receiptOrder: ['z'] }) });
    const { container } = await renderPanel(shell);
    expect(container.querySelector('.receipts')).toBeNull();
  });
});

describe('footer', () => {
  it('do-not-disturb sends its new state and keeps showing the snapshot', async () => {
    const shell = fakeShell({ published: live({ dnd: false }) });
    await renderPanel(shell);
    const box = screen.getByRole('checkbox', { name: '勿扰' }) as HTMLInputElement;
    expect(box.disabled).toBe(false);
    fireEvent.click(box);
    expect(shell.sent).toEqual([{ op: 'dnd.set', value: true }]);
    expect(box.checked).toBe(false);
    await shell.emit('snapshot', live({ dnd: true }));
    expect(box.checked).toBe(true);
    fireEvent.click(box);
    expect(shell.sent[1]).toEqual({ op: 'dnd.set', value: false });
  });

  it('do-not-disturb is disabled while not connected', async () => {
    const shell = fakeShell({ published: snap({ paired }) });
    await renderPanel(shell);
    expect((screen.getByRole('checkbox', { name: '勿扰' }) as HTMLInputElement).disabled).toBe(true);
  });

  it('click-through flips at once, calls interaction and follows the event', async () => {
    const shell = fakeShell({ nativeInfo: { interactive: true, profile: 'default' } });
    await renderPanel(shell);
    fireEvent.click(button('恢复鼠标穿透'));
    expect(button('开启桌宠交互 / 拖动')).toBeTruthy();
    await settle();
    expect(shell.calls.filter((c) => c.cmd === 'interaction')).toEqual([{ cmd: 'interaction', args: { enabled: false } }]);
    await shell.emit('interaction', true);
    expect(button('恢复鼠标穿透')).toBeTruthy();
    await shell.emit('interaction', 'yes');
    expect(button('恢复鼠标穿透')).toBeTruthy();
  });

  it('hide or show follows receive and sends native.toggle, also while disconnected', async () => {
    const shell = fakeShell({ published: snap({ receive: true }) });
    await renderPanel(shell);
    fireEvent.click(button('隐藏桌宠'));
    expect(shell.sent).toEqual([{ op: 'native.toggle' }]);
    await shell.emit('snapshot', snap({ receive: false }));
    expect(button('显示桌宠')).toBeTruthy();
  });
});

describe('profile name', () => {
  it.each([
    ['qa-a', '隔离测试身份：qa-a'],
    ['default', null],
  ])('%s', async (profile, badge) => {
    const shell = fakeShell({ nativeInfo: { profile, interactive: false } });
    const { container } = await renderPanel(shell);
    expect(container.querySelector('.dev-badge')?.textContent ?? null).toBe(badge);
  });

  it('stays "default" when native_info fails, and the failure is left unhandled', () =>
    withUnhandledRejections(async (rejections) => {
      const shell = fakeShell({ failing: { native_info: '无权限' } });
      const { container } = await renderPanel(shell);
      await act(() => rejections.reported());
      expect(container.querySelector('.dev-badge')).toBeNull();
      expect(button('开启桌宠交互 / 拖动')).toBeTruthy();
      expect(rejections.reasons).toEqual(['无权限']);
    }));
});

/** Sections that show where the frame put them and what it handed them. */
function markerSections(): PanelSections {
  return {
    StatusEditor: (p: SectionProps) => (
      <section id="avatar" data-marker="status-editor" data-profile={p.profileName}>
        status
      </section>
    ),
    RoomPanel: (p) => (
      <section id="room" data-marker="room">
        {p.letters}
      </section>
    ),
    Letters: () => (
      <section id="inbox" data-marker="letters">
        letters
      </section>
    ),
    Settings: (p: SettingsSectionProps) => (
      <section data-marker="settings">
        <input aria-label="地址" value={p.settings.relayAddress} onInput={(e) => p.settings.setRelayAddress(e.currentTarget.value)} />
        <button type="button" onClick={() => p.settings.setUnpairConfirmShown(true)}>
          解除配对
        </button>
        {p.settings.unpairConfirmShown && <p data-marker="confirm">确认？</p>}
      </section>
    ),
  };
}

const frameOrder = (c: Element) =>
  [...c.querySelector('main')!.children].map((e) => (e as HTMLElement).dataset.marker ?? (e.className || e.tagName.toLowerCase()));

describe('frame', () => {
  it('places the sections in order while paired', async () => {
    const shell = fakeShell({
      nativeInfo: { profile: 'dev-b', interactive: false },
      published: live({
        error: 'E',
        outbound: { id: 'o', kind: 'note', at: T0 },
        delivery: { id: 'd', at: T0, count: 2 },
        receiptOrder: ['o'],
        receipts: { o: 'stored' },
      }),
    });
    const { container } = await renderPanel(shell, markerSections());
    fireEvent.click(button('设置'));
    expect(frameOrder(container)).toEqual([
      'panel-header',
      'dev-badge',
      'peer-card',
      'mail-scene mail-send',
      'mail-scene mail-receive',
      'muted',
      'status-editor',
      'error',
      'card',
      'room',
      'receipts',
      'panel-footer',
      'settings',
      'privacy',
    ]);
    expect(container.querySelector('[data-marker=room] [data-marker=letters]')).not.toBeNull();
    expect(container.querySelector('[data-marker=status-editor]')!.getAttribute('data-profile')).toBe('dev-b');
    fireEvent.click(button('设置'));
    expect(container.querySelector('[data-marker=settings]')).toBeNull();
  });

  it('places the pairing section where the care card and room stand while not paired', async () => {
    const shell = fakeShell({ published: snap({ outbound: { id: 'o', kind: 'hug', at: T0 } }) });
    const { container } = await renderPanel(shell, markerSections());
    expect(frameOrder(container)).toEqual(['panel-header', 'peer-card', 'muted', 'status-editor', 'card pairing', 'panel-footer', 'privacy']);
    expect(container.querySelector('.privacy')!.textContent).toBe(
      '不监控屏幕、文件或键盘。关闭面板后桌宠仍运行，可从菜单栏退出。纸条与绘画在服务信箱最多保留 7 天，尚未提供端到端加密。连接和错误诊断保留14天；每日活跃和功能类型次数汇总保留90天，不含私人正文。',
    );
    expect(container.querySelector('.privacy br')).not.toBeNull();
  });

  it('the empty slots render nothing; the room panel stands after the care card', async () => {
    const shell = fakeShell({ published: live() });
    const { container } = await renderPanel(shell, panelSlots);
    fireEvent.click(button('设置'));
    expect(frameOrder(container)).toEqual(['panel-header', 'peer-card', 'muted', 'card my-status', 'card', 'card room-panel', 'panel-footer', 'card settings', 'privacy']);
  });

  it('the relay address follows the server and the unpair confirmation closes on a change', async () => {
    const shell = fakeShell({ published: live({ server: 'https://a.example' }) });
    const { container } = await renderPanel(shell, markerSections());
    fireEvent.click(button('设置'));
    const field = screen.getByRole('textbox', { name: '地址' }) as HTMLInputElement;
    expect(field.value).toBe('https://a.example');
    fireEvent.input(field, { target: { value: 'https://typing' } });
    fireEvent.click(button('解除配对'));
    expect(container.querySelector('[data-marker=confirm]')).not.toBeNull();
    // The same server and pair keep both.
    await shell.emit('snapshot', live({ server: 'https://a.example', notice: 'n' }));
    expect(field.value).toBe('https://typing');
    expect(container.querySelector('[data-marker=confirm]')).not.toBeNull();
    await shell.emit('snapshot', live({ server: 'https://a.example', paired: { id: 'other', peerId: 'x' } }));
    expect(container.querySelector('[data-marker=confirm]')).toBeNull();
    expect(field.value).toBe('https://typing');
    fireEvent.click(button('解除配对'));
    await shell.emit('snapshot', live({ server: 'https://b.example', paired: { id: 'other', peerId: 'x' } }));
    expect(field.value).toBe('https://b.example');
    expect(container.querySelector('[data-marker=confirm]')).toBeNull();
  });
});

describe('navigate', () => {
  it.each([
    ['avatar', 'status-editor'],
    ['room', 'room'],
    ['inbox', 'letters'],
  ])('"%s" scrolls its section smoothly to the top', async (name, marker) => {
    const scrolled: Array<{ el: Element; options: unknown }> = [];
    const spy = vi.spyOn(HTMLElement.prototype, 'scrollIntoView').mockImplementation(function (this: HTMLElement, options) {
      scrolled.push({ el: this, options });
    });
    const shell = fakeShell({ published: live() });
    const { container } = await renderPanel(shell, markerSections());
    await shell.emit('navigate', name);
    expect(scrolled).toEqual([{ el: container.querySelector(`[data-marker=${marker}]`), options: { behavior: 'smooth', block: 'start' } }]);
    spy.mockRestore();
  });

  it.each([['pet'], ['days'], [''], [42], [null]])('%s without an element scrolls nothing', async (payload) => {
    const spy = vi.spyOn(HTMLElement.prototype, 'scrollIntoView').mockImplementation(() => undefined);
    const shell = fakeShell({ published: live() });
    await renderPanel(shell, markerSections());
    await shell.emit('navigate', payload);
    expect(spy).not.toHaveBeenCalled();
    spy.mockRestore();
  });
});

describe('script errors', () => {
  it('reports each error and unhandled rejection once, and shows nothing', async () => {
    const shell = fakeShell();
    const { container } = await renderPanel(shell);
    shell.errorTarget.dispatchEvent(new Event('error'));
    shell.errorTarget.dispatchEvent(new Event('unhandledrejection'));
    shell.errorTarget.dispatchEvent(new Event('error'));
    expect(shell.sent).toEqual([
      { op: 'ui.client.error', code: 'CLIENT_ERROR' },
      { op: 'ui.client.error', code: 'UNHANDLED_REJECTION' },
      { op: 'ui.client.error', code: 'CLIENT_ERROR' },
    ]);
    expect(container.querySelector('[role=alert], [role=status]')).toBeNull();
  });

  it('drops a report that cannot be sent instead of reporting it again', () =>
    withUnhandledRejections(async (rejections) => {
      const shell = fakeShell({ sendFails: '无权限' });
      await renderPanel(shell);
      shell.errorTarget.dispatchEvent(new Event('error'));
      await act(() => rejections.reported());
      expect(shell.sent).toEqual([{ op: 'ui.client.error', code: 'CLIENT_ERROR' }]);
      expect(rejections.reasons).toEqual([]);
    }));

  it('stops listening when the page is taken down', async () => {
    const shell = fakeShell();
    const view = await renderPanel(shell);
    view.unmount();
    shell.errorTarget.dispatchEvent(new Event('error'));
    expect(shell.sent).toEqual([]);
    expect(shell.listeners('interaction')).toBe(0);
    expect(shell.listeners('navigate')).toBe(0);
    expect(shell.listeners('snapshot')).toBe(0);
  });
});

describe('mail scenes', () => {
  it('the send scene plays only for a letter, the receive scene for a delivery', async () => {
    const shell = fakeShell({ published: live({ outbound: { id: 'o1', kind: 'hug', at: T0 } }) });
    const { container } = await renderPanel(shell);
    expect(container.querySelector('.mail-scene')).toBeNull();
    await shell.emit('snapshot', live({ outbound: { id: 'o2', kind: 'drawing', at: T0 }, delivery: { id: 'd1', at: T0, count: 1 } }));
    expect(container.querySelector('.mail-send')).not.toBeNull();
    expect(container.querySelector('.mail-receive')).not.toBeNull();
    await act(() => {
      vi.advanceTimersByTime(5001);
    });
    expect(container.querySelector('.mail-scene')).toBeNull();
  });
});

describe('a native command of a user action that fails', () => {
  const SAVE_FAILED = '无法写入设置文件';
  const alertText = (c: Element) => c.querySelector('[role=alert]')?.textContent ?? null;

  it.each([
    ['the click-through button', 'interaction', () => fireEvent.click(button('开启桌宠交互 / 拖动'))],
    [
      'the pet menu of the settings',
      'pet_menu',
      () => {
        fireEvent.click(button('设置'));
        fireEvent.click(button('桌宠快捷菜单'));
      },
    ],
  ])('%s shows the command’s error text in the message box', async (_, cmd, trigger) => {
    const shell = fakeShell({ published: live({ notice: '互动已发送' }), failing: { [cmd]: SAVE_FAILED } });
    const { container } = await renderPanel(shell);
    trigger();
    await settle();
    expect(shell.commands()).toContain(cmd);
    expect(alertText(container)).toBe(SAVE_FAILED);
  });

  it('the shown failure outlasts the manager’s later snapshots and gives way to the next action here', async () => {
    const shell = fakeShell({ published: live(), failing: { interaction: SAVE_FAILED } });
    const { container } = await renderPanel(shell);
    fireEvent.click(button('开启桌宠交互 / 拖动'));
    await settle();
    expect(alertText(container)).toBe(SAVE_FAILED);
    // A connection that keeps failing publishes its error again and again.
    await shell.emit('snapshot', live({ connected: false, error: '连接未完成，请检查服务并重试' }));
    await shell.emit('snapshot', live({ connected: false, connecting: true }));
    expect(alertText(container)).toBe(SAVE_FAILED);
    await shell.emit('snapshot', live({ notice: '互动已发送' }));
    expect(alertText(container)).toBe(SAVE_FAILED);
    fireEvent.click(screen.getByRole('checkbox', { name: '勿扰' }));
    expect(alertText(container)).toBeNull();
    expect(container.querySelector('[role=status]')!.textContent).toBe('互动已发送');

    fireEvent.click(button('恢复鼠标穿透'));
    await settle();
    expect(alertText(container)).toBe(SAVE_FAILED);
    fireEvent.click(button('开启桌宠交互 / 拖动'));
    expect(alertText(container)).toBeNull();
  });

  it('a bridge that throws before it answers is shown the same way', async () => {
    const shell = fakeShell({ published: live() });
    const invoke = shell.deps.invoke;
    shell.deps.invoke = (cmd, args) => {
      if (cmd === 'interaction') throw new Error('桥接不可用');
      return invoke(cmd, args);
    };
    const { container } = await renderPanel(shell);
    fireEvent.click(button('开启桌宠交互 / 拖动'));
    await settle();
    expect(alertText(container)).toBe('桥接不可用');
  });

  it('a command that succeeds shows nothing and leaves the manager’s texts', async () => {
    const shell = fakeShell({ published: live({ notice: '互动已发送' }) });
    const { container } = await renderPanel(shell);
    fireEvent.click(button('开启桌宠交互 / 拖动'));
    await settle();
    expect(alertText(container)).toBeNull();
    expect(container.querySelector('[role=status]')!.textContent).toBe('互动已发送');
  });
});

describe('the room panel’s hosted parts between their renders', () => {
  // Chat messages render the room panel but not the parts beside them; each part's own
  // clock still moves it on.
  const reading = { temperature: 21, code: 2, at: T0, fetched: T0 };
  const day = { id: 'd1', title: '见面', date: '2024-03-15', kind: 'meet', annual: false, remind: 0, accepted: true, creator: 'me' } as const;
  const withChat = (count: number) =>
    live({
      room: quietRoom({ chat: Array.from({ length: count }, (_, i) => ({ id: `c${i}`, sender: 'peer-1', text: '在吗', at: T0, citations: [] })) }),
      peerPlace: { cityId: 'shanghai', weather: true, distance: false, weatherStatus: 'ready', weatherData: reading },
      days: [day],
    });
  const later = (ms: number) => act(() => void vi.advanceTimersByTime(ms));

  it('the partner’s weather line leaves at its hour while chat messages come', async () => {
    const shell = fakeShell({ published: withChat(0) });
    const { container } = await renderPanel(shell);
    fireEvent.click(button('宠物'));
    const line = () => container.querySelector('.weather-line')!.textContent;
    expect(line()).toBe('☁ 上海现在多云，21°C，给TA一点关心吧。');
    await later(30 * 60_000);
    await shell.emit('snapshot', withChat(1));
    expect(line()).toBe('☁ 上海现在多云，21°C，给TA一点关心吧。');
    await later(31 * 60_000);
    expect(line()).toBe('☁ TA分享城市天气后，小家伙会带来一句天气关心。');
    await shell.emit('snapshot', withChat(2));
    expect(line()).toBe('☁ TA分享城市天气后，小家伙会带来一句天气关心。');
  });

  it('the days move on at midnight while chat messages come', async () => {
    const shell = fakeShell({ published: withChat(0) });
    const { container } = await renderPanel(shell);
    fireEvent.click(button('我们'));
    const countdown = () => container.querySelector('.day-countdown')!.textContent;
    expect(countdown()).toBe('还有 1 天');
    await shell.emit('snapshot', withChat(1));
    await later(15 * 3_600_000);
    expect(countdown()).toBe('就是今天');
    await shell.emit('snapshot', withChat(2));
    expect(countdown()).toBe('就是今天');
  });
});

describe('what the user opened or caused comes into view', () => {
  const scrolled: Array<{ node: Element; options: unknown }> = [];
  const pageScroll = Element.prototype.scrollIntoView;
  beforeEach(() => {
    scrolled.length = 0;
    Element.prototype.scrollIntoView = function (this: Element, options?: unknown) {
      scrolled.push({ node: this, options });
    } as Element['scrollIntoView'];
  });
  afterEach(() => {
    Element.prototype.scrollIntoView = pageScroll;
  });
  const scrolledTo = () => scrolled.map(({ node, options }) => [node.className, options]);

  it('the gear scrolls to the settings it opens, and closing scrolls nowhere', async () => {
    const { container } = await renderPanel(fakeShell({ published: live() }));
    fireEvent.click(button('设置'));
    expect(scrolled.map((s) => s.node)).toEqual([container.querySelector('main > .settings')]);
    expect(scrolled[0].options).toEqual({ behavior: 'smooth', block: 'start' });
    fireEvent.click(button('设置'));
    expect(scrolled).toHaveLength(1);
  });

  it.each([
    ['the export’s path', { notice: '诊断文件已保存：/home/me/Desktop/lumoth-diagnostics-1.json' }, 'notice'],
    ['the export’s failure', { error: '诊断文件保存失败' }, 'error'],
  ])('the manager’s answer to the export brings %s into view', async (_name, answer, box) => {
    const shell = fakeShell({ published: live() });
    await renderPanel(shell);
    fireEvent.click(button('设置'));
    scrolled.length = 0;
    fireEvent.click(button('导出本地诊断'));
    expect(shell.sent.at(-1)).toEqual({ op: 'native.diagnostics' });
    await shell.emit('snapshot', live(answer));
    expect(scrolledTo()).toEqual([[box, { behavior: 'smooth', block: 'nearest' }]]);
  });

  it('a snapshot nobody asked for, or a second one after the answer, scrolls nowhere', async () => {
    const shell = fakeShell({ published: live() });
    await renderPanel(shell);
    await shell.emit('snapshot', live({ error: '连接未完成，请检查服务并重试' }));
    expect(scrolled).toEqual([]);
    fireEvent.click(screen.getByRole('checkbox', { name: '勿扰' }));
    await shell.emit('snapshot', live({ dnd: true }));
    await shell.emit('snapshot', live({ dnd: true, error: '连接未完成，请检查服务并重试' }));
    expect(scrolled).toEqual([]);
  });

  it('a native command’s failure is brought into view', async () => {
    const shell = fakeShell({ published: live(), failing: { interaction: '无法写入设置文件' } });
    await renderPanel(shell);
    fireEvent.click(button('开启桌宠交互 / 拖动'));
    await settle();
    expect(scrolledTo()).toEqual([['error', { behavior: 'smooth', block: 'nearest' }]]);
  });
});
