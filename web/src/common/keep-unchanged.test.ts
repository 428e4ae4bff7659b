import { dequal } from 'dequal/lite';
import fc from 'fast-check';
import { describe, expect, it } from 'vitest';
import { keepUnchanged } from './keep-unchanged';

type Path = Array<string | number>;

const at = (value: unknown, path: Path): unknown =>
  path.reduce<unknown>((part, key) => (part as Record<string | number, unknown>)[key], value);

/** A fresh copy, as a publish arrives: nothing in it shares a reference with the input. */
const parsed = <T>(value: T): T => JSON.parse(JSON.stringify(value)) as T;

const messages = (n: number, last = 'hi') =>
  Array.from({ length: n }, (_, i) => ({ id: `m${i}`, text: i === n - 1 ? last : `text ${i}`, at: i }));

interface Case {
  name: string;
  previous: unknown;
  next: unknown;
  /** Paths whose part is the previous one. */
  kept: Path[];
  /** Paths whose part is a new object or array. */
  renewed: Path[];
  /** Paths whose part is the arriving one itself, not a copy of it. */
  arriving?: Path[];
}

const base = { server: 'a', connected: true, code: '12345678', profile: { nickname: 'x', tags: [1, 2] }, actions: [{ id: '1' }, { id: '2' }] };

const cases: Case[] = [
  { name: 'an equal whole is the previous whole', previous: base, next: base, kept: [[]], renewed: [] },
  {
    name: 'a changed leaf renews only its parents',
    previous: base,
    next: { ...base, code: '87654321' },
    kept: [['profile'], ['profile', 'tags'], ['actions'], ['actions', 0]],
    renewed: [[]],
  },
  {
    name: 'a deep change renews the path to it and keeps its siblings',
    previous: base,
    next: { ...base, profile: { nickname: 'x', tags: [1, 3] } },
    kept: [['actions'], ['actions', 1]],
    renewed: [[], ['profile'], ['profile', 'tags']],
  },
  {
    name: 'one changed element renews the array and keeps the others',
    previous: base,
    next: { ...base, actions: [{ id: '1' }, { id: '3' }] },
    kept: [['profile'], ['actions', 0]],
    renewed: [[], ['actions'], ['actions', 1]],
  },
  {
    name: 'an element added at the end keeps the ones before',
    previous: base,
    next: { ...base, actions: [{ id: '1' }, { id: '2' }, { id: '3' }] },
    kept: [['profile'], ['actions', 0], ['actions', 1]],
    renewed: [[], ['actions']],
  },
  {
    name: 'an element taken off the end keeps the ones left',
    previous: base,
    next: { ...base, actions: [{ id: '1' }] },
    kept: [['profile'], ['actions', 0]],
    renewed: [[], ['actions']],
  },
  {
    name: 'an element put in front compares each index with the one there before',
    previous: base,
    next: { ...base, actions: [{ id: '0' }, { id: '1' }, { id: '2' }] },
    kept: [['profile']],
    renewed: [[], ['actions'], ['actions', 0], ['actions', 1]],
  },
  {
    name: 'an added key renews the object and keeps its other parts',
    previous: base,
    next: { ...base, request: { id: 'r' } },
    kept: [['profile'], ['actions']],
    renewed: [[]],
  },
  {
    name: 'a removed key renews the object and keeps its other parts',
    previous: base,
    next: { server: 'a', connected: true, profile: base.profile, actions: base.actions },
    kept: [['profile'], ['actions']],
    renewed: [[]],
  },
  {
    name: 'a key swapped for another with the same count renews the object',
    previous: { a: 1, b: { x: 1 } },
    next: { c: 1, b: { x: 1 } },
    kept: [['b']],
    renewed: [[]],
  },
  {
    name: 'an object that becomes null is null',
    previous: base,
    next: { ...base, profile: null },
    kept: [['actions']],
    renewed: [[]],
  },
  {
    name: 'null that becomes an object is the new object',
    previous: { ...base, profile: null },
    next: base,
    kept: [['actions']],
    renewed: [[], ['profile']],
  },
  {
    name: 'an array that becomes an object with the same entries is the new object',
    previous: { list: ['a'] },
    next: { list: { 0: 'a' } },
    kept: [],
    renewed: [[], ['list']],
  },
  {
    name: 'an object that becomes an array with the same entries is the new array',
    previous: { list: { 0: 'a' } },
    next: { list: ['a'] },
    kept: [],
    renewed: [[], ['list']],
  },
  {
    name: 'a primitive that becomes an object is the new object',
    previous: { place: 'here' },
    next: { place: { city: 'here' } },
    kept: [],
    renewed: [[], ['place']],
  },
  {
    name: 'a whole that is no object is the new value',
    previous: base,
    next: 'text',
    kept: [],
    renewed: [],
  },
  {
    name: 'the last of a thousand messages changed keeps the 999 before it',
    previous: { room: { messages: messages(1000) } },
    next: { room: { messages: messages(1000, 'changed') } },
    kept: [['room', 'messages', 0], ['room', 'messages', 998]],
    renewed: [[], ['room'], ['room', 'messages'], ['room', 'messages', 999]],
  },
  {
    name: 'a part whose every value changed is the arriving one',
    previous: { list: [{ id: 'a', at: 1 }], other: 1 },
    next: { list: [{ id: 'b', at: 2 }], other: 2 },
    kept: [],
    renewed: [[], ['list'], ['list', 0]],
    arriving: [[], ['list'], ['list', 0]],
  },
  {
    name: 'a window of messages moved on by one is the arriving one',
    previous: { messages: messages(4).slice(0, 3) },
    next: { messages: messages(4).slice(1) },
    kept: [],
    renewed: [[], ['messages'], ['messages', 0]],
    arriving: [[], ['messages'], ['messages', 0], ['messages', 2]],
  },
  {
    name: 'an array of equal parts with one taken off the end is a new array of the previous parts',
    previous: { list: [{ a: 1 }, { b: 2 }] },
    next: { list: [{ a: 1 }] },
    kept: [['list', 0]],
    renewed: [[], ['list']],
  },
  {
    name: 'an own "__proto__" key stays an own key',
    previous: JSON.parse('{"__proto__": {"a": 1}, "b": 1}'),
    next: JSON.parse('{"__proto__": {"a": 1}, "b": 2}'),
    kept: [['__proto__']],
    renewed: [[]],
  },
];

