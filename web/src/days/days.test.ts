import fc from 'fast-check';
import { describe, expect, it } from 'vitest';
import { isValidDate } from './dates';
import { countdownText, daysUntil, localToday, nextOccurrence } from './days';
import type { Day } from '../relay/records';

const day = (date: string, kind: Day['kind'], annual: boolean) => ({ date, kind, annual });

describe('local today', () => {
  it.each([
    [new Date(2024, 0, 5, 0, 0, 0), '2024-01-05'],
    [new Date(2024, 11, 31, 23, 59, 59, 999), '2024-12-31'],
    [new Date(905, 2, 1, 12), '0905-03-01'],
  ])('%s → %s', (clock, text) => {
    expect(localToday(clock)).toBe(text);
    expect(localToday(clock.getTime())).toBe(text);
  });

  it('uses the local calendar, not UTC', () => {
    const late = new Date(2024, 5, 30, 23, 30);
    expect(localToday(late)).toBe('2024-06-30');
  });
});

describe('days until', () => {
  it.each([
    // date, annual, today, next date, days
    ['2000-02-29', true, '2025-02-28', '2025-02-28', 0],
    ['2000-02-29', true, '2025-03-01', '2026-02-28', 364],
    ['2000-02-29', true, '2027-03-01', '2028-02-29', 365],
    ['2000-02-29', true, '2028-02-28', '2028-02-29', 1],
    ['2000-02-29', true, '2028-02-29', '2028-02-29', 0],
    ['2000-02-29', true, '2028-03-01', '2029-02-28', 364],
    ['1999-12-31', true, '2024-12-31', '2024-12-31', 0],
    ['1999-12-31', true, '2025-01-01', '2025-12-31', 364],
    ['2000-01-01', true, '2024-12-31', '2025-01-01', 1],
    ['2000-03-10', true, '2024-03-09', '2024-03-10', 1],
    ['2024-06-01', false, '2024-06-02', '2024-06-01', -1],
    ['2024-06-01', false, '2023-06-01', '2024-06-01', 366],
    ['2030-01-01', false, '2024-01-01', '2030-01-01', 2192],
  ] as const)('%s (annual %s) seen on %s falls on %s, %s days', (date, annual, today, next, days) => {
    const d = day(date, 'anniversary', annual);
    expect(nextOccurrence(d, today)).toBe(next);
    expect(daysUntil(d, today)).toBe(days);
  });

  it('an annual day is 0 to 365 days ahead for any valid date and today', () => {
    const dateArb = fc
      .date({ min: new Date(Date.UTC(1900, 0, 1)), max: new Date(Date.UTC(2198, 11, 31)), noInvalidDate: true })
      .map((d) => d.toISOString().slice(0, 10));
    fc.assert(
      fc.property(dateArb, dateArb, (date, today) => {
        expect(isValidDate(date)).toBe(true);
        const n = daysUntil(day(date, 'birthday', true), today);
        expect(Number.isInteger(n)).toBe(true);
        expect(n).toBeGreaterThanOrEqual(0);
        expect(n).toBeLessThanOrEqual(365);
      }),
    );
  });

  it('defaults today to the local date', () => {
    expect(daysUntil(day(localToday(), 'meet', false))).toBe(0);
  });
});

describe('countdown text', () => {
  it.each([
    ['together', '2024-06-10', false, '2024-06-10', '在一起第 1 天'],
    ['together', '2024-03-03', false, '2024-06-10', '在一起第 100 天'],
    ['together', '2024-06-11', false, '2024-06-10', '还有 1 天开始我们的故事'],
    ['meet', '2024-06-09', false, '2024-06-10', '已经过去 1 天'],
    ['meet', '2024-06-10', false, '2024-06-10', '就是今天'],
    ['meet', '2024-06-20', false, '2024-06-10', '还有 10 天'],
    ['birthday', '2000-02-29', true, '2025-02-28', '就是今天'],
    ['birthday', '2000-02-29', true, '2025-03-01', '还有 364 天'],
    ['anniversary', '2019-01-01', true, '2024-12-31', '还有 1 天'],
  ] as const)('%s on %s (annual %s), today %s: %s', (kind, date, annual, today, text) => {
    expect(countdownText(day(date, kind, annual), today)).toBe(text);
  });
});
