import { act, cleanup, fireEvent, render, screen } from '@testing-library/preact';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { fakeShell, settle, snap } from '../panel/shell.fixture';
import type { Profile } from '../relay/records';
import type { Snapshot } from '../relay/snapshot';
import { StatusEditor } from './StatusEditor';

beforeEach(() => {
  vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout', 'setInterval', 'clearInterval', 'Date'] });
  vi.setSystemTime(Date.UTC(2024, 2, 14, 1, 5));
});
afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

const shared = (extra: Partial<Profile> = {}): Profile => ({
  avatar: 'cloud',
  nickname: '阿云',
  color: 'sage',
  mood: 'happy',
  activity: 'focus',
  expires: 2_000,
  updated: 1_000,
  ...extra,
});

function editor(first: Snapshot, options: Parameters<typeof fakeShell>[0] = {}) {
  const shell = fakeShell(options);
  const view = render(<StatusEditor snapshot={first} deps={shell.deps} />);
  return {
    shell,
    container: view.container,
    show: (next: Snapshot) => view.rerender(<StatusEditor snapshot={next} deps={shell.deps} />),
  };
}

const button = (name: string) => screen.getByRole('button', { name }) as HTMLButtonElement;
const saveButton = () => document.querySelector<HTMLButtonElement>('.my-status .primary')!;
const field = (name: string) => screen.getByRole('textbox', { name }) as HTMLInputElement;
const choice = (name: string) => screen.getByRole('combobox', { name }) as HTMLSelectElement;
const closedText = (c: Element) => c.querySelector('.my-live-preview .muted')!.textContent;
const avatarOption = (c: Element, key: string) => c.querySelector<HTMLButtonElement>(`.avatar-option[data-avatar="${key}"]`)!;
const moodButton = (c: Element, key: string) => c.querySelector<HTMLButtonElement>(`.mood-previews [data-mood="${key}"]`)!;
const pick = (name: string, value: string) => fireEvent.change(choice(name), { target: { value } });
const type = (text: string) => fireEvent.input(field('我的昵称'), { target: { value: text } });

describe('closed', () => {
  it('previews the default profile before the relay has shared one', () => {
    const { container } = editor(snap());
    const section = container.querySelector('section')!;
    expect(section.id).toBe('avatar');
    expect(section.className).toBe('card my-status');
    expect(section.querySelector('h2')!.textContent).toBe('我的小分身');
    expect(section.querySelector('.section-heading .text-button')!.textContent).toBe('切换角色 / 更新状态');
    expect(closedText(container)).toBe('小云朵 · 奶油云朵 · 平常 · 有空对方桌面上的角色会跟随你的分享改变。');
    expect(container.querySelector('.my-live-preview .muted br')).not.toBeNull();
    expect(container.querySelector('.my-live-preview .pet-art.mood-normal.activity-free')).not.toBeNull();
    expect(container.querySelector('.avatar-options')).toBeNull();
  });

  it('follows every change of the shared profile, the reset after its expiry included', () => {
    const { container, show } = editor(snap({ profile: shared({ avatar: 'cool-cat' }) }));
    expect(closedText(container)).toContain('阿云 · B · 高冷猫系 · 开心 · 专注中');
    expect(container.querySelector('.my-live-preview .pet-art.cool-cat')).not.toBeNull();
    // When the shared time has run out the relay hands back the plain status.
    show(snap({ profile: shared({ mood: 'normal', activity: 'free', expires: 0, updated: 3_000 }) }));
    expect(closedText(container)).toContain('阿云 · 奶油云朵 · 平常 · 有空');
  });
});

