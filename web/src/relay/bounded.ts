// Every list, map and text that arrives from the relay is read with a bound: the lists and
// maps through the helpers below, each with the number of items it keeps and examining no
// more than a small multiple of that, the texts with a longest length. A message is read
// with `readMessage`: every check stops at its first failure, and the items that fail in
// all its lists, nested ones included, share one budget. Whatever a relay sends, one
// message then costs the pages little more than parsing its text, and every publish
// carries no more than the bounds to both pages. `unboundedValues` finds what in a schema
// escapes the rule.
import { z } from 'zod';
import { cutToUnits } from './text-units';

/** What a schema made here bounds: a collection with what it keeps, a cut text, or a wrapped schema. */
export type Bound =
  | { kind: 'list' | 'map'; count: number; items: z.ZodType; keys?: z.ZodType }
  | { kind: 'text'; count: number }
  | { kind: 'wrap'; inner: z.ZodType };

/** The schemas that the helpers below made, each with its bound. */
const bounds = new WeakMap<z.ZodType, Bound>();

/** The bound of a schema made by the helpers below; undefined for any other schema. */
export function boundOf(schema: z.ZodType): Bound | undefined {
  return bounds.get(schema);
}

function owned<S extends z.ZodType>(schema: S, bound: Bound): S {
  if (bound.kind !== 'wrap' && (!Number.isSafeInteger(bound.count) || bound.count < 0)) {
    throw new RangeError(`a bound must be a count, not ${bound.count}`);
  }
  bounds.set(schema, bound);
  return schema;
}

// Not z.array: it would copy every item of a list of any length before the bound applies.
const list = z.unknown().refine((v): v is unknown[] => Array.isArray(v), 'expected a list');

// Only whether an item passes matters here, so a list or object that holds one failure is
// not read on for more: each of those cost an issue, which cost far more than its parse.
// The schema library's own check that stops so (`validate`) hands back no parsed value.
const FIRST_FAILURE: z.core.ParseContextInternal = { async: false, abortEarly: true };

type Reading<T> = { success: true; data: T } | { success: false };

/**
 * `schema`'s reading of `value`, stopped at the first failure. Run as the library runs a
 * child: its `safeParse` costs many times as much when handed a context.
 */
function attempt<T extends z.ZodType>(schema: T, value: unknown): Reading<z.output<T>> {
  const r = schema._zod.run({ value, issues: [] }, FIRST_FAILURE);
  if (r instanceof Promise) throw new z.core.$ZodAsyncError();
  return r.issues.length === 0 ? { success: true, data: r.value as z.output<T> } : { success: false };
}

// The failures the message being read may still spend. A read is synchronous from start
// to end, so it holds this alone; outside one nothing is counted.
let failuresLeft = Number.POSITIVE_INFINITY;

/**
 * Whether a list reads on past an item that failed: while the message has failures to
 * spare. Once they are spent each list stops at its first failure, so that lists inside
 * kept items (a chat message's citations, a task's turns) cost no more than one flat list.
 */
function readsOnPastFailure(): boolean {
  if (failuresLeft <= 0) return false;
  failuresLeft--;
  return true;
}

/**
 * `schema`'s reading of one message, with at most `failures` items failing in all the
 * lists it reads before each list stops at its first failure. A message whose items pass
 * reads as it would whole.
 */
export function readMessage<T extends z.ZodType>(schema: T, value: unknown, failures: number) {
  const outer = failuresLeft;
  failuresLeft = failures;
  try {
    return attempt(schema, value);
  } finally {
    failuresLeft = outer;
  }
}

/**
 * How many items a helper that keeps `count` examines at most: as many again for items that
 * fail their check, and a few more so that a short list with some kinds this copy does not
 * know yet still gives what it holds. Past that a list is hostile or broken, and reading
 * every item of it would cost seconds where its text took a fraction of one to parse.
 */
export function examinedFor(count: number): number {
  return 2 * count + 16;
}

/**
 * The first `count` items that pass `item`, in their order, of the first `examinedFor(count)`;
 * later ones are not even checked. For lists whose order says nothing of their age.
 */
export function listOf<T extends z.ZodType>(item: T, count: number) {
  const schema = list.transform((items) => {
    const kept: z.output<T>[] = [];
    const end = Math.min(items.length, examinedFor(count));
    for (let i = 0; i < end && kept.length < count; i++) {
      const r = attempt(item, items[i]);
      if (r.success) kept.push(r.data as z.output<T>);
      else if (!readsOnPastFailure()) break;
    }
    return kept;
  });
  return owned(schema, { kind: 'list', count, items: item });
}

/**
 * The newest `count` items that pass `item`, in their order, of the newest
 * `examinedFor(count)`; older ones are not even checked. The list's last item is its newest.
 */
