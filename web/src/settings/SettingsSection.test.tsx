import { cleanup, fireEvent, render, screen } from '@testing-library/preact';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { fakeShell, live, paired, renderPanel, snap } from '../panel/shell.fixture';
import type { SettingsFrameState } from '../panel/frame-state';
import { panelSlots } from '../panel/slots';
import type { Snapshot } from '../relay/snapshot';
import { SettingsSection } from './SettingsSection';

beforeEach(() => {
  vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout', 'setInterval', 'clearInterval', 'Date'] });
  vi.setSystemTime(Date.UTC(2024, 2, 14, 1, 5));
});
afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

const button = (name: string) => screen.getByRole('button', { name }) as HTMLButtonElement;
const maybeButton = (name: string) => screen.queryByRole('button', { name }) as HTMLButtonElement | null;
const addressField = () => screen.getByRole('textbox', { name: '联机服务地址' }) as HTMLInputElement;
const categoryChoice = () => screen.getByRole('combobox', { name: '问题类型' }) as HTMLSelectElement;
const request = { id: '3f2a8c1e-5b7d-4e9a-8c6f-1a2b3c4d5e6f', role: 'requester', phrase: '月亮 · 松果' };

/** The panel with its real sections, the settings opened by the gear. */
async function panelWithSettings(published: Snapshot, options: Parameters<typeof fakeShell>[0] = {}) {
  const shell = fakeShell({ published, ...options });
  const view = await renderPanel(shell, panelSlots);
  fireEvent.click(button('设置'));
  const section = () => view.container.querySelector<HTMLElement>('section.card.settings');
  return { shell, container: view.container, section };
}

describe('the section', () => {
  it('holds its parts in order inside the shell', async () => {
    const { section } = await panelWithSettings(live());
    const parts = [...section()!.children].map((el) => el.className || el.tagName.toLowerCase());
    expect(parts).toEqual(['diagnostics', 'section-heading', 'muted', 'row', 'relay-address', 'text-button danger']);
    expect(section()!.querySelector(':scope > .section-heading h2')!.textContent).toBe('桌宠与连接设置');
    expect(section()!.querySelector('.diagnostics h2')!.textContent).toBe('问题反馈');
    expect(addressField().placeholder).toBe('http://127.0.0.1:4318');
  });

  it('is opened and closed by the gear', async () => {
    const { section } = await panelWithSettings(live());
    expect(section()).not.toBeNull();
    fireEvent.click(button('设置'));
    expect(section()).toBeNull();
  });

  it('the browser preview has no diagnostics box, and the pet menu button does nothing', async () => {
    const { shell, section } = await panelWithSettings(live(), { insideShell: false });
    expect(section()!.querySelector('.diagnostics')).toBeNull();
    fireEvent.click(button('桌宠快捷菜单'));
    expect(shell.calls).toEqual([]);
    expect(shell.sent).toEqual([]);
  });

  it.each([
    ['MacIntel', '⌘⇧I'],
    ['Linux x86_64', 'Ctrl+Shift+I'],
  ])('on %s the hint names %s', (platform, keys) => {
    const shell = fakeShell();
    const settings: SettingsFrameState = {
      characterPreviewOpen: false,
      setCharacterPreviewOpen: () => undefined,
      relayAddress: '',
      setRelayAddress: () => undefined,
      unpairConfirmShown: false,
      setUnpairConfirmShown: () => undefined,
    };
    const { container } = render(
      <SettingsSection
        snapshot={snap()}
        send={() => undefined}
        callNative={() => undefined}
        profileName="default"
        deps={shell.deps}
        settings={settings}
        platform={platform}
      />,
    );
    expect(container.querySelector('.settings > .muted')!.textContent).toBe(
      `可交互时右键小人即可设置心情、活动、透明度和隐藏。穿透后用菜单栏或${keys} 恢复；隐藏后用菜单栏或系统托盘显示。`,
    );
  });
});

describe('the pet menu', () => {
  it('opens through pet_menu at the button\'s lower-left corner, connected or not', async () => {
    const { shell } = await panelWithSettings(snap());
    const menu = button('桌宠快捷菜单');
    expect(menu.disabled).toBe(false);
    menu.getBoundingClientRect = () => ({ left: 43.5, top: 610, right: 160, bottom: 648.25, x: 43.5, y: 610, width: 116.5, height: 38.25, toJSON: () => ({}) });
    fireEvent.click(menu);
    expect(shell.calls.filter((c) => c.cmd === 'pet_menu')).toEqual([{ cmd: 'pet_menu', args: { x: 43.5, y: 648.25 } }]);
    expect(shell.sent).toEqual([]);
  });
});