describe('the open form', () => {
  it('shows its parts in order and starts from the shared profile', () => {
    const { container } = editor(snap({ connected: true, profile: shared() }));
    fireEvent.click(button('切换角色 / 更新状态'));
    expect(container.querySelector('.section-heading .text-button')!.textContent).toBe('收起');
    const form = container.querySelector('.status-form')!;
    const parts = [...form.children].map((el) => el.className || el.tagName.toLowerCase());
    expect(parts).toEqual(['avatar-options', 'muted', 'field-label', 'mood-previews', 'my-live-preview', 'status-fields', 'status-fields', 'muted', 'primary']);
    expect(screen.getByRole('group', { name: '选择我的角色' })).toBeTruthy();
    expect(screen.getByRole('group', { name: '心情人物预览' })).toBeTruthy();
    expect(field('我的昵称').value).toBe('阿云');
    expect(field('我的昵称').maxLength).toBe(16);
    expect(choice('我的心情').value).toBe('happy');
    expect(choice('我的活动').value).toBe('focus');
    expect(choice('状态有效期').value).toBe('60');
    expect(choice('角色配色').value).toBe('sage');
    expect([...choice('状态有效期').options].map((o) => o.textContent)).toEqual(['30 分钟', '1 小时', '2 小时', '8 小时']);
    expect([...choice('角色配色').options].map((o) => o.textContent)).toEqual(['桃子奶油', '鼠尾草绿', '薰衣草紫']);
    expect([...choice('我的活动').options].map((o) => o.textContent)).toEqual(['有空', '专注中', '会议中', '休息中']);
    expect(form.querySelector('.my-live-preview p')!.textContent).toBe('你在对方桌面上的样子 · 开心 / 专注中');
    expect(saveButton().textContent).toBe('保存角色与状态');
  });

  it('offers both characters in their default look and marks the chosen one', () => {
    const { container } = editor(snap({ connected: true, profile: shared({ color: 'lavender' }) }));
    fireEvent.click(button('切换角色 / 更新状态'));
    const options = [...container.querySelectorAll<HTMLButtonElement>('.avatar-option')];
    expect(options.map((o) => o.dataset.avatar)).toEqual(['cloud', 'cool-cat']);
    expect(options.map((o) => o.querySelector('strong')!.textContent)).toEqual(['奶油云朵', 'B · 高冷猫系']);
    expect(options.map((o) => o.querySelector('span')!.textContent)).toEqual(['柔软陪伴', '冷淡外表，偷偷关心']);
    expect(options.map((o) => o.querySelector('small')!.textContent)).toEqual(['已选中', '选择角色']);
    expect(options.map((o) => o.getAttribute('aria-pressed'))).toEqual(['true', 'false']);
    // The default look: normal mood, whatever the draft's mood is.
    expect(options[0].querySelector('.pet-art.mood-normal.activity-free')).not.toBeNull();
    expect(options[1].querySelector('.pet-art.cool-cat')).not.toBeNull();

    fireEvent.click(avatarOption(container, 'cool-cat'));
    expect(avatarOption(container, 'cool-cat').getAttribute('aria-pressed')).toBe('true');
    expect(avatarOption(container, 'cool-cat').querySelector('small')!.textContent).toBe('已选中');
    expect(container.querySelector('.status-form > .my-live-preview .pet-art.cool-cat')).not.toBeNull();
  });

  it('previews each mood with the activity "free" and picks it on a click', () => {
    const { container } = editor(snap({ connected: true, profile: shared({ activity: 'meeting' }) }));
    fireEvent.click(button('切换角色 / 更新状态'));
    const moods = [...container.querySelectorAll<HTMLButtonElement>('.mood-previews button')];
    expect(moods.map((b) => b.textContent)).toEqual(['平常', '开心', '低落', '疲惫', '想你']);
    expect(moods.map((b) => b.getAttribute('aria-pressed'))).toEqual(['false', 'true', 'false', 'false', 'false']);
    expect(moods[2].querySelector('.pet-art.mood-sad.activity-free')).not.toBeNull();
    fireEvent.click(moodButton(container, 'tired'));
    expect(moodButton(container, 'tired').getAttribute('aria-pressed')).toBe('true');
    expect(choice('我的心情').value).toBe('tired');
    expect(container.querySelector('.status-form > .my-live-preview p')!.textContent).toBe('你在对方桌面上的样子 · 疲惫 / 会议中');
  });

  it('the cat disables the colour choice but the colour is kept and sent', async () => {
    const { container, shell } = editor(snap({ connected: true, profile: shared() }));
    fireEvent.click(button('切换角色 / 更新状态'));
    pick('角色配色', 'lavender');
    fireEvent.click(avatarOption(container, 'cool-cat'));
    expect(choice('角色配色').disabled).toBe(true);
    expect(choice('角色配色').value).toBe('lavender');
    fireEvent.click(saveButton());
    await settle();
    expect(shell.sent).toEqual([
      { op: 'profile.set', profile: { avatar: 'cool-cat', nickname: '阿云', color: 'lavender', mood: 'happy', activity: 'focus' }, duration: 60 },
    ]);
  });

  it('keeps the user edits while snapshots arrive', () => {
    const { show } = editor(snap({ connected: true, profile: shared() }));
    fireEvent.click(button('切换角色 / 更新状态'));
    type('新名字');
    pick('我的活动', 'rest');
    show(snap({ connected: true, profile: shared({ nickname: '别处改的', updated: 5_000 }) }));
    expect(field('我的昵称').value).toBe('新名字');
    expect(choice('我的活动').value).toBe('rest');
  });

  it('closing without saving brings the preview back to the shared profile', () => {
    const { container } = editor(snap({ connected: true, profile: shared() }));
    fireEvent.click(button('切换角色 / 更新状态'));
    pick('我的心情', 'sad');
    fireEvent.click(button('收起'));
    expect(closedText(container)).toContain('阿云 · 奶油云朵 · 开心 · 专注中');
    fireEvent.click(button('切换角色 / 更新状态'));
    expect(choice('我的心情').value).toBe('happy');
  });

  it('keeps the chosen duration across openings', async () => {
    const { shell } = editor(snap({ connected: true }));
    fireEvent.click(button('切换角色 / 更新状态'));
    pick('状态有效期', '480');
    fireEvent.click(button('收起'));
    fireEvent.click(button('切换角色 / 更新状态'));
    expect(choice('状态有效期').value).toBe('480');
    fireEvent.click(saveButton());
    await settle();
    expect(shell.sent).toEqual([
      { op: 'profile.set', profile: { avatar: 'cloud', nickname: '小云朵', color: 'peach', mood: 'normal', activity: 'free' }, duration: 480 },
    ]);
  });
});