export function newestOf<T extends z.ZodType>(item: T, count: number) {
  const schema = list.transform((items) => {
    const kept: z.output<T>[] = [];
    const end = Math.max(0, items.length - examinedFor(count));
    for (let i = items.length - 1; i >= end && kept.length < count; i--) {
      const r = attempt(item, items[i]);
      if (r.success) kept.push(r.data as z.output<T>);
      else if (!readsOnPastFailure()) break;
    }
    return kept.reverse();
  });
  return owned(schema, { kind: 'list', count, items: item });
}

/**
 * A list of `min` to `max` items that all pass `test`, a hand-made check that answers as
 * `item` does: for items far too many and too small for a schema's reading of each to cost
 * little next to parsing them (a drawing's points). The list fails at its first item that
 * does not pass, and is kept as it came.
 */
export function everyOf<T extends z.ZodType>(item: T, test: (value: unknown) => value is z.output<T>, min: number, max: number) {
  const schema = z.unknown().refine(
    (items): items is z.output<T>[] => Array.isArray(items) && items.length >= min && items.length <= max && items.every(test),
    // A failure ends the reading of what holds the list, as a failing item's would.
    { message: `${min} to ${max} items that pass`, abort: true },
  ) as z.ZodType<unknown> as z.ZodType<z.output<T>[]>;
  return owned(schema, { kind: 'list', count: max, items: item });
}

/** An item's `at` when it is a finite number; items without one come last. */
function timeOf(value: unknown): number {
  const at = typeof value === 'object' && value !== null ? (value as { at?: unknown }).at : undefined;
  return typeof at === 'number' && Number.isFinite(at) ? at : -Infinity;
}

/**
 * The `k`th largest of `values` (0 for the largest), found in a time that grows with their
 * number alone: a pivot at random and three parts, so that neither a list that is sorted nor
 * one of equal values costs more.
 */
function largest(values: Float64Array, k: number): number {
  let lo = 0;
  let hi = values.length - 1;
  for (;;) {
    const pivot = values[lo + Math.floor(Math.random() * (hi - lo + 1))];
    // [lo, above) > pivot, [above, i) == pivot, (below, hi] < pivot
    let above = lo;
    let below = hi;
    for (let i = lo; i <= below; ) {
      const v = values[i];
      if (v > pivot) {
        values[i++] = values[above];
        values[above++] = v;
      } else if (v < pivot) {
        values[i] = values[below];
        values[below--] = v;
      } else i++;
    }
    if (k < above) hi = above - 1;
    else if (k <= below) return pivot;
    else lo = below + 1;
  }
}

/**
 * The indices of the `most` newest of `times`, newest first; of two with the same time the
 * later index is the newer. One pass finds the oldest time kept, one more the indices: a
 * list of any length or order costs no more than a few passes over it.
 */
export function newestIndices(times: readonly number[], most: number): number[] {
  const newestFirst = (a: number, b: number) => times[b] - times[a] || b - a;
  if (times.length <= most) return times.map((_, i) => i).sort(newestFirst);
  if (most <= 0) return [];
  const oldestKept = largest(Float64Array.from(times), most - 1);
  const kept: number[] = [];
  for (let i = 0; i < times.length; i++) if (times[i] > oldestKept) kept.push(i);
  // Of those at the oldest time kept, the latest in the list.
  for (let i = times.length - 1; i >= 0 && kept.length < most; i--) if (times[i] === oldestKept) kept.push(i);
  return kept.sort(newestFirst);
}

/**
 * The `count` items that pass `item` with the latest `at`, in the list's order, of the
 * `examinedFor(count)` latest; of two with the same time the later in the list is the newer.
 * For lists whose order says nothing of their age (a relay may list the newest first); older
 * items are not even checked.
 */
export function latestOf<T extends z.ZodType>(item: T, count: number) {
  const schema = list.transform((items) => {
    const kept = new Map<number, z.output<T>>();
    for (const i of newestIndices(items.map(timeOf), examinedFor(count))) {
      if (kept.size >= count) break;
      const r = attempt(item, items[i]);
      if (r.success) kept.set(i, r.data as z.output<T>);
      else if (!readsOnPastFailure()) break;
    }
    return [...kept.keys()].sort((a, b) => a - b).map((i) => kept.get(i) as z.output<T>);
  });
  return owned(schema, { kind: 'list', count, items: item });
}

