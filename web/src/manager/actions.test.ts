import { describe, expect, it } from 'vitest';
import { gesturesHeldOff } from './actions';

describe('gestures held off', () => {
  const open = { dnd: false, hidden: false, receive: true };
  const cases: Array<[string, Partial<typeof open>, boolean]> = [
    ['nothing holds them', {}, false],
    ['do-not-disturb', { dnd: true }, true],
    ['the pet hidden', { hidden: true }, true],
    ['not receiving', { receive: false }, true],
  ];
  it.each(cases)('%s', (_, change, heldOff) => {
    expect(gesturesHeldOff({ ...open, ...change })).toBe(heldOff);
  });
});
