// Calendar dates travel as "YYYY-MM-DD" text and are compared as text.

export const EARLIEST_DATE = '1900-01-01';
export const LATEST_DATE = '2199-12-31';
export const DAY_MS = 86_400_000;

const DATE_SHAPE = /^\d{4}-\d{2}-\d{2}$/;

/** Midnight UTC of a date text, in ms; NaN when the text is no real date. */
export function utcMidnight(date: string): number {
  return Date.parse(`${date}T00:00:00.000Z`);
}

/**
 * A shared day's date: the exact shape, a real calendar day (so 2023-02-29
 * and 2024-04-31 fail) and within 1900..2199.
 */
export function isValidDate(text: string): boolean {
  if (!DATE_SHAPE.test(text)) return false;
  const ms = utcMidnight(text);
  if (Number.isNaN(ms)) return false;
  if (new Date(ms).toISOString().slice(0, 10) !== text) return false;
  return text >= EARLIEST_DATE && text <= LATEST_DATE;
}
