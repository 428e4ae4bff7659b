import { describe, expect, it } from 'vitest';
import { isValidDate } from './dates';

describe('date rule', () => {
  it.each([
    ['2024-02-29', true],
    ['1900-01-01', true],
    ['2199-12-31', true],
    ['2025-12-31', true],
    ['2023-02-29', false],
    ['1899-12-31', false],
    ['2200-01-01', false],
    ['2024-1-05', false],
    ['2024-04-31', false],
    ['2024-13-01', false],
    ['2024-00-10', false],
    ['2024-01-00', false],
    ['2024-01-05T00:00', false],
    [' 2024-01-05', false],
    ['２０２４-01-05', false],
    ['', false],
  ])('%s → %s', (text, valid) => {
    expect(isValidDate(text)).toBe(valid);
  });
});
