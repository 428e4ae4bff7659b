import { describe, expect, it } from 'vitest';
import { pet } from './pet.fixture';
import {
  adoptable,
  canTakePhoto,
  caresBy,
  decorationUnlocked,
  findPhoto,
  hasPhotoOfToday,
  photoDay,
  shortTimeText,
} from './rules';

const photo = (id: string, at: number) => ({ id, at, name: '团团', kind: 'cat' as const, decoration: 'none' as const, profiles: [] });

describe('the day a photo belongs to', () => {
  it.each([
    ['17:00 UTC on 14 March counts for 15 March', Date.UTC(2024, 2, 14, 17, 0), '2024-03-15'],
    ['15:59 UTC on 14 March still counts for 14 March', Date.UTC(2024, 2, 14, 15, 59), '2024-03-14'],
    ['16:00 UTC on 14 March is midnight of 15 March', Date.UTC(2024, 2, 14, 16, 0), '2024-03-15'],
    ['a time no date can hold', Number.NaN, null],
    ['a time beyond the last date', 9e15, null],
  ])('%s', (_, at, day) => {
    expect(photoDay(at)).toBe(day);
  });
});

describe('today\'s photo', () => {
  it.each([
    ['growth 4, no photo', 4, [], false],
    ['growth 5, no photo', 5, [], true],
    ['growth 30, a photo from yesterday', 30, [photo('a', Date.UTC(2024, 2, 14, 15, 0))], true],
    ['growth 30, a photo taken 17:00 UTC the day before', 30, [photo('a', Date.UTC(2024, 2, 14, 17, 0))], false],
    ['growth 30, an unreadable photo time', 30, [photo('a', Number.NaN)], true],
  ])('%s', (_, experience, photos, allowed) => {
    const p = pet({ experience, photos });
    expect(canTakePhoto(p)).toBe(allowed);
    if (experience >= 5) expect(hasPhotoOfToday(p)).toBe(!allowed);
  });
});

describe('decoration unlocks', () => {
  it.each([
    ['none', 0, true],
    ['collar', 9, false],
    ['collar', 10, true],
    ['scarf', 19, false],
    ['scarf', 20, true],
  ] as const)('%s at growth %i: %s', (decoration, experience, unlocked) => {
    expect(decorationUnlocked(decoration, experience)).toBe(unlocked);
  });
});

describe('who cared today', () => {
  const p = pet({ care: { me: ['feed', 'sleep'], peer: [] } });
  it.each([
    ['my entry', 'me', ['feed', 'sleep']],
    ['an empty entry', 'peer', []],
    ['no entry', 'nobody', []],
    ['no user id', undefined, []],
    ['an inherited name is no entry', 'toString', []],
  ])('%s', (_, user, kinds) => {
    expect(caresBy(p, user)).toEqual(kinds);
  });
});

describe('adoption name', () => {
  it.each([
    ['团团', true],
    ['  豆 ', true],
    ['', false],
    ['   ', false],
    ['\u3000\t', false],
  ])('%j sendable: %s', (name, ok) => {
    expect(adoptable(name)).toBe(ok);
  });
});

describe('short time text', () => {
  it('shows local month/day and a two-digit hour and minute', () => {
    expect(shortTimeText(new Date(2024, 2, 14, 9, 5).getTime())).toBe('3/14 09:05');
    expect(shortTimeText(new Date(2024, 10, 3, 21, 30).getTime())).toBe('11/3 21:30');
  });
});

describe('the selected photo', () => {
  it('is found while it is in the album and lost once it has left', () => {
    const p = pet({ photos: [photo('a', 1), photo('b', 2)] });
    expect(findPhoto(p, 'b')?.at).toBe(2);
    expect(findPhoto(p, 'c')).toBeUndefined();
    expect(findPhoto(p, null)).toBeUndefined();
    expect(findPhoto(pet(), 'a')).toBeUndefined();
  });
});
