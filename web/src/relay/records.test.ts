import fc from 'fast-check';
import { describe, expect, it } from 'vitest';
import { actionSchema, checkDay, checkDrawing, isPoint, pairingCodeSchema, placeSchema, pointSchema, profileSchema, storedDaySchema } from './records';
import { DRAWING_TEXT_MAX } from './limits';
import { defaultProfile, isLetter, isQuiet } from './record-rules';
import type { Drawing } from './records';
import { actionKinds, strokeColors, strokeWidths } from './labels';

const EMOJI = '😀'; // two UTF-16 code units, one code point

describe('profile', () => {
  const base = defaultProfile();
  it.each([
    ['one character', 'a', 'a'],
    ['16 characters', 'x'.repeat(16), 'x'.repeat(16)],
    ['surrounding white space is dropped', '  云朵\t\n', '云朵'],
    ['8 emoji are 16 code units', EMOJI.repeat(8), EMOJI.repeat(8)],
  ])('nickname %s is kept as %s', (_name, nickname, kept) => {
    expect(profileSchema.parse({ ...base, nickname }).nickname).toBe(kept);
  });

  it.each([
    ['17 characters', 'x'.repeat(17)],
    ['white space only', '   '],
    ['empty', ''],
    ['8 emoji and one letter (17 code units, 9 code points)', EMOJI.repeat(8) + 'a'],
  ])('nickname %s is refused', (_name, nickname) => {
    expect(profileSchema.safeParse({ ...base, nickname }).success).toBe(false);
  });

  it('reads a missing avatar as "cloud"', () => {
    const { avatar: _, ...rest } = base;
    expect(profileSchema.parse(rest).avatar).toBe('cloud');
  });

  it.each([
    ['avatar', 'dog'],
    ['color', 'red'],
    ['mood', 'angry'],
    ['activity', 'sleep'],
    ['expires', -1],
    ['expires', 1.5],
    ['updated', -1],
  ])('refuses %s %s', (field, value) => {
    expect(profileSchema.safeParse({ ...base, [field]: value }).success).toBe(false);
  });

  it('the default profile is valid and a fresh object each time', () => {
    expect(defaultProfile()).toEqual({
      avatar: 'cloud',
      nickname: '小云朵',
      color: 'peach',
      mood: 'normal',
      activity: 'free',
      expires: 0,
      updated: 0,
    });
    expect(profileSchema.safeParse(defaultProfile()).success).toBe(true);
    const a = defaultProfile();
    a.nickname = 'changed';
    expect(defaultProfile().nickname).toBe('小云朵');
  });
});

describe('day', () => {
  const day = { title: '纪念日', date: '2024-02-29', kind: 'anniversary', annual: true, remind: 3 };
  it.each([
    ['an annual anniversary', {}, true],
    ['an annual birthday', { kind: 'birthday' }, true],
    ['a one-off meeting', { kind: 'meet', annual: false }, true],
    ['an annual meeting', { kind: 'meet' }, false],
    ['an annual "together"', { kind: 'together' }, false],
    ['remind 0', { remind: 0 }, true],
    ['remind 7', { remind: 7 }, true],
    ['remind 2', { remind: 2 }, false],
    ['a 24-character title', { title: 'x'.repeat(24) }, true],
    ['a 25-character title', { title: 'x'.repeat(25) }, false],
    ['a 24-character title within spaces', { title: `  ${'x'.repeat(24)}  ` }, true],
    ['12 emoji (24 code units)', { title: EMOJI.repeat(12) }, true],
    ['12 emoji and one letter', { title: EMOJI.repeat(12) + 'a' }, false],
    ['a white-space title', { title: '   ' }, false],
    ['an invalid date', { date: '2023-02-29' }, false],
    ['an unknown kind', { kind: 'holiday', annual: false }, false],
  ])('%s', (_name, change, valid) => {
    expect(checkDay({ ...day, ...change }) !== null).toBe(valid);
  });

  it('gives the trimmed title', () => {
    expect(checkDay({ ...day, title: '  见面  ' })?.title).toBe('见面');
  });

  it('a stored day keeps the annual rule and needs its three fields', () => {
    const stored = { ...day, id: 'd1', accepted: false, creator: 'u1' };
    expect(storedDaySchema.safeParse(stored).success).toBe(true);
    expect(storedDaySchema.safeParse({ ...stored, kind: 'meet' }).success).toBe(false);
    expect(storedDaySchema.safeParse({ ...day, id: 'd1' }).success).toBe(false);
  });
});

