// Every list and map that arrives from the relay is read through one of these helpers, each
// with the number of items it keeps: whatever a relay sends, one message then costs the
// pages no more than the bound allows, and every publish carries no more than that to both
// pages. `unboundedCollections` finds a collection in a schema that escapes the rule.
import { z } from 'zod';

/** What a bounded collection keeps at most, and the schema each of its items is read with. */
export interface CollectionBound {
  kind: 'list' | 'map';
  count: number;
  items: z.ZodType;
}

/** The schemas that the helpers below made, each with its bound. */
const boundedCollections = new WeakMap<z.ZodType, CollectionBound>();

/** The bound of a schema made by the helpers below; undefined for any other schema. */
export function collectionBound(schema: z.ZodType): CollectionBound | undefined {
  return boundedCollections.get(schema);
}

function bounded<S extends z.ZodType>(schema: S, kind: CollectionBound['kind'], items: z.ZodType, count: number): S {
  if (!Number.isSafeInteger(count) || count < 0) throw new RangeError(`a collection's bound must be a count, not ${count}`);
  boundedCollections.set(schema, { kind, count, items });
  return schema;
}

/**
 * The first `count` items that pass `item`, in their order; later ones are not even
 * checked. For lists whose order says nothing of their age.
 */
export function listOf<T extends z.ZodType>(item: T, count: number) {
  const schema = z.array(z.unknown()).transform((items) => {
    const kept: z.output<T>[] = [];
    for (let i = 0; i < items.length && kept.length < count; i++) {
      const r = item.safeParse(items[i]);
      if (r.success) kept.push(r.data as z.output<T>);
    }
    return kept;
  });
  return bounded(schema, 'list', item, count);
}

/**
 * The newest `count` items that pass `item`, in their order; older ones are not even
 * checked. The list's last item is its newest.
 */
export function newestOf<T extends z.ZodType>(item: T, count: number) {
  const schema = z.array(z.unknown()).transform((items) => {
    const kept: z.output<T>[] = [];
    for (let i = items.length - 1; i >= 0 && kept.length < count; i--) {
      const r = item.safeParse(items[i]);
      if (r.success) kept.push(r.data as z.output<T>);
    }
    return kept.reverse();
  });
  return bounded(schema, 'list', item, count);
}

/** An item's `at` when it is a finite number; items without one come last. */
function timeOf(value: unknown): number {
  const at = typeof value === 'object' && value !== null ? (value as { at?: unknown }).at : undefined;
  return typeof at === 'number' && Number.isFinite(at) ? at : -Infinity;
}

/**
 * The `count` items that pass `item` with the latest `at`, in the list's order; of two
 * with the same time the later in the list is the newer. For lists whose order says
 * nothing of their age (a relay may list the newest first); items older than the kept
 * ones are not even checked.
 */
export function latestOf<T extends z.ZodType>(item: T, count: number) {
  const schema = z.array(z.unknown()).transform((items) => {
    const times = items.map(timeOf);
    const newestFirst = items.map((_, i) => i).sort((a, b) => times[b] - times[a] || b - a);
    const kept = new Map<number, z.output<T>>();
    for (const i of newestFirst) {
      if (kept.size >= count) break;
      const r = item.safeParse(items[i]);
      if (r.success) kept.set(i, r.data as z.output<T>);
    }
    return [...kept.keys()].sort((a, b) => a - b).map((i) => kept.get(i) as z.output<T>);
  });
  return bounded(schema, 'list', item, count);
}

