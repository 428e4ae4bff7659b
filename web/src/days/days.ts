// Today's date, the days until a shared day and its countdown line.
import { DAY_MS, isValidDate, utcMidnight } from './dates';
import type { Day } from '../relay/records';

type DayDate = Pick<Day, 'date' | 'annual'>;
type DayCount = Pick<Day, 'date' | 'annual' | 'kind'>;

const pad = (n: number, width: number) => String(n).padStart(width, '0');

/** The machine's local calendar date as YYYY-MM-DD. */
export function localToday(clock: number | Date = Date.now()): string {
  const d = new Date(clock);
  return `${pad(d.getFullYear(), 4)}-${pad(d.getMonth() + 1, 2)}-${pad(d.getDate(), 2)}`;
}

/** This year's date of a yearly day: 02-29 falls on 02-28 where the year has none. */
function yearlyCandidate(year: number, monthDay: string): string {
  const candidate = `${pad(year, 4)}-${monthDay}`;
  if (monthDay === '02-29' && !isValidDate(candidate)) return `${pad(year, 4)}-02-28`;
  return candidate;
}

/** The date a day next falls on, counted from today: yearly days move, others never do. */
export function nextOccurrence(day: DayDate, today: string): string {
  if (!day.annual) return day.date;
  const year = Number(today.slice(0, 4));
  const monthDay = day.date.slice(5);
  const thisYear = yearlyCandidate(year, monthDay);
  return thisYear < today ? yearlyCandidate(year + 1, monthDay) : thisYear;
}

/** Whole days from today to the day; negative for a past one-off day. */
export function daysUntil(day: DayDate, today: string = localToday()): number {
  const target = nextOccurrence(day, today);
  // Both are UTC midnights, so no daylight-saving shift enters the difference.
  return Math.round((utcMidnight(target) - utcMidnight(today)) / DAY_MS);
}

export function countdownText(day: DayCount, today: string = localToday()): string {
  const c = daysUntil(day, today);
  if (day.kind === 'together') {
    return c <= 0 ? `在一起第 ${1 - c} 天` : `还有 ${c} 天开始我们的故事`;
  }
  if (c === 0) return '就是今天';
  return c > 0 ? `还有 ${c} 天` : `已经过去 ${-c} 天`;
}