describe('letter and quiet tests', () => {
  const letters = ['note', 'note_reply', 'card', 'card_reply', 'drawing'];
  it.each(actionKinds.map((k) => [k, letters.includes(k)] as const))('%s is a letter: %s', (kind, letter) => {
    expect(isLetter(kind)).toBe(letter);
  });

  it.each([
    [{ activity: 'meeting' as const }, true],
    [{ activity: 'rest' as const }, true],
    [{ activity: 'focus' as const }, false],
    [{ activity: 'free' as const }, false],
    [undefined, false],
    [null, false],
  ])('%j is quiet: %s', (profile, quiet) => {
    expect(isQuiet(profile)).toBe(quiet);
  });
});

// ---- Drawing ----

function stroke(points: Array<[number, number]>) {
  return { color: '#604c47', width: 3, points };
}

function drawingOf(strokes: number, pointsEach: number): Drawing {
  return {
    strokes: Array.from({ length: strokes }, () =>
      stroke(Array.from({ length: pointsEach }, () => [0, 0] as [number, number])),
    ) as Drawing['strokes'],
  };
}

/** 100 strokes of 50 points whose compact JSON text is exactly `length` characters. */
function drawingOfTextLength(length: number): Drawing {
  const d = drawingOf(100, 50);
  let missing = length - JSON.stringify(d).length;
  // "1" grows to "1.1", "1.11", … : each coordinate can take up to 14 more characters.
  for (const s of d.strokes) {
    for (const p of s.points) {
      for (const axis of [0, 1] as const) {
        if (missing <= 0) break;
        if (missing === 1) {
          p[axis] = 10; // "0" → "10"
          missing -= 1;
        } else {
          const extra = Math.min(missing, 14); // "1." and up to 13 ones
          p[axis] = Number('1.' + '1'.repeat(extra - 1));
          missing -= extra;
        }
      }
    }
  }
  expect(JSON.stringify(d).length).toBe(length);
  return d;
}