describe('the character preview', () => {
  it('opens the gallery with my profile and stays open across closing the settings', async () => {
    const profile = { avatar: 'cool-cat' as const, nickname: '猫', color: 'sage' as const, mood: 'sad' as const, activity: 'free' as const, expires: 0, updated: 1 };
    const { section } = await panelWithSettings(live({ profile }));
    expect(section()!.querySelector('.character-gallery')).toBeNull();
    fireEvent.click(button('看看角色动作'));
    expect(section()!.querySelector('.character-gallery .pet-art.cool-cat')).not.toBeNull();
    expect(maybeButton('看看角色动作')).toBeNull();
    fireEvent.click(button('设置'));
    fireEvent.click(button('设置'));
    expect(section()!.querySelector('.character-gallery')).not.toBeNull();
    fireEvent.click(button('收起角色预览'));
    expect(section()!.querySelector('.character-gallery')).toBeNull();
  });

  it('shows the default character when nobody has shared a profile', async () => {
    const { section } = await panelWithSettings(snap());
    fireEvent.click(button('看看角色动作'));
    const art = section()!.querySelectorAll('.character-gallery .mood-poses .pet-art');
    expect(art.length).toBe(5);
    expect(section()!.querySelector('.character-gallery .pet-art.cool-cat')).toBeNull();
  });
});

describe('the relay address', () => {
  it('shows the snapshot\'s server and sends the text as typed', async () => {
    const { shell } = await panelWithSettings(snap({ server: 'https://a.example' }));
    expect(addressField().value).toBe('https://a.example');
    fireEvent.input(addressField(), { target: { value: ' 192.168.1.9:4318 ' } });
    expect(button('保存并连接').disabled).toBe(false);
    fireEvent.click(button('保存并连接'));
    fireEvent.click(button('重新连接'));
    expect(shell.sent).toEqual([{ op: 'server.change', server: ' 192.168.1.9:4318 ' }, { op: 'native.reconnect' }]);
  });

  it('a new server in a snapshot replaces the typed text; the same one keeps it', async () => {
    const { shell } = await panelWithSettings(snap({ server: 'https://a.example' }));
    fireEvent.input(addressField(), { target: { value: 'http://typing' } });
    await shell.emit('snapshot', snap({ server: 'https://a.example', error: '地址无效' }));
    expect(addressField().value).toBe('http://typing');
    await shell.emit('snapshot', snap({ server: 'https://b.example', connecting: true }));
    expect(addressField().value).toBe('https://b.example');
  });

  it.each([
    ['not connected, not paired', snap(), false],
    ['connected, not paired', snap({ connected: true }), false],
    ['paired', live(), true],
    ['paired while disconnected', snap({ paired }), true],
    ['a pending request', snap({ connected: true, request }), true],
  ])('%s: "保存并连接" disabled %s, "重新连接" always enabled', async (_, published, disabled) => {
    await panelWithSettings(published);
    expect(button('保存并连接').disabled).toBe(disabled);
    expect(button('重新连接').disabled).toBe(false);
  });
});

describe('unpairing', () => {
  it('takes two clicks and can be called off', async () => {
    const { shell, section } = await panelWithSettings(live());
    fireEvent.click(button('解除配对'));
    const confirm = section()!.querySelector('.revoke-confirm')!;
    expect(confirm.querySelector('p')!.textContent).toBe('解除后立即停止互通，并删除双方信箱及共同记录的日子。');
    expect(button('确认解除配对').className).toBe('danger');
    expect(maybeButton('解除配对')).toBeNull();
    fireEvent.click(button('保留配对'));
    expect(section()!.querySelector('.revoke-confirm')).toBeNull();
    expect(shell.sent).toEqual([]);
    fireEvent.click(button('解除配对'));
    fireEvent.click(button('确认解除配对'));
    expect(shell.sent).toEqual([{ op: 'pair.revoke' }]);
  });

  it('is not offered while not paired and goes once the pairing is gone', async () => {
    const { shell } = await panelWithSettings(snap({ connected: true }));
    expect(maybeButton('解除配对')).toBeNull();
    await shell.emit('snapshot', live());
    fireEvent.click(button('解除配对'));
    await shell.emit('snapshot', snap({ connected: true, notice: '配对已解除，当前纸条已清理' }));
    expect(maybeButton('确认解除配对')).toBeNull();
    expect(maybeButton('解除配对')).toBeNull();
  });

  it.each([
    ['another pair', live({ paired: { id: 'pair-2', peerId: 'peer-2' } })],
    ['another server', live({ server: 'https://other.example' })],
  ])('the confirmation closes on %s', async (_, next) => {
    const { shell } = await panelWithSettings(live());
    fireEvent.click(button('解除配对'));
    await shell.emit('snapshot', live({ notice: 'n' }));
    expect(maybeButton('确认解除配对')).not.toBeNull();
    await shell.emit('snapshot', next);
    expect(maybeButton('确认解除配对')).toBeNull();
    expect(maybeButton('解除配对')).not.toBeNull();
  });

  it('cannot be confirmed while not connected', async () => {
    const { shell } = await panelWithSettings(live());
    fireEvent.click(button('解除配对'));
    await shell.emit('snapshot', snap({ paired, connecting: true }));
    expect(button('确认解除配对').disabled).toBe(true);
    expect(button('保留配对').disabled).toBe(false);
  });
});

