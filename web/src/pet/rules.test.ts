import { describe, expect, it } from 'vitest';
import type { Snapshot } from '../relay/snapshot';
import {
  beyondDragThreshold,
  bubbleText,
  dayBadgeLine,
  gameBadgeShown,
  gameBadgeText,
  gesturesHeld,
  keepShown,
  nearestDay,
  nextGesture,
  queueKey,
  statusTagText,
  taskBadgeShown,
  unreadLetters,
} from './rules';
import { action, day, live, profile, roomWith, task } from './snapshots.fixture';

const NOW = Date.UTC(2025, 5, 10, 4, 0, 0);
const game = (phase: string, isCreator = true) => ({ phase, isCreator }) as unknown as Snapshot['game'];
const shanghai = (at: number, code = 61) => ({
  cityId: 'shanghai',
  weather: true,
  distance: true,
  weatherStatus: 'ready' as const,
  weatherData: { temperature: 21, code, at, fetched: at },
});

describe('gestures are held back', () => {
  it.each([
    ['connected, receiving, free', {}, false],
    ['not connected', { connected: false }, true],
    ['do-not-disturb', { dnd: true }, true],
    ['not receiving', { receive: false }, true],
    ['own activity meeting', { profile: profile({ activity: 'meeting' }) }, true],
    ['own activity rest', { profile: profile({ activity: 'rest' }) }, true],
    ['own activity focus', { profile: profile({ activity: 'focus' }) }, false],
    ['no own profile', { profile: undefined }, false],
  ] as const)('%s: %s', (_name, fields, held) => {
    expect(gesturesHeld(live(fields as Partial<Snapshot>))).toBe(held);
  });
});

describe('next gesture', () => {
  const hug = action('hug', { at: NOW - 1000, expires: NOW + 1000 });
  const note = action('note', { at: NOW - 1000, expires: NOW + 1000 });
  const pat = action('pat', { at: NOW - 1000, expires: NOW + 1000 });
  const gone = action('water', { at: NOW - 5000, expires: NOW });
  const drawing = action('drawing', { at: NOW - 1000, expires: NOW + 1000 });

  it.each([
    ['the first gesture in list order', [hug, pat], [], hug],
    ['letters never play', [note, drawing, pat], [], pat],
    ['a shown gesture is skipped', [hug, pat], [hug.id], pat],
    ['an action expiring now is skipped', [gone, pat], [], pat],
    ['nothing left', [note, gone, hug], [hug.id], undefined],
  ])('%s', (_name, actions, shown, expected) => {
    expect(nextGesture(actions, new Set(shown), NOW)).toBe(expected);
  });

  it('the shown set forgets ids that left the actions', () => {
    expect([...keepShown(new Set([hug.id, pat.id, 'gone']), [pat, note])]).toEqual([pat.id]);
  });

  it.each([
    ['the action ids', { actions: [pat] }],
    ['their order', { actions: [pat, hug] }],
    ['connected', { connected: false }],
    ['do-not-disturb', { dnd: true }],
    ['receive', { receive: false }],
    ['own activity', { profile: profile({ activity: 'rest' }) }],
  ] as const)('the queue looks again when %s change', (_name, fields) => {
    const base = live({ actions: [hug, pat] });
    expect(queueKey({ ...base, ...(fields as Partial<Snapshot>) })).not.toBe(queueKey(base));
  });

  it('the queue does not look again for the weather, the days or the partner', () => {
    const base = live({ actions: [hug] });
    const other = { ...base, peerPlace: shanghai(NOW), days: [day({})], peerProfile: profile({ mood: 'sad' }) };
    expect(queueKey(other)).toBe(queueKey(base));
  });
});

describe('bubble text', () => {
  const whisper = '上海下雨了，记得提醒TA带伞。';
  it.each([
    ['caption wins', '收到一个抱抱', { peerPlace: shanghai(NOW) }, '收到一个抱抱'],
    ['caption shows even in do-not-disturb', '收到一个抱抱', { dnd: true }, '收到一个抱抱'],
    ['weather whisper without a caption', '', { peerPlace: shanghai(NOW) }, whisper],
    ['do-not-disturb hides the whisper', '', { dnd: true, peerPlace: shanghai(NOW) }, ''],
    ['stale weather says nothing', '', { peerPlace: shanghai(NOW - 3_600_001) }, ''],
    ['no partner place', '', {}, ''],
  ] as const)('%s', (_name, caption, fields, text) => {
    expect(bubbleText(caption, live(fields as Partial<Snapshot>), NOW)).toBe(text);
  });
});

describe('status tag', () => {
  it.each([
    ['', profile({ mood: 'miss', activity: 'focus' }), '想你 · 专注中'],
    ['', profile({ mood: 'normal', activity: 'free' }), '平常 · 有空'],
    ['', profile({ mood: 'tired', activity: 'rest' }), '疲惫 · 休息中'],
    ['', profile({ mood: 'happy', activity: 'meeting' }), '开心 · 会议中'],
    ['', profile({ mood: 'sad', activity: 'free' }), '低落 · 有空'],
    ['收到一个抱抱', profile({}), ''],
    ['', undefined, ''],
  ])('caption %j with the partner %j: %j', (caption, peer, text) => {
    expect(statusTagText(caption, peer)).toBe(text);
  });
});

