import { describe, expect, it } from 'vitest';
import * as records from '../relay/records';
import type { StoredDay } from '../relay/records';
import {
  canSubmit,
  checkDraft,
  dayDetails,
  dueReminders,
  initialDraft,
  kindSymbol,
  reminderLine,
  rowAction,
  statusLine,
  withKind,
} from './rules';
import type { DayDraft } from './rules';

const draft = (extra: Partial<DayDraft> = {}): DayDraft => ({ ...initialDraft('2025-06-01'), title: '纪念日', ...extra });

const stored = (extra: Partial<StoredDay> = {}): StoredDay => ({
  id: '11111111-1111-4111-8111-111111111111',
  title: '第一次见面',
  date: '2025-06-01',
  kind: 'anniversary',
  annual: false,
  remind: 3,
  accepted: true,
  creator: 'me',
  ...extra,
});

describe('the day form check', () => {
  it.each<[string, Partial<DayDraft>, boolean]>([
    ['the initial fields with a title', {}, true],
    ['a title of 24 characters', { title: '一'.repeat(24) }, true],
    ['a title of 25 characters', { title: '一'.repeat(25) }, false],
    ['a title of 12 emoji (24 UTF-16 units)', { title: '🎂'.repeat(12) }, true],
    ['a title of 13 emoji (26 UTF-16 units)', { title: '🎂'.repeat(13) }, false],
    ['a title of spaces only', { title: '   ' }, false],
    ['an empty title', { title: '' }, false],
    ['24 characters inside spaces', { title: `  ${'一'.repeat(24)}  ` }, true],
    ['an emptied date field', { date: '' }, false],
    ['29 February of a leap year', { date: '2024-02-29' }, true],
    ['29 February of another year', { date: '2023-02-29' }, false],
    ['31 April', { date: '2024-04-31' }, false],
    ['the earliest date', { date: '1900-01-01' }, true],
    ['the day before it', { date: '1899-12-31' }, false],
    ['the latest date', { date: '2199-12-31' }, true],
    ['the day after it', { date: '2200-01-01' }, false],
    ['a date without leading zeros', { date: '2024-1-05' }, false],
    ['a yearly birthday', { kind: 'birthday', annual: true }, true],
    ['a one-off anniversary', { kind: 'anniversary', annual: false }, true],
    ['a yearly meeting', { kind: 'meet', annual: true }, false],
    ['a yearly together day', { kind: 'together', annual: true }, false],
    ['a one-off together day', { kind: 'together', annual: false }, true],
    ['reminder on the day', { remind: 0 }, true],
    ['reminder a week ahead', { remind: 7 }, true],
    ['reminder two days ahead', { remind: 2 as DayDraft['remind'] }, false],
    ['an unknown kind', { kind: 'wedding' as DayDraft['kind'], annual: false }, false],
  ])('%s: valid %s', (_, extra, valid) => {
    expect(checkDraft(records, draft(extra)) !== null).toBe(valid);
  });

  it('gives the day with its title trimmed and nothing else', () => {
    expect(checkDraft(records, draft({ title: '  生日快乐 ', kind: 'birthday', annual: true, remind: 7, date: '1999-02-28' }))).toEqual({
      title: '生日快乐',
      date: '1999-02-28',
      kind: 'birthday',
      annual: true,
      remind: 7,
    });
  });
});

describe('the form fields', () => {
  it('start as an anniversary on today, yearly, reminded three days ahead', () => {
    expect(initialDraft('2025-03-04')).toEqual({ title: '', date: '2025-03-04', kind: 'anniversary', annual: true, remind: 3 });
  });

  it.each([
    ['together', false],
    ['meet', false],
    ['birthday', true],
    ['anniversary', true],
  ] as const)('choosing %s sets yearly to %s and keeps the other fields', (kind, annual) => {
    const before = draft({ title: 'x', annual: !annual, remind: 7, date: '2020-01-02' });
    expect(withKind(before, kind)).toEqual({ ...before, kind, annual });
  });

  it.each<[string, { connected: boolean; paired: boolean; busy: boolean; title: string }, boolean]>([
    ['connected, paired, idle, with a title', { connected: true, paired: true, busy: false, title: 'a' }, true],
    ['not connected', { connected: false, paired: true, busy: false, title: 'a' }, false],
    ['not paired', { connected: true, paired: false, busy: false, title: 'a' }, false],
    ['busy', { connected: true, paired: true, busy: true, title: 'a' }, false],
    ['a title of spaces', { connected: true, paired: true, busy: false, title: ' \t ' }, false],
    ['an empty title', { connected: true, paired: true, busy: false, title: '' }, false],
  ])('submit when %s: %s', (_, gate, enabled) => {
    expect(canSubmit(gate)).toBe(enabled);
  });
});

