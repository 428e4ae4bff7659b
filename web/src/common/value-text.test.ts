import { describe, expect, it } from 'vitest';
import { valueText } from './value-text';

describe('valueText', () => {
  it.each([
    ['keys in another order', { b: 1, a: { d: [1, { y: 2, x: 1 }], c: null } }, { a: { c: null, d: [1, { x: 1, y: 2 }] }, b: 1 }],
    ['equal scalars', 'text', 'text'],
    ['equal arrays', [1, 'a', null], [1, 'a', null]],
    ['absent against undefined members', { a: 1 }, { a: 1, b: undefined }],
  ])('is the same for equal values: %s', (_name, a, b) => {
    expect(valueText(a)).toBe(valueText(b));
  });

  it.each([
    ['another value', { a: 1 }, { a: 2 }],
    ['another key', { a: 1 }, { b: 1 }],
    ['arrays in another order', [1, 2], [2, 1]],
    ['a nested difference', { a: { b: [1] } }, { a: { b: [1, 2] } }],
    ['null against an empty object', null, {}],
  ])('differs for different values: %s', (_name, a, b) => {
    expect(valueText(a)).not.toBe(valueText(b));
  });

  it('writes sorted keys', () => {
    expect(valueText({ z: 1, a: [{ y: true, b: false }] })).toBe('{"a":[{"b":false,"y":true}],"z":1}');
  });
});
