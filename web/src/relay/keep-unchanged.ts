// Each publish arrives as freshly parsed JSON, so every part of it is a new object even when
// nothing in it changed. Views compare their parts by reference to skip work; this gives them
// back the parts that are the same as before.

const hasOwn = (value: object, key: string) => Object.prototype.hasOwnProperty.call(value, key);

// A JSON key "__proto__" is an own key; a plain assignment would set the prototype instead.
function put(target: Record<string, unknown>, key: string, value: unknown): void {
  if (key === '__proto__') Object.defineProperty(target, key, { value, enumerable: true, writable: true, configurable: true });
  else target[key] = value;
}

const isObject = (value: unknown): value is Record<string, unknown> =>
  typeof value === 'object' && value !== null && !Array.isArray(value);

/**
 * `next`, with every part that is deep-equal to the part in the same place of `previous`
 * taken from `previous`: `previous` itself when the whole is equal, otherwise new objects and
 * arrays only along the paths that changed. Arrays are compared element by element at the
 * same index. For JSON values (plain objects, arrays, primitives); one pass over `next`, and
 * nothing is allocated for a part that is equal.
 */
export function keepUnchanged<T>(previous: unknown, next: T): T {
  if (previous === next) return next;
  if (Array.isArray(next)) return (Array.isArray(previous) ? keepArray(previous, next) : next) as T;
  if (isObject(next)) return (isObject(previous) ? keepObject(previous, next) : next) as T;
  return next;
}

function keepArray(previous: unknown[], next: unknown[]): unknown[] {
  // Stays null while every element so far is the previous one.
  let out: unknown[] | null = null;
  for (let i = 0; i < next.length; i++) {
    const kept = i < previous.length ? keepUnchanged(previous[i], next[i]) : next[i];
    if (out === null && (i >= previous.length || kept !== previous[i])) out = previous.slice(0, i);
    if (out !== null) out.push(kept);
  }
  if (out !== null) return out;
  // Every element equal: the same array, or its start when elements were taken off the end.
  return previous.length === next.length ? previous : previous.slice(0, next.length);
}

function keepObject(previous: Record<string, unknown>, next: Record<string, unknown>): Record<string, unknown> {
  let out: Record<string, unknown> | null = null;
  let count = 0;
  for (const key in next) {
    if (!hasOwn(next, key)) continue;
    const had = hasOwn(previous, key);
    const kept = had ? keepUnchanged(previous[key], next[key]) : next[key];
    if (out === null && (!had || kept !== previous[key])) {
      // The keys before this one were all equal: take them from `previous`.
      out = {};
      for (const earlier in next) {
        if (earlier === key) break;
        if (hasOwn(next, earlier)) put(out, earlier, previous[earlier]);
      }
    }
    if (out !== null) put(out, key, kept);
    count++;
  }
  if (out !== null) return out;
  let previousCount = 0;
  for (const key in previous) if (hasOwn(previous, key)) previousCount++;
  if (previousCount === count) return previous;
  // Keys were removed and all that remain are equal.
  out = {};
  for (const key in next) if (hasOwn(next, key)) put(out, key, previous[key]);
  return out;
}