describe('envelope count', () => {
  const note = action('note');
  const card = action('card_reply');
  const drawing = action('drawing');
  const hug = action('hug');
  it.each([
    ['every letter without a read list', { actions: [note, card, drawing, hug] }, 3],
    ['read letters do not count', { actions: [note, card, drawing, hug], reads: [note.id, hug.id] }, 2],
    ['all read', { actions: [note], reads: [note.id] }, 0],
    ['gestures never count', { actions: [hug] }, 0],
  ] as const)('%s', (_name, fields, count) => {
    expect(unreadLetters(live(fields as unknown as Partial<Snapshot>))).toBe(count);
  });
});

describe('game badge', () => {
  it.each([
    ['invited', { game: game('invited') }, true],
    ['playing', { game: game('playing') }, true],
    ['finished', { game: game('finished') }, false],
    ['declined', { game: game('declined') }, false],
    ['cancelled', { game: game('cancelled') }, false],
    ['no game', {}, false],
    ['do-not-disturb', { game: game('playing'), dnd: true }, false],
    ['quiet: meeting', { game: game('playing'), profile: profile({ activity: 'meeting' }) }, false],
    ['not receiving still shows', { game: game('playing'), receive: false }, true],
  ] as const)('%s: %s', (_name, fields, shown) => {
    expect(gameBadgeShown(live(fields as Partial<Snapshot>))).toBe(shown);
  });

  it.each([
    ['playing', true, '继续这局默契翻牌'],
    ['playing', false, '继续这局默契翻牌'],
    ['invited', true, '等对方一起翻牌'],
    ['invited', false, '对方邀你一起翻牌'],
  ] as const)('%s, creator %s: %s', (phase, isCreator, text) => {
    expect(gameBadgeText({ phase, isCreator })).toBe(text);
  });
});

describe('task badge', () => {
  const invite = task({});
  it.each([
    ['a pending task from the partner', { room: roomWith([invite]) }, true],
    ['my own pending task', { room: roomWith([task({ mine: true })]) }, false],
    ['a partner task in another phase', { room: roomWith([task({ phase: 'active' })]) }, false],
    ['no room', {}, false],
    ['do-not-disturb', { room: roomWith([invite]), dnd: true }, false],
    ['not receiving', { room: roomWith([invite]), receive: false }, false],
    ['quiet: rest', { room: roomWith([invite]), profile: profile({ activity: 'rest' }) }, false],
  ] as const)('%s: %s', (_name, fields, shown) => {
    expect(taskBadgeShown(live(fields as Partial<Snapshot>))).toBe(shown);
  });
});

describe('nearest day', () => {
  const today = '2025-06-10';
  const soon = day({ title: 'soon', date: '2025-06-12' });
  const later = day({ title: 'later', date: '2025-07-01' });
  const tie = day({ title: 'tie', date: '2025-06-12' });
  const past = day({ title: 'past', date: '2025-06-09' });
  const todayDay = day({ title: 'today', date: '2025-06-10' });
  const annual = day({ title: 'birthday', date: '1990-06-09', kind: 'birthday', annual: true });
  const together = day({ title: 'together', date: '2025-06-11', kind: 'together' });
  const pending = day({ title: 'pending', date: '2025-06-11', accepted: false });

  it.each([
    ['the smallest days-until wins', [later, soon], 'soon'],
    ['ties keep the list order', [tie, soon], 'tie'],
    ['a passed one-off day never counts', [past, later], 'later'],
    ['today counts', [later, todayDay], 'today'],
    ['an annual day moves to next year', [annual], 'birthday'],
    ['together days are left out', [together, later], 'later'],
    ['days not yet accepted are left out', [pending, later], 'later'],
    ['nothing upcoming', [past, together], undefined],
    ['no days at all', undefined, undefined],
  ] as const)('%s', (_name, days, title) => {
    expect(nearestDay(days as never, today)?.title).toBe(title);
  });

  it.each([
    [soon, ['▦ ', 'soon', ' · 还有 2 天']],
    [todayDay, ['▦ ', 'today', ' · 就是今天']],
    [annual, ['▦ ', 'birthday', ' · 还有 364 天']],
  ])('badge text of %j, its title apart', (d, line) => {
    expect(dayBadgeLine(d, today)).toEqual(line);
  });
});

describe('drag threshold', () => {
  it.each([
    [0, 0, false],
    [6, 0, false],
    [0, -6, false],
    [7, 0, true],
    [-7, 0, true],
    [4, 4, false],
    [5, 4, true],
    [0, 6.01, true],
  ])('a move of (%d, %d) starts a drag: %s', (dx, dy, drag) => {
    expect(beyondDragThreshold({ x: 100, y: 200 }, { x: 100 + dx, y: 200 + dy })).toBe(drag);
  });
});