describe('the nickname field', () => {
  it.each([
    ['', true],
    ['    ', true],
    ['  阿云  ', false],
    ['x'.repeat(16), false],
  ])('%j: save disabled %s', (nickname, disabled) => {
    editor(snap({ connected: true }));
    fireEvent.click(button('切换角色 / 更新状态'));
    type(nickname);
    expect(saveButton().disabled).toBe(disabled);
  });

  it('sends spaces around the nickname as typed', async () => {
    const { shell } = editor(snap({ connected: true }));
    fireEvent.click(button('切换角色 / 更新状态'));
    type('  阿云 ');
    fireEvent.click(saveButton());
    await settle();
    expect((shell.sent[0].profile as Profile).nickname).toBe('  阿云 ');
  });

  it('stops at 16 UTF-16 code units, a two-unit character counting twice', () => {
    editor(snap({ connected: true }));
    fireEvent.click(button('切换角色 / 更新状态'));
    type('一二三四五六七八九十一二三四五六七');
    expect(field('我的昵称').value).toBe('一二三四五六七八九十一二三四五六');
    type('🐱'.repeat(9));
    expect(field('我的昵称').value).toBe('🐱'.repeat(8));
    expect(saveButton().disabled).toBe(false);
  });
});

describe('saving', () => {
  it('is disabled while not connected, with a savable nickname all the same', () => {
    const { show } = editor(snap({ connected: false }));
    fireEvent.click(button('切换角色 / 更新状态'));
    expect(saveButton().disabled).toBe(true);
    show(snap({ connected: true }));
    expect(saveButton().disabled).toBe(false);
    show(snap({ connected: false, connecting: true }));
    expect(saveButton().disabled).toBe(true);
  });

  it('waits for the profile to change, then closes and shows it', async () => {
    const { container, shell, show } = editor(snap({ connected: true, profile: shared() }));
    fireEvent.click(button('切换角色 / 更新状态'));
    pick('我的心情', 'miss');
    fireEvent.click(saveButton());
    await settle();
    expect(saveButton().textContent).toBe('正在分享…');
    expect(saveButton().disabled).toBe(true);
    expect(avatarOption(container, 'cloud').disabled).toBe(true);
    expect(avatarOption(container, 'cool-cat').disabled).toBe(true);
    // A snapshot that does not change `updated` keeps it waiting.
    show(snap({ connected: true, profile: shared(), notice: 'x' }));
    expect(saveButton().textContent).toBe('正在分享…');
    show(snap({ connected: true, profile: shared({ mood: 'miss', updated: 9_000 }) }));
    expect(container.querySelector('.status-form')).toBeNull();
    expect(closedText(container)).toContain('阿云 · 奶油云朵 · 想你 · 专注中');
    fireEvent.click(button('切换角色 / 更新状态'));
    expect(saveButton().textContent).toBe('保存角色与状态');
    expect(shell.sent).toHaveLength(1);
  });

  it('the first shared profile ends a save made from the default one', () => {
    const { container, show } = editor(snap({ connected: true }));
    fireEvent.click(button('切换角色 / 更新状态'));
    fireEvent.click(saveButton());
    show(snap({ connected: true, profile: shared({ nickname: '小云朵', updated: 1 }) }));
    expect(container.querySelector('.status-form')).toBeNull();
  });

  it('a quick mood set elsewhere while saving also closes the form', () => {
    const { container, show } = editor(snap({ connected: true, profile: shared() }));
    fireEvent.click(button('切换角色 / 更新状态'));
    type('改名');
    fireEvent.click(saveButton());
    show(snap({ connected: true, profile: shared({ mood: 'tired', updated: 7_000 }) }));
    expect(container.querySelector('.status-form')).toBeNull();
    expect(closedText(container)).toContain('阿云 · 奶油云朵 · 疲惫');
  });

  it('an error ends the wait and keeps the form open with the edits', () => {
    const { show } = editor(snap({ connected: true, profile: shared() }));
    fireEvent.click(button('切换角色 / 更新状态'));
    type('新名字');
    fireEvent.click(saveButton());
    show(snap({ connected: true, profile: shared(), error: '未收到确认，请核实后再操作' }));
    expect(saveButton().textContent).toBe('保存角色与状态');
    expect(saveButton().disabled).toBe(false);
    expect(field('我的昵称').value).toBe('新名字');
  });

  it('the same error text again after a second try also ends the wait', () => {
    const failing = snap({ connected: true, profile: shared(), error: '未收到确认，请核实后再操作' });
    const { show } = editor(failing);
    fireEvent.click(button('切换角色 / 更新状态'));
    fireEvent.click(saveButton());
    show({ ...failing });
    expect(saveButton().textContent).toBe('保存角色与状态');
  });

  it('an error that was already shown does not count until a save is made', () => {
    const failing = snap({ connected: true, profile: shared(), error: '服务繁忙，请稍后重试' });
    const { show } = editor(failing);
    fireEvent.click(button('切换角色 / 更新状态'));
    show({ ...failing, notice: undefined });
    expect(saveButton().disabled).toBe(false);
    fireEvent.click(saveButton());
    // A cleared error first, then a new failure.
    show(snap({ connected: true, profile: shared() }));
    expect(saveButton().textContent).toBe('正在分享…');
    show(snap({ connected: true, profile: shared(), error: '服务繁忙，请稍后重试' }));
    expect(saveButton().textContent).toBe('保存角色与状态');
  });

  it('a rejecting sender ends the wait at once, without a message', async () => {
    const { container, shell } = editor(snap({ connected: true }), { sendFails: '无权限' });
    fireEvent.click(button('切换角色 / 更新状态'));
    fireEvent.click(saveButton());
    await settle();
    expect(shell.sent).toHaveLength(1);
    expect(saveButton().textContent).toBe('保存角色与状态');
    expect(container.querySelector('[role=alert]')).toBeNull();
  });

  it('closing the form ends the wait; a late rejection of that send leaves a newer wait alone', async () => {
    const { shell } = editor(snap({ connected: true }));
    const rejects: Array<(e: unknown) => void> = [];
    shell.deps.send = () => new Promise<void>((_, r) => rejects.push(r));
    fireEvent.click(button('切换角色 / 更新状态'));
    fireEvent.click(saveButton());
    expect(saveButton().textContent).toBe('正在分享…');
    fireEvent.click(button('收起'));
    fireEvent.click(button('切换角色 / 更新状态'));
    expect(saveButton().textContent).toBe('保存角色与状态');
    fireEvent.click(saveButton());
    await act(async () => rejects[0]('late'));
    expect(saveButton().textContent).toBe('正在分享…');
    await act(async () => rejects[1]('now'));
    expect(saveButton().textContent).toBe('保存角色与状态');
  });
});
