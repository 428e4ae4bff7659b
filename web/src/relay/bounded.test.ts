import { describe, expect, it } from 'vitest';
import { z } from 'zod';
import { entriesNamed, latestOf, listOf, mapOf, newestOf, unboundedCollections } from './bounded';
import { serverMessageSchemas } from './server-messages';

describe('collections from the relay', () => {
  it('every list and map of every message the relay sends has a bound', () => {
    const unbounded = Object.entries(serverMessageSchemas).flatMap(([type, schema]) => unboundedCollections(schema, type));
    expect(unbounded).toEqual([]);
  });

  const item = z.object({ tags: z.array(z.string()) });
  const node: z.ZodType = z.object({ name: z.string(), children: z.lazy(() => z.array(node)) });
  it.each<[string, z.ZodType, string[]]>([
    ['a list', z.object({ a: z.array(z.string()) }), ['$.a']],
    ['a list with a longest length', z.object({ a: z.array(z.string()).max(3) }), []],
    ['a list of an exact length', z.object({ a: z.array(z.string()).length(3) }), []],
    ['a list with only a shortest length', z.object({ a: z.array(z.string()).min(1) }), ['$.a']],
    ['a list limited by a refinement alone', z.array(z.string()).refine((a) => a.length < 5), ['$']],
    ['a list in a refined object', z.object({ a: z.array(z.string()) }).superRefine(() => undefined), ['$.a']],
    ['a bounded list of bounded lists', z.array(z.array(z.number()).max(2)).max(2), []],
    ['an unbounded list in a bounded one', z.array(item).max(2), ['$[].tags']],
    ['the newest of a list', newestOf(z.string(), 3), []],
    ['the latest of a list', latestOf(z.object({ at: z.number() }), 3), []],
    ['the first of a list', listOf(z.string(), 3), []],
    ['an unbounded list in the items of a bounded helper', newestOf(item, 3), ['$[].tags']],
    ['a bounded map', mapOf(z.number(), 2), []],
    ['an unbounded list in a bounded map', mapOf(z.array(z.string()), 2), ['$.*']],
    ['a record', z.object({ m: z.record(z.string(), z.number()) }), ['$.m']],
    ['a record of fixed keys', z.record(z.enum(['a', 'b']), z.number()), []],
    ['a record whose other keys pass through', z.looseRecord(z.enum(['a']), z.number()), ['$']],
    ['a record of bounded lists', z.record(z.string(), z.array(z.number()).max(2)), ['$']],
    ['a map', z.map(z.string(), z.number()), ['$']],
    ['a map with a largest size', z.map(z.string(), z.number()).max(2), []],
    ['a set', z.set(z.string()), ['$']],
    ['a set with a largest size', z.set(z.string()).max(2), []],
    ['an optional list', z.object({ a: z.array(z.string()).optional() }), ['$.a']],
    ['a nullable list with a default', z.object({ a: z.array(z.string()).nullable().default(null) }), ['$.a']],
    ['a caught, read-only list', z.array(z.string()).readonly().catch([]), ['$']],
    ['a list then a transform', z.array(z.string()).transform((a) => a.length), ['$']],
    ['a list behind a preprocess', z.preprocess((v) => v, z.object({ a: z.array(z.string()) })), ['$.a']],
    ['a bounded helper then a transform', newestOf(z.string(), 3).transform((a) => a.length), []],
    ['a list among a union', z.union([z.string(), z.array(z.string())]), ['$']],
    [
      'a list in one shape of a discriminated union',
      z.discriminatedUnion('kind', [z.object({ kind: z.literal('a'), xs: z.array(z.string()) }), z.object({ kind: z.literal('b') })]),
      ['$.xs'],
    ],
    ['a list in an intersection', z.intersection(z.object({ a: z.string() }), z.object({ b: z.array(z.string()) })), ['$.b']],
    ['a pair', z.tuple([z.number(), z.number()]), []],
    ['a list in a pair', z.tuple([z.number(), z.array(z.string())]), ['$[1]']],
    ['a tuple with a rest', z.tuple([z.number()], z.string()), ['$[1…]']],
    ['a lazy list', z.lazy(() => z.array(z.string())), ['$']],
    ['a schema that holds itself', node, ['$.children']],
    ['a value that takes anything', z.object({ a: z.unknown(), b: z.any() }), ['$.a', '$.b']],
    ['an object that keeps its other members', z.looseObject({ a: z.string() }), ['$.*']],
    ['an object that refuses other members', z.strictObject({ a: z.string() }), []],
    ['plain values', z.object({ s: z.string().max(3), n: z.int(), b: z.boolean(), e: z.enum(['x']), l: z.literal(1) }), []],
  ])('%s', (_name, schema, paths) => {
    expect(unboundedCollections(schema, '$')).toEqual(paths);
  });

  it.each<[string, z.ZodType]>([
    ['a custom check', z.object({ a: z.custom<string[]>(() => true) })],
    ['an instance check', z.instanceof(Date)],
    ['a promise', z.promise(z.array(z.string()))],
  ])('the bound check refuses to pass over %s, which it cannot look into', (_name, schema) => {
    expect(() => unboundedCollections(schema, '$')).toThrow(/cannot look into/);
  });

  it.each([-1, 1.5, Number.NaN, Number.POSITIVE_INFINITY])('a collection cannot be bounded by %s', (count) => {
    expect(() => newestOf(z.string(), count)).toThrow(RangeError);
    expect(() => mapOf(z.string(), count)).toThrow(RangeError);
  });

  it.each<[string, unknown, number, Record<string, unknown>]>([
    ['fewer entries than its bound', { a: 1, b: 2 }, 3, { a: 1, b: 2 }],
    ['more: the first, in their order', { c: 3, a: 1, b: 2 }, 2, { c: 3, a: 1 }],
    ['entries that fail do not count', { a: 'x', b: 2, c: null, d: 4, e: 5 }, 2, { b: 2, d: 4 }],
    ['a "__proto__" entry as an entry of its own', JSON.parse('{"__proto__": 7}'), 2, JSON.parse('{"__proto__": 7}')],
    ['none', {}, 2, {}],
  ])('a map keeps its entries that pass up to its bound: %s', (_name, map, count, kept) => {
    const parsed = mapOf(z.number(), count).parse(map);
    expect(parsed).toEqual(kept);
    expect(Object.keys(parsed)).toEqual(Object.keys(kept));
  });

  it.each([['a list', [1]], ['null', null], ['a text', 'a'], ['a number', 1]])('a map is no %s', (_name, value) => {
    expect(mapOf(z.number(), 2).safeParse(value).success).toBe(false);
  });

  const big = Object.fromEntries(Array.from({ length: 10 }, (_, i) => [`u${i}`, i]));
  it.each<[string, Record<string, unknown>, unknown[], Record<string, unknown>]>([
    ['within its bound: the map as it is', { a: 1, b: 2 }, ['z'], { a: 1, b: 2 }],
    ['past it: the named ones, in the order named', big, ['u8', 'u2'], { u8: 8, u2: 2 }],
    ['past it: a name twice counts once', big, ['u8', 'u8', 'u3'], { u8: 8, u3: 3 }],
    ['past it: names it lacks and names that are no text are left out', big, ['v', undefined, 7, 'u1'], { u1: 1 }],
    ['past it and nothing named', big, [], {}],
  ])('the named entries of a map: %s', (_name, map, keys, kept) => {
    expect(entriesNamed(map, keys, 3)).toEqual(kept);
  });
});
