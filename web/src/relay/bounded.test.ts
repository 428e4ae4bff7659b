import { describe, expect, it, vi } from 'vitest';
import { z } from 'zod';
import fc from 'fast-check';
import {
  absentWhenNull,
  countedFirst,
  entriesNamed,
  everyOf,
  examinedFor,
  latestOf,
  listOf,
  mapOf,
  namedEntriesFirst,
  newestIndices,
  newestOf,
  readMessage,
  textCutTo,
  unboundedValues,
} from './bounded';
import { serverMessageSchemas } from './server-messages';

describe('collections and texts from the relay', () => {
  it('every list, map and text of every message the relay sends has a bound', () => {
    const unbounded = Object.entries(serverMessageSchemas).flatMap(([type, schema]) => unboundedValues(schema, type));
    expect(unbounded).toEqual([]);
  });

  const word = z.string().max(8);
  const item = z.object({ tags: z.array(word) });
  const node: z.ZodType = z.object({ name: word, children: z.lazy(() => z.array(node)) });
  it.each<[string, z.ZodType, string[]]>([
    ['a list', z.object({ a: z.array(word) }), ['$.a']],
    ['a list with a longest length', z.object({ a: z.array(word).max(3) }), []],
    ['a list of an exact length', z.object({ a: z.array(word).length(3) }), []],
    ['a list with only a shortest length', z.object({ a: z.array(word).min(1) }), ['$.a']],
    ['a list with a shortest, then a longest length', z.array(word).min(1).max(3), []],
    ['a list whose longest length is checked after a refinement', z.array(word).refine(() => true).max(3), ['$']],
    ['a list whose exact length is checked after a refinement', z.array(word).refine(() => true).length(3), ['$']],
    ['a set whose largest size is checked after a refinement', z.set(word).refine(() => true).max(2), ['$']],
    ['a list of items that all pass a check by hand', everyOf(word, (v): v is string => typeof v === 'string' && v.length <= 8, 1, 3), []],
    ['an unbounded list counted first', countedFirst(() => true, 'too many', z.object({ a: z.array(word) })), ['$.a']],
    ['a list limited by a refinement alone', z.array(word).refine((a) => a.length < 5), ['$']],
    ['a list in a refined object', z.object({ a: z.array(word) }).superRefine(() => undefined), ['$.a']],
    ['a bounded list of bounded lists', z.array(z.array(z.number()).max(2)).max(2), []],
    ['an unbounded list in a bounded one', z.array(item).max(2), ['$[].tags']],
    ['the newest of a list', newestOf(word, 3), []],
    ['the latest of a list', latestOf(z.object({ at: z.number() }), 3), []],
    ['the first of a list', listOf(word, 3), []],
    ['an unbounded list in the items of a bounded helper', newestOf(item, 3), ['$[].tags']],
    ['a bounded map', mapOf(word, z.number(), 2), []],
    ['an unbounded list in a bounded map', mapOf(word, z.array(word), 2), ['$.*']],
    ['a bounded map whose keys have no longest length', mapOf(z.string(), z.number(), 2), ['$.<key>']],
    ['a record', z.object({ m: z.record(word, z.number()) }), ['$.m']],
    ['a record whose keys have no longest length', z.object({ m: z.record(z.string(), z.number()) }), ['$.m', '$.m.<key>']],
    ['a record of fixed keys', z.record(z.enum(['a', 'b']), z.number()), []],
    ['a record whose other keys pass through', z.looseRecord(z.enum(['a']), z.number()), ['$']],
    ['a record of bounded lists', z.record(word, z.array(z.number()).max(2)), ['$']],
    ['a map', z.map(word, z.number()), ['$']],
    ['a map with a largest size', z.map(word, z.number()).max(2), []],
    ['a set', z.set(word), ['$']],
    ['a set with a largest size', z.set(word).max(2), []],
    ['an optional list', z.object({ a: z.array(word).optional() }), ['$.a']],
    ['a nullable list with a default', z.object({ a: z.array(word).nullable().default(null) }), ['$.a']],
    ['a caught, read-only list', z.array(word).readonly().catch([]), ['$']],
    ['a list among a union', z.union([word, z.array(word)]), ['$']],
    [
      'a list in one shape of a discriminated union',
      z.discriminatedUnion('kind', [z.object({ kind: z.literal('a'), xs: z.array(word) }), z.object({ kind: z.literal('b') })]),
      ['$.xs'],
    ],
    ['a list in an intersection', z.intersection(z.object({ a: word }), z.object({ b: z.array(word) })), ['$.b']],
    ['a pair', z.tuple([z.number(), z.number()]), []],
    ['a list in a pair', z.tuple([z.number(), z.array(word)]), ['$[1]']],
    ['a tuple with a rest', z.tuple([z.number()], word), ['$[1…]']],
    ['a lazy list', z.lazy(() => z.array(word)), ['$']],
    ['a schema that holds itself', node, ['$.children']],
    ['a value that takes anything', z.object({ a: z.unknown(), b: z.any() }), ['$.a', '$.b']],
    ['an object that keeps its other members', z.looseObject({ a: word }), ['$.*']],
    ['an object that refuses other members', z.strictObject({ a: word }), []],
    ['plain values', z.object({ s: z.string().max(3), n: z.int(), b: z.boolean(), e: z.enum(['x']), l: z.literal(1) }), []],
    ['a text', z.object({ s: z.string() }), ['$.s']],
    ['a text of an exact length', z.string().length(36), []],
    ['a trimmed text with a longest length', z.string().trim().max(3), []],
    ['a text limited by a refinement alone', z.string().refine((s) => s.length < 5), ['$']],
    ['a text limited by a pattern alone', z.string().regex(/^a{3}$/), ['$']],
    ['a text with only a shortest length', z.string().min(1), ['$']],
    ['an optional text', z.object({ s: z.string().optional() }), ['$.s']],
    ['a text in a list', z.array(z.string()).max(2), ['$[]']],
    ['a text cut to a length', textCutTo(3), []],
    ['a template of a text', z.templateLiteral(['id-', z.string()]), ['$']],
    ['null read as absent', z.object({ a: absentWhenNull(z.array(word)), b: absentWhenNull(word) }), ['$.a']],
    ['named entries first', namedEntriesFirst({ map: ['m'], keys: [['k']], count: 1 }, z.object({ k: z.string(), m: mapOf(word, z.number(), 1) })), ['$.k']],
  ])('%s', (_name, schema, paths) => {
    expect(unboundedValues(schema, '$')).toEqual(paths);
  });

  it.each<[string, z.ZodType]>([
    ['a custom check', z.object({ a: z.custom<string[]>(() => true) })],
    ['an instance check', z.instanceof(Date)],
    ['a promise', z.promise(z.array(word))],
    ['a transform of a text into a list', z.object({ a: z.string().max(3).transform((s) => s.split('')) })],
    ['a transform of a bounded list', newestOf(word, 3).transform((a) => a.length)],
    ['a preprocess that hands on its input as it came', z.preprocess((v) => v, z.object({ a: word }))],
  ])('the bound check refuses to pass over %s, which it cannot look into', (_name, schema) => {
    expect(() => unboundedValues(schema, '$')).toThrow(/cannot look into/);
  });

  const isWord = (v: unknown): v is string => typeof v === 'string' && v.length <= 8;
  it.each<[string, unknown, string[] | null]>([
    ['as long as its bound, every item passing', ['a', 'b', 'c'], ['a', 'b', 'c']],
    ['one item failing', ['a', 3, 'c'], null],
    ['longer than its bound', ['a', 'b', 'c', 'd'], null],
    ['shorter than its least', [], null],
    ['no list', 'abc', null],
  ])('a list of items that all pass: %s', (_name, given, kept) => {
    const r = everyOf(word, isWord, 1, 3).safeParse(given);
    expect(r.success ? r.data : null).toEqual(kept);
  });

  it('a list of items that all pass stops at its first failure, and so does what holds it', () => {
    const seen = { items: 0 };
    const test = (v: unknown): v is string => (seen.items++, isWord(v));
    const whole = vi.fn(() => true);
    const holder = z.object({ xs: everyOf(word, test, 1, 1_000) }).refine(whole);
    expect(holder.safeParse({ xs: ['a', 0, ...Array<string>(998).fill('b')] }).success).toBe(false);
    expect(seen.items).toBe(2);
    expect(whole).not.toHaveBeenCalled();
  });

  it.each<[string, unknown, boolean]>([
    ['within its count: read', { a: ['x', 'y'] }, true],
    ['past its count: refused', { a: ['x', 'y', 'z'] }, false],
    ['within its count but failing: refused', { a: [1, 2] }, false],
  ])('a value counted first: %s', (_name, given, passes) => {
    const read = vi.fn((v: unknown) => v);
    const schema = countedFirst((v) => ((v as { a: unknown[] }).a?.length ?? 0) <= 2, 'too many', z.object({ a: z.array(z.unknown().transform(read).pipe(word)) }));
    expect(schema.safeParse(given).success).toBe(passes);
    // What fails its count is never read.
    if (((given as { a: unknown[] }).a?.length ?? 0) > 2) expect(read).not.toHaveBeenCalled();
  });

  it.each([-1, 1.5, Number.NaN, Number.POSITIVE_INFINITY])('a collection cannot be bounded by %s', (count) => {
    expect(() => newestOf(word, count)).toThrow(RangeError);
    expect(() => mapOf(word, word, count)).toThrow(RangeError);
    expect(() => textCutTo(count)).toThrow(RangeError);
  });

  it.each<[string, unknown, number, Record<string, unknown>]>([
    ['fewer entries than its bound', { a: 1, b: 2 }, 3, { a: 1, b: 2 }],
    ['more: the first, in their order', { c: 3, a: 1, b: 2 }, 2, { c: 3, a: 1 }],
    ['entries that fail do not count', { a: 'x', b: 2, c: null, d: 4, e: 5 }, 2, { b: 2, d: 4 }],
    ['a "__proto__" entry as an entry of its own', JSON.parse('{"__proto__": 7}'), 2, JSON.parse('{"__proto__": 7}')],
    ['entries whose keys fail do not count', { muchtoolong: 1, b: 2, [`x`.repeat(10)]: 3, c: 4 }, 2, { b: 2, c: 4 }],
    ['none', {}, 2, {}],
  ])('a map keeps its entries that pass up to its bound: %s', (_name, map, count, kept) => {
    const parsed = mapOf(z.string().max(9), z.number(), count).parse(map);
    expect(parsed).toEqual(kept);
    expect(Object.keys(parsed)).toEqual(Object.keys(kept));
  });

  it.each([['a list', [1]], ['null', null], ['a text', 'a'], ['a number', 1]])('a map is no %s', (_name, value) => {
    expect(mapOf(word, z.number(), 2).safeParse(value).success).toBe(false);
  });

  const big = Object.fromEntries(Array.from({ length: 10 }, (_, i) => [`u${i}`, i]));
  it.each<[string, Record<string, unknown>, unknown[], Record<string, unknown>]>([
    ['within its bound: the map as it is', { a: 1, b: 2 }, ['z'], { a: 1, b: 2 }],
    ['past it: the named ones', big, ['u8', 'u2'], { u8: 8, u2: 2 }],
    ['past it: the first named, up to its bound', big, ['u8', 'u2', 'u5', 'u1'], { u8: 8, u2: 2, u5: 5 }],
    ['past it: a name twice counts once', big, ['u8', 'u8', 'u3'], { u8: 8, u3: 3 }],
    ['past it: names it lacks and names that are no text are left out', big, ['v', undefined, 7, 'u1'], { u1: 1 }],
    ['past it and nothing named', big, [], {}],
    ['past it: ids that look like numbers, the first named kept', { '20': 20, '10': 10, '3': 3, '7': 7 }, ['20', '10', '3', '7'], { '20': 20, '10': 10, '3': 3 }],
  ])('the named entries of a map: %s', (_name, map, keys, kept) => {
    expect(entriesNamed(map, keys, 3)).toEqual(kept);
  });
});