describe('keepUnchanged', () => {
  it.each(cases)('$name', ({ previous, next, kept, renewed, arriving = [] }) => {
    const before = parsed(previous);
    const arrived = parsed(next);
    const result = keepUnchanged(before, arrived);
    expect(result).toStrictEqual(next);
    for (const path of kept) expect(at(result, path), JSON.stringify(path)).toBe(at(before, path));
    for (const path of renewed) expect(at(result, path), JSON.stringify(path)).not.toBe(at(before, path));
    for (const path of arriving) expect(at(result, path), JSON.stringify(path)).toBe(at(arrived, path));
    // The previous value is left as it was.
    expect(before).toStrictEqual(parsed(previous));
  });

  it('gives back every equal part of the previous value and an equal copy of the new one', () => {
    // Small alphabets, so that equal parts are common.
    const json = fc.letrec((tie) => ({
      value: fc.oneof(
        { depthSize: 'small' },
        fc.constantFrom(0, 1, 'a', 'b', true, null),
        fc.array(tie('value'), { maxLength: 3 }),
        fc.dictionary(fc.constantFrom('a', 'b', 'c'), tie('value'), { maxKeys: 3 }),
      ),
    })).value;
    fc.assert(
      fc.property(json, json, (made, arriving) => {
        // As parsed JSON: plain objects.
        const [previous, next] = [parsed(made), parsed(arriving)];
        const result = keepUnchanged(previous, next);
        expect(result).toStrictEqual(parsed(arriving));
        // Walk the result beside the previous value: an equal part must be the previous one.
        const walk = (mine: unknown, theirs: unknown) => {
          if (typeof mine !== 'object' || mine === null) return;
          if (dequal(mine, theirs)) {
            expect(mine).toBe(theirs);
            return;
          }
          if (typeof theirs !== 'object' || theirs === null || Array.isArray(mine) !== Array.isArray(theirs)) return;
          for (const [key, part] of Object.entries(mine)) walk(part, (theirs as Record<string, unknown>)[key]);
        };
        walk(result, previous);
      }),
    );
  });
});