describe('the diagnostics box', () => {
  it('asks for a problem number with the chosen category and the last trace id', async () => {
    const { shell } = await panelWithSettings(snap({ connected: true, traceId: 'trace-7' }));
    expect(categoryChoice().value).toBe('other');
    expect([...categoryChoice().options].map((o) => o.textContent)).toEqual(['连接', '纸条 / 互动', '小游戏', '显示 / 形象', '其他']);
    fireEvent.click(button('生成问题编号'));
    fireEvent.change(categoryChoice(), { target: { value: 'game' } });
    fireEvent.click(button('生成问题编号'));
    expect(shell.sent).toEqual([
      { op: 'diagnostic.report', category: 'other', traceId: 'trace-7' },
      { op: 'diagnostic.report', category: 'game', traceId: 'trace-7' },
    ]);
  });

  it('sends no trace id before any failed result', async () => {
    const { shell } = await panelWithSettings(snap({ connected: true }));
    fireEvent.click(button('生成问题编号'));
    expect(shell.sent).toEqual([{ op: 'diagnostic.report', category: 'other' }]);
    expect(Object.hasOwn(shell.sent[0], 'traceId')).toBe(false);
  });

  it('reports only while connected; exports always', async () => {
    const { shell } = await panelWithSettings(snap({ connecting: true }));
    expect(button('生成问题编号').disabled).toBe(true);
    expect(button('导出本地诊断').disabled).toBe(false);
    fireEvent.click(button('导出本地诊断'));
    expect(shell.sent).toEqual([{ op: 'native.diagnostics' }]);
  });

  it('the category starts again from "other" when the settings are opened again', async () => {
    await panelWithSettings(snap({ connected: true }));
    fireEvent.change(categoryChoice(), { target: { value: 'display' } });
    expect(categoryChoice().value).toBe('display');
    fireEvent.click(button('设置'));
    fireEvent.click(button('设置'));
    expect(categoryChoice().value).toBe('other');
  });

  it('shows the outcomes that later snapshots bring', async () => {
    const { shell, container, section } = await panelWithSettings(snap({ connected: true }));
    expect(section()!.querySelector('.ticket')).toBeNull();
    fireEvent.click(button('生成问题编号'));
    await shell.emit('snapshot', snap({ connected: true, ticket: 'LM-2024-0042', notice: '问题编号已生成，请连同问题描述发给群主' }));
    const ticket = section()!.querySelector('.diagnostics .notice.ticket')!;
    expect(ticket.textContent).toBe('问题编号：LM-2024-0042请把编号、问题描述和发生时间发给群主。');
    expect(ticket.querySelector('strong.selectable')!.textContent).toBe('LM-2024-0042');
    expect(ticket.querySelector('br')).not.toBeNull();
    expect(screen.getByRole('status').textContent).toBe('问题编号已生成，请连同问题描述发给群主');

    // A failed second report leaves the earlier ticket and shows its error in the frame's box.
    fireEvent.click(button('生成问题编号'));
    await shell.emit('snapshot', snap({ connected: true, ticket: 'LM-2024-0042', error: '服务繁忙，请稍后重试' }));
    expect(section()!.querySelector('.selectable')!.textContent).toBe('LM-2024-0042');
    expect(screen.getByRole('alert').textContent).toBe('服务繁忙，请稍后重试');

    fireEvent.click(button('导出本地诊断'));
    await shell.emit('snapshot', snap({ ticket: 'LM-2024-0042', notice: '诊断文件已保存：/home/u/Desktop/lumoth-diagnostics-1710378300.json' }));
    expect(screen.getByRole('status').textContent).toBe('诊断文件已保存：/home/u/Desktop/lumoth-diagnostics-1710378300.json');
    await shell.emit('snapshot', snap({ error: '无法打开桌面' }));
    expect(screen.getByRole('alert').textContent).toBe('无法打开桌面');
    expect(container.querySelector('.diagnostics .ticket')).toBeNull();
  });
});

describe('while not connected', () => {
  it('only the sending controls that need the relay are disabled', async () => {
    await panelWithSettings(snap({ paired }));
    fireEvent.click(button('解除配对'));
    const enabled = Object.fromEntries(
      ['生成问题编号', '导出本地诊断', '桌宠快捷菜单', '看看角色动作', '保存并连接', '重新连接', '确认解除配对', '保留配对'].map((name) => [name, !button(name).disabled]),
    );
    expect(enabled).toEqual({
      生成问题编号: false,
      导出本地诊断: true,
      桌宠快捷菜单: true,
      看看角色动作: true,
      保存并连接: false, // paired
      重新连接: true,
      确认解除配对: false,
      保留配对: true,
    });
  });
});