/** A JSON object: not null, not a list. */
export function isMap(value: unknown): value is Record<string, unknown> {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

/**
 * A map (a JSON object) of the first `count` entries whose keys pass `key` and whose values
 * pass `value`, in the map's order, of its first `examinedFor(count)`; later ones are not even
 * checked. A map whose views look up particular keys has those entries picked first by
 * `namedEntriesFirst` before this bound applies.
 */
export function mapOf<K extends z.ZodType<string>, T extends z.ZodType>(key: K, value: T, count: number) {
  // Not z.record: it would copy every entry of a map of any size before the bound applies.
  const schema = z
    .unknown()
    .refine(isMap, 'expected an object')
    .transform((map) => {
      const kept: Array<[string, z.output<T>]> = [];
      let examined = 0;
      const most = examinedFor(count);
      for (const name in map as Record<string, unknown>) {
        if (kept.length >= count || examined >= most) break;
        if (!Object.hasOwn(map as object, name)) continue;
        examined++;
        const r = attempt(key, name).success ? attempt(value, (map as Record<string, unknown>)[name]) : undefined;
        if (r?.success) kept.push([name, r.data as z.output<T>]);
        else if (!readsOnPastFailure()) break;
      }
      // As own entries, "__proto__" included.
      return Object.fromEntries(kept) as Record<string, z.output<T>>;
    });
  return owned(schema, { kind: 'map', count, items: value, keys: key });
}

/**
 * `map` itself while it holds at most `count` entries; past that, its own entries under the
 * first `count` of `keys` that it holds (those that are texts), each once. What a view looks
 * up then stays, in the order of `keys`, whatever else the map holds and wherever it holds it.
 */
export function entriesNamed(map: Record<string, unknown>, keys: readonly unknown[], count: number): Record<string, unknown> {
  let size = 0;
  for (const key in map) if (Object.hasOwn(map, key) && ++size > count) break;
  if (size <= count) return map;
  // An object lists keys that look like integers first, so the choice is made here, on the
  // names, and the result holds no more than the bound that reads it.
  const named = new Map<string, unknown>();
  for (const key of keys) {
    if (named.size >= count) break;
    if (typeof key === 'string' && Object.hasOwn(map, key)) named.set(key, map[key]);
  }
  return Object.fromEntries(named);
}

/** Where, in a message, a map stands and the keys its views look up. */
export interface NamedEntries {
  /** The members leading from the message to the map. */
  map: readonly string[];
  /** The members leading to each key, in the order they are kept. */
  keys: ReadonlyArray<readonly string[]>;
  count: number;
}

/** The value at `path` in `value`, undefined where a step is no object. */
function at(value: unknown, path: readonly string[]): unknown {
  let here = value;
  for (const name of path) here = isMap(here) && Object.hasOwn(here, name) ? here[name] : undefined;
  return here;
}

/** `value` with the object at `path` replaced by `leaf`; the objects on the way are copied, not changed. */
function replaced(value: Record<string, unknown>, path: readonly string[], leaf: unknown): Record<string, unknown> {
  const [name, ...rest] = path;
  const next = rest.length === 0 ? leaf : replaced(value[name] as Record<string, unknown>, rest, leaf);
  return { ...value, [name]: next };
}

/**
 * `schema`, reading a message whose map at `named.map`, when it is past its bound, is first
 * cut to the entries named by the message's own members at `named.keys` (`entriesNamed`).
 * The names stand at different levels of the message, so no schema below it sees them all.
 */
export function namedEntriesFirst<S extends z.ZodType>(named: NamedEntries, schema: S) {
  const pick = (message: unknown) => {
    const map = at(message, named.map);
    if (!isMap(map)) return message;
    const kept = entriesNamed(
      map,
      named.keys.map((path) => at(message, path)),
      named.count,
    );
    return kept === map ? message : replaced(message as Record<string, unknown>, named.map, kept);
  };
  return owned(z.preprocess(pick, schema), { kind: 'wrap', inner: schema });
}

/** `schema`, with null read as absent. */
export function absentWhenNull<S extends z.ZodType>(schema: S) {
  const wrapped = schema
    .nullable()
    .optional()
    .transform((v) => v ?? undefined);
  return owned(wrapped, { kind: 'wrap', inner: schema });
}

/**
 * A text cut to its first `max` UTF-16 code units (never inside a pair of surrogates), for
 * texts whose record the user still needs when a relay sends them too long.
 */
export function textCutTo(max: number) {
  const schema = z.string().transform((s) => cutToUnits(s, max));
  return owned(schema, { kind: 'text', count: max });
}

/**
 * `schema`, read only when `fits(value)`: for a limit on what a value holds in all that the
 * schema would check only once it had read every part, `fits` counts the parts first.
 */
export function countedFirst<S extends z.ZodType>(fits: (value: unknown) => boolean, message: string, schema: S) {
  // A pipe reads on only when what comes before it passed.
  return owned(z.unknown().refine(fits, message).pipe(schema), { kind: 'wrap', inner: schema });
}

type Def = {
  type: string;
  checks?: Array<{ _zod: { def: { check: string } } }>;
  [member: string]: unknown;
};
const defOf = (schema: z.ZodType) => (schema as unknown as { _zod: { def: Def } })._zod.def;

// A limit on its length that makes a longer collection or text fail its check.
const sizeChecks = new Set(['max_length', 'length_equals', 'max_size', 'size_equals']);
const hasSizeCheck = (def: Def) => (def.checks ?? []).some((c) => sizeChecks.has(c._zod.def.check));
// The checks of a length that the schema library makes before it reads a collection's
// items, as long as no other check stands before them; any later one runs only once
// every item has been read, however many there are.
const lengthCheck = /_(length|size)$|_equals$/;
function refusedUnread(def: Def): boolean {
  for (const c of def.checks ?? []) {
    const check = c._zod.def.check;
    if (!lengthCheck.test(check)) return false;
    if (sizeChecks.has(check)) return true;
  }
  return false;
}

// Kinds that hold no other schema and take no more than their own check allows.
const leaves = new Set(['number', 'int', 'boolean', 'bigint', 'symbol', 'null', 'undefined', 'void', 'never', 'date', 'nan', 'enum', 'literal']);
// Kinds that wrap one schema and take no more than it does.
const wrappers = new Set(['optional', 'nullable', 'default', 'prefault', 'nonoptional', 'catch', 'readonly', 'success']);

/**
 * The paths in `schema` (starting from `path`) of every list, map or text that neither fails
 * past a length limit (a max or exact length; for a collection, one checked before its
 * items) nor is made by the helpers above, and of every
 * value that takes anything (unknown, any), collections included. A schema kind this walk
 * does not know, and a transform or preprocess that the helpers above did not make, make it
 * throw rather than pass over what it cannot see into.
 */
export function unboundedValues(schema: z.ZodType, path: string): string[] {
  const found: string[] = [];
  const open = new Set<z.ZodType>();
  const walk = (s: z.ZodType, at: string): void => {
    // A lazy schema that holds itself is walked once.
    if (open.has(s)) return;
    open.add(s);
    visit(s, at);
    open.delete(s);
  };
  const visit = (s: z.ZodType, at: string): void => {
    const bound = bounds.get(s);
    if (bound) {
      if (bound.kind === 'wrap') walk(bound.inner, at);
      else if (bound.kind === 'list') walk(bound.items, `${at}[]`);
      else if (bound.kind === 'map') {
        if (bound.keys) walk(bound.keys, `${at}.<key>`);
        walk(bound.items, `${at}.*`);
      }
      return;
    }
    const def = defOf(s);
    const child = (member: string) => def[member] as z.ZodType;
    switch (def.type) {
      case 'string':
        if (!hasSizeCheck(def)) found.push(at);
        return;
      case 'template_literal':
        found.push(at);
        return;
      case 'object': {
        const shape = def.shape as Record<string, z.ZodType>;
        for (const key of Object.keys(shape)) walk(shape[key], `${at}.${key}`);
        // Members that no shape names: stripped (absent), refused (never) or kept as they come.
        if (def.catchall !== undefined && defOf(child('catchall')).type !== 'never') walk(child('catchall'), `${at}.*`);
        return;
      }
      case 'array':
        if (!refusedUnread(def)) found.push(at);
        walk(child('element'), `${at}[]`);
        return;
      case 'set':
        if (!refusedUnread(def)) found.push(at);
        walk(child('valueType'), `${at}[]`);
        return;
      case 'map':
        if (!refusedUnread(def)) found.push(at);
        walk(child('keyType'), `${at}.<key>`);
        walk(child('valueType'), `${at}.*`);
        return;
      case 'record': {
        // Keys from a closed list bound the map, unless others pass through as they come.
        const keyType = defOf(child('keyType')).type;
        if (!((keyType === 'enum' || keyType === 'literal') && def.mode !== 'loose')) found.push(at);
        walk(child('keyType'), `${at}.<key>`);
        walk(child('valueType'), `${at}.*`);
        return;
      }
      case 'tuple':
        (def.items as z.ZodType[]).forEach((item, i) => walk(item, `${at}[${i}]`));
        if (def.rest) {
          found.push(`${at}[${(def.items as z.ZodType[]).length}…]`);
          walk(child('rest'), `${at}[${(def.items as z.ZodType[]).length}…]`);
        }
        return;
      case 'union':
        for (const option of def.options as z.ZodType[]) walk(option, at);
        return;
      case 'intersection':
        walk(child('left'), at);
        walk(child('right'), at);
        return;
      case 'pipe':
        walk(child('in'), at);
        walk(child('out'), at);
        return;
      case 'lazy':
        walk((def.getter as () => z.ZodType)(), at);
        return;
      case 'any':
      case 'unknown':
        found.push(at);
        return;
      default:
        if (wrappers.has(def.type)) walk(child('innerType'), at);
        else if (!leaves.has(def.type)) throw new Error(`${at}: a ${def.type} schema, which the bound check cannot look into`);
    }
  };
  walk(schema, path);
  return found;
}
