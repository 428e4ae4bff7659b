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
 * taken from `previous`: `previous` itself when the whole is equal, otherwise objects and
 * arrays that are not `previous`'s only along the paths that changed (`next`'s own where it
 * takes nothing from `previous`). Arrays are compared element by element at the same index.
 * For JSON values (plain objects, arrays, primitives); one pass over `next`, and nothing is
 * allocated for a part that is equal or that changed in all its values.
 */
export function keepUnchanged<T>(previous: unknown, next: T): T {
  if (previous === next) return next;
  if (Array.isArray(next)) return (Array.isArray(previous) ? keepArray(previous, next) : next) as T;
  if (isObject(next)) return (isObject(previous) ? keepObject(previous, next) : next) as T;
  return next;
}

function keepArray(previous: unknown[], next: unknown[]): unknown[] {
  // While the result so far is all `previous`'s elements, or all `next`'s, nothing is copied.
  let out: unknown[] | null = null;
  let asPrevious = true;
  let asNext = true;
  for (let i = 0; i < next.length; i++) {
    const had = i < previous.length;
    const kept = had ? keepUnchanged(previous[i], next[i]) : next[i];
    if (out === null) {
      const source = asNext ? next : previous;
      if (!had || kept !== previous[i]) asPrevious = false;
      if (kept !== next[i]) asNext = false;
      if (asPrevious || asNext) continue;
      out = source.slice(0, i);
    }
    out.push(kept);
  }
  if (out !== null) return out;
  if (asPrevious && previous.length === next.length) return previous;
  if (asNext) return next;
  // Every element is the previous one, but some were taken off the end.
  return previous.slice(0, next.length);
}

function keepObject(previous: Record<string, unknown>, next: Record<string, unknown>): Record<string, unknown> {
  // As for arrays: an object is made only when the result takes parts from both.
  let out: Record<string, unknown> | null = null;
  let asPrevious = true;
  let asNext = true;
  let count = 0;
  for (const key in next) {
    if (!hasOwn(next, key)) continue;
    count++;
    const had = hasOwn(previous, key);
    const kept = had ? keepUnchanged(previous[key], next[key]) : next[key];
    if (out === null) {
      const source = asNext ? next : previous;
      if (!had || kept !== previous[key]) asPrevious = false;
      if (kept !== next[key]) asNext = false;
      if (asPrevious || asNext) continue;
      // The keys before this one hold the same values in `source` as in the result.
      out = {};
      for (const earlier in next) {
        if (earlier === key) break;
        if (hasOwn(next, earlier)) put(out, earlier, source[earlier]);
      }
    }
    put(out, key, kept);
  }
  if (out !== null) return out;
  if (asPrevious) {
    let previousCount = 0;
    for (const key in previous) if (hasOwn(previous, key)) previousCount++;
    if (previousCount === count) return previous;
  }
  if (asNext) return next;
  // Every value is the previous one, but some keys were removed.
  out = {};
  for (const key in next) if (hasOwn(next, key)) put(out, key, previous[key]);
  return out;
}