/** A JSON object: not null, not a list. */
export function isMap(value: unknown): value is Record<string, unknown> {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

/**
 * A map (a JSON object) of the first `count` entries whose values pass `value`, in the
 * map's order; later ones are not even checked. A map whose views look up particular keys
 * has those entries put first by `entriesNamed` before this bound applies.
 */
export function mapOf<T extends z.ZodType>(value: T, count: number) {
  // Not z.record: it would copy every entry of a map of any size before the bound applies.
  const schema = z
    .unknown()
    .refine(isMap, 'expected an object')
    .transform((map) => {
      const kept: Array<[string, z.output<T>]> = [];
      for (const key in map as Record<string, unknown>) {
        if (kept.length >= count) break;
        if (!Object.hasOwn(map as object, key)) continue;
        const r = value.safeParse((map as Record<string, unknown>)[key]);
        if (r.success) kept.push([key, r.data as z.output<T>]);
      }
      // As own entries, "__proto__" included.
      return Object.fromEntries(kept) as Record<string, z.output<T>>;
    });
  return bounded(schema, 'map', value, count);
}

/**
 * `map` itself while it holds at most `count` entries; past that, only its own entries
 * under `keys` (those that are texts), each once, in the order of `keys`. What a view looks
 * up then stays, whatever else the map holds and wherever it holds it.
 */
export function entriesNamed(map: Record<string, unknown>, keys: readonly unknown[], count: number): Record<string, unknown> {
  let size = 0;
  for (const key in map) if (Object.hasOwn(map, key) && ++size > count) break;
  if (size <= count) return map;
  const named = new Map<string, unknown>();
  for (const key of keys) if (typeof key === 'string' && Object.hasOwn(map, key)) named.set(key, map[key]);
  return Object.fromEntries(named);
}

type Def = {
  type: string;
  checks?: Array<{ _zod: { def: { check: string } } }>;
  [member: string]: unknown;
};
const defOf = (schema: z.ZodType) => (schema as unknown as { _zod: { def: Def } })._zod.def;

// A limit on its length that makes a longer collection fail its check.
const sizeChecks = new Set(['max_length', 'length_equals', 'max_size', 'size_equals']);
const hasSizeCheck = (def: Def) => (def.checks ?? []).some((c) => sizeChecks.has(c._zod.def.check));

// Kinds that hold no other schema.
const leaves = new Set([
  'string',
  'number',
  'int',
  'boolean',
  'bigint',
  'symbol',
  'null',
  'undefined',
  'void',
  'never',
  'date',
  'nan',
  'enum',
  'literal',
  'template_literal',
  'transform',
]);
// Kinds that wrap one schema and take no more than it does.
const wrappers = new Set(['optional', 'nullable', 'default', 'prefault', 'nonoptional', 'catch', 'readonly', 'success']);

/**
 * The paths in `schema` (starting from `path`) of every list or map that neither fails
 * past a length limit (a max or exact length) nor is made by the helpers above, and of every
 * value that takes anything (unknown, any), collections included. A schema kind this walk
 * does not know makes it throw rather than pass over what it cannot see into.
 */
export function unboundedCollections(schema: z.ZodType, path: string): string[] {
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
    const bound = boundedCollections.get(s);
    if (bound) {
      walk(bound.items, bound.kind === 'list' ? `${at}[]` : `${at}.*`);
      return;
    }
    const def = defOf(s);
    const child = (member: string) => def[member] as z.ZodType;
    switch (def.type) {
      case 'object': {
        const shape = def.shape as Record<string, z.ZodType>;
        for (const key of Object.keys(shape)) walk(shape[key], `${at}.${key}`);
        // Members that no shape names: stripped (absent), refused (never) or kept as they come.
        if (def.catchall !== undefined && defOf(child('catchall')).type !== 'never') walk(child('catchall'), `${at}.*`);
        return;
      }
      case 'array':
        if (!hasSizeCheck(def)) found.push(at);
        walk(child('element'), `${at}[]`);
        return;
      case 'set':
        if (!hasSizeCheck(def)) found.push(at);
        walk(child('valueType'), `${at}[]`);
        return;
      case 'map':
        if (!hasSizeCheck(def)) found.push(at);
        walk(child('keyType'), `${at}.<key>`);
        walk(child('valueType'), `${at}.*`);
        return;
      case 'record': {
        // Keys from a closed list bound the map, unless others pass through as they come.
        const keyType = defOf(child('keyType')).type;
        if (!((keyType === 'enum' || keyType === 'literal') && def.mode !== 'loose')) found.push(at);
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