describe('drawing', () => {
  it.each([
    ['100 strokes of 50 points (5,000 points)', () => drawingOf(100, 50), true],
    ['one point more', () => ({ strokes: [...drawingOf(99, 50).strokes, stroke(Array(51).fill([1, 1]))] }), false],
    ['101 strokes', () => drawingOf(101, 1), false],
    ['no strokes', () => ({ strokes: [] }), false],
    ['a stroke of 1,200 points', () => drawingOf(1, 1200), true],
    ['a stroke of 1,201 points', () => drawingOf(1, 1201), false],
    ['a stroke without points', () => ({ strokes: [stroke([])] }), false],
    ['a point at 512, 400', () => ({ strokes: [stroke([[512, 400]])] }), true],
    ['a point at y 400.5', () => ({ strokes: [stroke([[0, 400.5]])] }), false],
    ['a point at x 512.01', () => ({ strokes: [stroke([[512.01, 0]])] }), false],
    ['a negative x', () => ({ strokes: [stroke([[-0.1, 0]])] }), false],
    ['a point that is not finite', () => ({ strokes: [stroke([[Infinity, 0]])] }), false],
    ['a point with three numbers', () => ({ strokes: [stroke([[1, 2, 3] as never])] }), false],
    ['an unknown colour', () => ({ strokes: [{ ...stroke([[1, 1]]), color: '#000000' }] }), false],
    ['width 5', () => ({ strokes: [{ ...stroke([[1, 1]]), width: 5 }] }), false],
    ['width 28', () => ({ strokes: [{ ...stroke([[1, 1]]), width: 28 }] }), true],
    ['a text of exactly 160,000 characters', () => drawingOfTextLength(DRAWING_TEXT_MAX), true],
    ['a text of 160,001 characters', () => drawingOfTextLength(DRAWING_TEXT_MAX + 1), false],
  ])('%s', (_name, make, valid) => {
    expect(checkDrawing(make()) !== null).toBe(valid);
  });

  const strokeArb = fc.record({
    color: fc.constantFrom(...strokeColors),
    width: fc.constantFrom(...strokeWidths),
    points: fc.array(
      fc.tuple(
        fc.double({ min: 0, max: 512, noNaN: true, noDefaultInfinity: true }),
        fc.double({ min: 0, max: 400, noNaN: true, noDefaultInfinity: true }),
      ),
      { minLength: 1, maxLength: 60 },
    ),
  });

  it("a point checked by hand is a point exactly when the point's schema says so", () => {
    const coordinate = fc.oneof(fc.double(), fc.constantFrom(0, -0, 400, 400.0001, 512, 512.0001, -1e-9), fc.integer(), fc.string(), fc.constant(null));
    const value = fc.oneof(fc.array(coordinate, { maxLength: 3 }), fc.tuple(coordinate, coordinate), fc.anything());
    fc.assert(
      fc.property(value, (v) => {
        expect(isPoint(v)).toBe(pointSchema.safeParse(v).success);
      }),
      { numRuns: 2_000 },
    );
  });

  it('a valid drawing stays valid after a JSON round trip', () => {
    fc.assert(
      fc.property(fc.record({ strokes: fc.array(strokeArb, { minLength: 1, maxLength: 20 }) }), (d) => {
        const checked = checkDrawing(d);
        if (checked === null) return; // only the text limit can refuse these
        const back = JSON.parse(JSON.stringify(checked));
        expect(checkDrawing(back)).toEqual(checked);
      }),
    );
  });
});

describe('place', () => {
  const place = { cityId: 'hangzhou', weather: true, distance: false };
  it.each([
    ['a city with weather', place, true],
    ['no city and nothing shared', { cityId: null, weather: false, distance: false }, true],
    ['no city with weather', { cityId: null, weather: true, distance: false }, false],
    ['no city with distance', { cityId: null, weather: false, distance: true }, false],
    ['an id the city table lacks', { ...place, cityId: 'atlantis' }, false],
    ['an inherited property name', { ...place, cityId: 'constructor' }, false],
    ['an id of 33 characters', { ...place, cityId: 'x'.repeat(33) }, false],
    [
      'relay fields',
      { ...place, weatherStatus: 'ready', weatherData: { temperature: 3, code: 0, at: 1, fetched: 2 } },
      true,
    ],
    ['an unknown weather status', { ...place, weatherStatus: 'stale' }, false],
  ])('%s', (_name, value, valid) => {
    expect(placeSchema.safeParse(value).success).toBe(valid);
  });
});

describe('action and pairing code', () => {
  const action = {
    id: '0f8fad5b-d9cb-469f-a165-70867728950e',
    pairId: 'p1',
    kind: 'note',
    at: 1,
    expires: 2,
  };
  it.each([
    ['a note without text', action, true],
    ['480 characters of text', { ...action, text: 'x'.repeat(480) }, true],
    ['481 characters of text', { ...action, text: 'x'.repeat(481) }, false],
    ['an unknown kind', { ...action, kind: 'wave' }, false],
    ['an id that is no UUID', { ...action, id: 'abc' }, false],
    ['a reply to a UUID', { ...action, replyTo: '0F8FAD5B-D9CB-469F-A165-70867728950E' }, true],
  ])('%s', (_name, value, valid) => {
    expect(actionSchema.safeParse(value).success).toBe(valid);
  });

  it.each([
    ['12345678', true],
    ['1234567', false],
    ['123456789', false],
    ['1234567a', false],
    ['１２３４５６７８', false],
  ])('pairing code %s → %s', (code, valid) => {
    expect(pairingCodeSchema.safeParse({ code, expires: 0 }).success).toBe(valid);
  });
});
