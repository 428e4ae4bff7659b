import { describe, expect, it } from 'vitest';
import { diagnosticCategories } from '../relay/labels';
import { categoryChoices, menuPoint, serverChangeBlocked, settingsHint, shortcutText } from './rules';

describe('the shortcut that brings back a click-through pet', () => {
  it.each([
    ['MacIntel', '⌘⇧I'],
    ['Macintosh', '⌘⇧I'],
    ['Linux x86_64', 'Ctrl+Shift+I'],
    ['Win32', 'Ctrl+Shift+I'],
    ['macos', 'Ctrl+Shift+I'],
    ['', 'Ctrl+Shift+I'],
  ])('%j -> %s', (platform, text) => {
    expect(shortcutText(platform)).toBe(text);
  });

  it('sits in the hint followed by a space', () => {
    expect(settingsHint('MacIntel')).toBe(
      '可交互时右键小人即可设置心情、活动、透明度和隐藏。穿透后用菜单栏或⌘⇧I 恢复；隐藏后用菜单栏或系统托盘显示。',
    );
  });
});

describe('the pet menu opens at the lower-left corner of its button', () => {
  it.each([
    [{ left: 24, top: 300, bottom: 340.5, right: 140 }, { x: 24, y: 340.5 }],
    [{ left: 0, top: 0, bottom: 0, right: 0 }, { x: 0, y: 0 }],
    [{ left: 310.25, top: 812, bottom: 850, right: 400 }, { x: 310.25, y: 850 }],
  ])('%j -> %j', (rect, point) => {
    expect(menuPoint(rect)).toEqual(point);
  });
});

describe('a new relay address may be saved only without a pairing or a pending request', () => {
  const request = { id: '3f2a8c1e-5b7d-4e9a-8c6f-1a2b3c4d5e6f', role: 'requester' as const, phrase: 'p' };
  it.each([
    [{}, false],
    [{ paired: { id: 'p', peerId: 'q' } }, true],
    [{ request }, true],
    [{ paired: { id: 'p', peerId: 'q' }, request }, true],
  ])('%j -> blocked %s', (snapshot, blocked) => {
    expect(serverChangeBlocked(snapshot)).toBe(blocked);
  });
});

describe('report categories', () => {
  it('cover the operation values in order, with their texts', () => {
    expect(categoryChoices.map((c) => c.key)).toEqual([...diagnosticCategories]);
    expect(categoryChoices.map((c) => c.label)).toEqual(['连接', '纸条 / 互动', '小游戏', '显示 / 形象', '其他']);
  });
});
