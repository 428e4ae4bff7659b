import { describe, expect, it } from 'vitest';
import { checkOperation } from '../relay/operations';
import { defaultProfile } from '../relay/record-rules';
import {
  DEFAULT_DURATION,
  characterName,
  clipNickname,
  closedSummary,
  draftFrom,
  durationChoices,
  nicknameSavable,
  openSummary,
  statusMessage,
} from './rules';

const cat = '🐱'; // two UTF-16 code units

describe('a nickname can be saved when its trimmed text holds 1 to 16 UTF-16 code units', () => {
  it.each([
    ['', false],
    ['   ', false],
    ['\t\n ', false],
    ['a', true],
    ['  云  ', true],
    ['x'.repeat(16), true],
    ['x'.repeat(17), false],
    [`  ${'x'.repeat(16)}  `, true],
    [cat.repeat(8), true],
    [cat.repeat(9), false],
    [`${cat.repeat(7)}xy`, true],
    [`${cat.repeat(8)}x`, false],
  ])('%j -> %s', (nickname, savable) => {
    expect(nicknameSavable(nickname)).toBe(savable);
  });
});

describe('typing stops at 16 UTF-16 code units without splitting a character', () => {
  it.each([
    ['小云朵', '小云朵'],
    ['x'.repeat(16), 'x'.repeat(16)],
    ['x'.repeat(20), 'x'.repeat(16)],
    [cat.repeat(9), cat.repeat(8)],
    [`x${cat.repeat(8)}`, `x${cat.repeat(7)}`],
    [`  ${'y'.repeat(15)}`, `  ${'y'.repeat(14)}`],
  ])('%j -> %j', (typed, kept) => {
    expect(clipNickname(typed)).toBe(kept);
    expect(clipNickname(typed).length).toBeLessThanOrEqual(16);
  });
});

describe('the message of "保存角色与状态"', () => {
  it('carries the draft without its times, the nickname as typed, and the minutes', () => {
    const draft = { ...draftFrom(null), nickname: '  阿云 ', mood: 'tired' as const, activity: 'meeting' as const, expires: 5, updated: 9 };
    expect(statusMessage(draft, 120)).toEqual({
      op: 'profile.set',
      profile: { avatar: 'cloud', nickname: '  阿云 ', color: 'peach', mood: 'tired', activity: 'meeting' },
      duration: 120,
    });
  });

  it.each(durationChoices.map((c) => c.minutes))('passes the relay operation check with %i minutes', (minutes) => {
    const message = statusMessage({ ...draftFrom(null), avatar: 'cool-cat', color: 'lavender' }, minutes);
    expect(checkOperation(message)).not.toBeNull();
  });
});

describe('durations', () => {
  it('offers four, in order, one hour at first', () => {
    expect(durationChoices).toEqual([
      { minutes: 30, label: '30 分钟' },
      { minutes: 60, label: '1 小时' },
      { minutes: 120, label: '2 小时' },
      { minutes: 480, label: '8 小时' },
    ]);
    expect(DEFAULT_DURATION).toBe(60);
  });
});

describe('the draft and its summaries', () => {
  it('starts from the default profile, and names the cloud when a profile has no avatar', () => {
    expect(draftFrom(undefined)).toEqual(defaultProfile());
    const { avatar: _, ...bare } = { ...defaultProfile(), nickname: '无名' };
    expect(draftFrom(bare).avatar).toBe('cloud');
  });

  it.each([
    [{ avatar: 'cloud' as const }, '小云朵 · 奶油云朵 · 平常 · 有空'],
    [{ avatar: 'cool-cat' as const, mood: 'miss' as const, activity: 'rest' as const }, '小云朵 · B · 高冷猫系 · 想你 · 休息中'],
  ])('closed: %j', (change, text) => {
    expect(closedSummary({ ...draftFrom(null), ...change })).toBe(text);
  });

  it('open: mood and activity', () => {
    expect(openSummary({ ...draftFrom(null), mood: 'sad', activity: 'focus' })).toBe('你在对方桌面上的样子 · 低落 / 专注中');
  });

  it.each([
    ['cool-cat', 'B · 高冷猫系'],
    ['cloud', '奶油云朵'],
    [undefined, '奶油云朵'],
    ['unknown', '奶油云朵'],
  ])('character name of %s', (avatar, name) => {
    expect(characterName(avatar)).toBe(name);
  });
});
