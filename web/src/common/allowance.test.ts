import { describe, expect, it } from 'vitest';
import { createAllowance } from './allowance';

describe('allowance', () => {
  it.each([
    // [what, times of the takes, expected answers]
    ['the burst goes at once, then one waits for its turn', [0, 0, 0, 0], [0, 0, 0, 100]],
    ['time refills a turn at the given rate', [0, 0, 0, 100], [0, 0, 0, 0]],
    ['a part-filled turn waits only for the rest', [0, 0, 0, 50], [0, 0, 0, 50]],
    ['refilling never goes past the burst', [0, 10_000, 10_000, 10_000, 10_000], [0, 0, 0, 0, 100]],
    ['a clock set back refills nothing and waits no longer', [1_000, 1_000, 1_000, 0], [0, 0, 0, 100]],
  ])('%s', (_what, times, answers) => {
    // Three at once, then ten a second.
    const allowance = createAllowance(3, 10, 0);
    expect(times.map((t) => allowance.take(t))).toEqual(answers);
  });
});