describe('what reading a collection from the relay costs', () => {
  /** An item schema that counts the items it is asked about; only 'ok' and `{ at }` with `ok` pass. */
  const counted = () => {
    const seen = { items: 0 };
    const schema = z.unknown().refine((v) => {
      seen.items++;
      return v === 'ok' || (typeof v === 'object' && v !== null && (v as { ok?: unknown }).ok === true);
    });
    return { seen, schema };
  };
  const HUGE = 100_000;
  const COUNT = 5;
  const bad = (n: number) => Array.from({ length: n }, () => 'bad');
  const timedBad = (n: number) => Array.from({ length: n }, (_, i) => ({ at: 1_000 + i }));

  // [helper, what it is given, what it keeps]: every list holds 100,000 items that fail.
  const floods: Array<[string, (item: z.ZodType) => z.ZodType, unknown, unknown]> = [
    ['the first of a list, the good ones first', (i) => listOf(i, COUNT), ['ok', 'ok', ...bad(HUGE)], ['ok', 'ok']],
    ['the first of a list, a good one past what is examined', (i) => listOf(i, COUNT), [...bad(HUGE), 'ok'], []],
    ['the newest of a list, the good ones newest', (i) => newestOf(i, COUNT), [...bad(HUGE), 'ok', 'bad', 'ok'], ['ok', 'ok']],
    ['the newest of a list, a good one past what is examined', (i) => newestOf(i, COUNT), ['ok', ...bad(HUGE)], []],
    [
      'the latest of a list, the good ones latest',
      (i) => latestOf(i, COUNT),
      [{ ok: true, at: 9e9 }, ...timedBad(HUGE), { ok: true, at: 8e9 }],
      [
        { ok: true, at: 9e9 },
        { ok: true, at: 8e9 },
      ],
    ],
    ['the latest of a list, a good one older than what is examined', (i) => latestOf(i, COUNT), [{ ok: true, at: 1 }, ...timedBad(HUGE)], []],
    ['a map', (i) => mapOf(z.string().max(8), i, COUNT), Object.fromEntries([['a', 'ok'], ...bad(HUGE).map((v, n) => [`k${n}`, v])]), { a: 'ok' }],
    ['a map whose keys fail', (i) => mapOf(i as z.ZodType<string>, z.string(), COUNT), Object.fromEntries([['ok', 'a'], ...bad(HUGE).map((v, n) => [`${v}${n}`, 'b'])]), { ok: 'a' }],
  ];
  it.each(floods)('%s: no more items are checked than a small multiple of what it keeps', (_name, helper, given, kept) => {
    const { seen, schema } = counted();
    expect(helper(schema).parse(given)).toEqual(kept);
    // A small multiple of what it keeps, whatever the list's length.
    expect(seen.items).toBeLessThanOrEqual(10 * COUNT);
  });

  // Each row's lists nest: the newest of the outer list, each with the first of its inner one.
  const nested = (item: z.ZodType) => z.object({ outer: newestOf(z.object({ inner: listOf(item, 5) }), 10) });
  const inner = (...items: string[]) => ({ inner: items });
  it.each<[string, number, string[][], string[][]]>([
    ['no failures: all read, whatever the budget', 0, [['ok', 'ok'], ['ok']], [['ok', 'ok'], ['ok']]],
    ['failures within the budget: as read without one', 10, [['bad', 'ok'], ['ok', 'bad', 'ok']], [['ok'], ['ok', 'ok']]],
    ['failures past the budget: each list stops at its first', 2, [['bad', 'ok'], ['bad', 'bad', 'ok'], ['ok', 'bad', 'ok']], [[], [], ['ok', 'ok']]],
  ])('the failures of one message share a budget: %s', (_name, budget, given, kept) => {
    const { seen, schema } = counted();
    const r = readMessage(nested(schema), { outer: given.map((items) => inner(...items)) }, budget);
    expect(r.success && (r.data as { outer: Array<{ inner: string[] }> }).outer.map((o) => o.inner)).toEqual(kept);
    expect(seen.items).toBeLessThanOrEqual(given.flat().length);
    // Outside a message nothing is counted.
    expect(nested(schema).parse({ outer: given.map((items) => inner(...items)) }).outer.length).toBe(given.length);
  });

  it('a list whose items pass keeps what the whole list sorted by time would give', () => {
    const withTime = z.object({ at: z.number(), ok: z.literal(true) });
    const item = fc.oneof(fc.record({ at: fc.integer({ min: 0, max: 20 }), ok: fc.constant(true as const) }), fc.constant({ at: 5 }), fc.constant(null));
    fc.assert(
      fc.property(fc.array(item, { maxLength: examinedFor(3) }), (items) => {
        // As the list read whole: every item by time, the later of two equal ones first.
        const order = items.map((_, i) => i).sort((a, b) => ((items[b]?.at ?? -Infinity) - (items[a]?.at ?? -Infinity)) || b - a);
        const kept = order.filter((i) => withTime.safeParse(items[i]).success).slice(0, 3).sort((a, b) => a - b);
        expect(latestOf(withTime, 3).parse(items)).toEqual(kept.map((i) => items[i]));
      }),
    );
  });

  it('the indices of the newest times are those of every time sorted, whatever the list', () => {
    const times = fc.array(fc.oneof(fc.integer({ min: 0, max: 6 }), fc.constant(-Infinity)), { maxLength: 60 });
    fc.assert(
      fc.property(times, fc.integer({ min: 0, max: 20 }), (ts, most) => {
        const sorted = ts.map((_, i) => i).sort((a, b) => (ts[b] === ts[a] ? b - a : ts[b] > ts[a] ? 1 : -1));
        expect(newestIndices(ts, most)).toEqual(sorted.slice(0, most));
      }),
    );
  });

  it.each<[string, number[], number, number[]]>([
    ['fewer than asked: all, newest first', [3, 1, 2], 5, [0, 2, 1]],
    ['the newest few', [5, 9, 1, 7, 3], 2, [1, 3]],
    ['of equal times the later first', [4, 4, 4, 4], 3, [3, 2, 1]],
    ['none asked', [1, 2], 0, []],
    ['items without a time last', [-Infinity, 2, -Infinity, 1], 3, [1, 3, 2]],
    ['more than asked, oldest first', [1, 2, 3, 4, 5, 6], 2, [5, 4]],
    ['more than asked, newest first', [6, 5, 4, 3, 2, 1], 2, [0, 1]],
    ['more than asked, the oldest kept time shared', [2, 5, 2, 1, 2, 5], 3, [5, 1, 4]],
  ])('the indices of the newest times: %s', (_name, times, most, indices) => {
    expect(newestIndices(times, most)).toEqual(indices);
  });
});

describe('texts cut to a length', () => {
  it.each<[string, string, number, string]>([
    ['within it: as it is', 'abc', 3, 'abc'],
    ['longer: its first units', 'abcdef', 4, 'abcd'],
    ['never inside a pair of surrogates', 'ab😀cd', 3, 'ab'],
    ['a pair that fits whole', 'ab😀cd', 4, 'ab😀'],
    ['nothing left', 'abc', 0, ''],
  ])('%s', (_name, text, max, cut) => {
    expect(textCutTo(max).parse(text)).toBe(cut);
  });
});
