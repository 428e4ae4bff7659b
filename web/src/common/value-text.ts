// Comparing records between snapshots by value.

/**
 * The JSON text of `value` with every object's keys in sorted order: equal for
 * equal values whatever order their keys were written in. Snapshots reach the
 * pages as the manager page wrote them, and the first one a page reads may come
 * in another key order than the events after it.
 */
export function valueText(value: unknown): string {
  return JSON.stringify(value, (_key, v: unknown) =>
    typeof v === 'object' && v !== null && !Array.isArray(v)
      ? Object.fromEntries(Object.entries(v).sort(([a], [b]) => (a < b ? -1 : a > b ? 1 : 0)))
      : v,
  );
}