describe('a row', () => {
  it.each([
    ['meet', '♡'],
    ['birthday', '♧'],
    ['anniversary', '▦'],
    ['together', '▦'],
  ])('a %s day shows %s', (kind, symbol) => {
    expect(kindSymbol(kind)).toBe(symbol);
  });

  it.each<[string, Partial<StoredDay>, string | undefined, 'accept' | 'remove']>([
    ["the partner's open proposal", { accepted: false, creator: 'peer' }, 'peer', 'accept'],
    ['my own open proposal', { accepted: false, creator: 'me' }, 'peer', 'remove'],
    ["the partner's accepted day", { accepted: true, creator: 'peer' }, 'peer', 'remove'],
    ['my accepted day', { accepted: true, creator: 'me' }, 'peer', 'remove'],
    ['an open proposal while not paired', { accepted: false, creator: 'peer' }, undefined, 'remove'],
  ])('%s offers %s', (_, extra, peerId, action) => {
    expect(rowAction(stored(extra), peerId)).toBe(action);
  });

  it.each<[Partial<StoredDay>, string]>([
    [{ date: '2024-05-20', kind: 'anniversary', annual: true }, '2024-05-20 · 纪念日 · 每年重复'],
    [{ date: '2025-07-01', kind: 'meet', annual: false }, '2025-07-01 · 下次见面'],
    [{ date: '2020-02-14', kind: 'together', annual: false }, '2020-02-14 · 在一起'],
    [{ date: '1998-02-29', kind: 'birthday', annual: true }, '1998-02-29 · 生日 · 每年重复'],
  ])('details of %o read %s', (extra, text) => {
    expect(dayDetails(stored(extra))).toBe(text);
  });

  it('a pending day waits for both sides instead of counting down', () => {
    expect(statusLine(stored({ accepted: false, date: '2025-06-02' }), '2025-06-01')).toBe('等待双方确认');
    expect(statusLine(stored({ accepted: true, date: '2025-06-02' }), '2025-06-01')).toBe('还有 1 天');
  });
});

describe('reminders', () => {
  const today = '2025-06-01';
  it.each<[string, Partial<StoredDay>, boolean]>([
    ['remind 0 on the day', { remind: 0, date: '2025-06-01' }, true],
    ['remind 0 the day before', { remind: 0, date: '2025-06-02' }, false],
    ['remind 7 seven days before', { remind: 7, date: '2025-06-08' }, true],
    ['remind 7 eight days before', { remind: 7, date: '2025-06-09' }, false],
    ['remind 7 on the day', { remind: 7, date: '2025-06-01' }, true],
    ['remind 3 three days before', { remind: 3, date: '2025-06-04' }, true],
    ['a past one-off day', { remind: 7, date: '2025-05-31' }, false],
    ['a yearly day whose date lies years back', { remind: 1, date: '2001-06-02', annual: true }, true],
    ['a together day on its date', { kind: 'together', remind: 7, date: '2025-06-01' }, false],
    ['a pending day within its window', { accepted: false, remind: 7, date: '2025-06-02' }, false],
  ])('%s: reminded %s', (_, extra, due) => {
    expect(dueReminders([stored(extra)], today).length).toBe(due ? 1 : 0);
  });

  it('keep the list order and read heart, title, dot, countdown', () => {
    const a = stored({ id: 'a', title: '见面', kind: 'meet', date: '2025-06-03', remind: 3 });
    const b = stored({ id: 'b', title: '生日', kind: 'birthday', annual: true, date: '1990-06-01', remind: 0 });
    const due = dueReminders([a, b], today);
    expect(due.map((d) => d.id)).toEqual(['a', 'b']);
    expect(due.map((d) => reminderLine(d, today))).toEqual([
      ['♡ ', '见面', ' · 还有 2 天'],
      ['♡ ', '生日', ' · 就是今天'],
    ]);
  });
});
