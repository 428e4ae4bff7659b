import { describe, expect, it } from 'vitest';
import * as records from '../relay/records';
import { checkDrawing } from '../relay/records';
import type { Point, Stroke } from '../relay/records';
import {
  FULL_DRAWING,
  FULL_STROKE,
  boardPoint,
  draftText,
  eraser,
  extendStroke,
  parseDraft,
  pointCount,
  polylinePoints,
  sendable,
  startStroke,
  withinLimits,
} from './board';
import type { Sketch } from './board';

const brush = { color: '#604c47', width: 7 } as const;
const line = (n: number, color: Stroke['color'] = '#604c47'): Stroke => ({
  color,
  width: 7,
  points: Array.from({ length: n }, (_, i): Point => [i % 512, Math.floor(i / 512)]),
});
const sketchOf = (...sizes: number[]): Sketch => ({ strokes: sizes.map((n) => line(n)) });

describe('pointer position on the board', () => {
  // A board shown at half size, 256 x 200 px, 10 px from the left and 20 px from the top.
  const box = { left: 10, top: 20, width: 256, height: 200 };
  it.each([
    [10, 20, [0, 0]],
    [138, 120, [256, 200]],
    [266, 220, [512, 400]],
    [10.2, 20.2, [0, 0]],
    [10.3, 20.3, [1, 1]],
    [-50, -50, [0, 0]],
    [900, 900, [512, 400]],
    [138, 900, [256, 400]],
  ])('client (%d, %d) is board %j', (x, y, expected) => {
    expect(boardPoint(x, y, box)).toEqual(expected);
  });

  it('gives the origin for a board that is not laid out', () => {
    expect(boardPoint(40, 40, { left: 0, top: 0, width: 0, height: 0 })).toEqual([0, 0]);
  });
});

describe('starting a stroke', () => {
  it('adds a one-point stroke in the brush', () => {
    const r = startStroke({ strokes: [] }, [5, 6], brush);
    expect(r).toEqual({ sketch: { strokes: [{ color: '#604c47', width: 7, points: [[5, 6]] }] } });
  });

  it('paints paper at width 28 with the eraser', () => {
    const r = startStroke({ strokes: [] }, [5, 6], eraser);
    expect(r).toEqual({ sketch: { strokes: [{ color: '#fffaf3', width: 28, points: [[5, 6]] }] } });
  });

  it.each([
    ['100 strokes', sketchOf(...Array(100).fill(1)), false],
    ['99 strokes', sketchOf(...Array(99).fill(1)), true],
    ['exactly 5,000 points', sketchOf(1200, 1200, 1200, 1200, 200), false],
    ['4,999 points', sketchOf(1200, 1200, 1200, 1200, 199), true],
  ])('with %s: starts %s', (_, sketch, starts) => {
    const r = startStroke(sketch, [1, 1], brush);
    if (starts) {
      expect('sketch' in r && r.sketch.strokes.length).toBe(sketch.strokes.length + 1);
    } else {
      expect(r).toEqual({ refused: FULL_DRAWING });
    }
  });

  it('does not change the drawing it was given', () => {
    const before = sketchOf(2);
    startStroke(before, [1, 1], brush);
    expect(before.strokes).toHaveLength(1);
  });
});

describe('extending a stroke', () => {
  const from = (p: Point): Sketch => ({ strokes: [{ ...brush, points: [p] }] });

  it.each([
    [[100, 100], [101, 100], false],
    [[100, 100], [101, 101], false],
    [[100, 100], [102, 100], true],
    [[100, 100], [100, 98], true],
  ] as Array<[Point, Point, boolean]>)('from %j to %j adds %s', (a, b, adds) => {
    const r = extendStroke(from(a), b);
    if (adds) expect('sketch' in r && r.sketch.strokes[0].points).toEqual([a, b]);
    else expect(r).toEqual({ ignored: true });
  });

  it('stops a stroke at 1,200 points', () => {
    const full = sketchOf(1200);
    expect(extendStroke(full, [500, 300])).toEqual({ refused: FULL_STROKE });
  });

  it('stops at 5,000 points in all, even for a young stroke', () => {
    const full = sketchOf(1200, 1200, 1200, 1200, 199, 1);
    expect(pointCount(full)).toBe(5000);
    expect(extendStroke(full, [500, 300])).toEqual({ refused: FULL_STROKE });
  });

  it('ignores a close point before it looks at the limits', () => {
    const full = sketchOf(1200);
    const last = full.strokes[0].points.at(-1)!;
    expect(extendStroke(full, [last[0] + 1, last[1]])).toEqual({ ignored: true });
  });

  it('grows only the last stroke', () => {
    const two: Sketch = { strokes: [{ ...brush, points: [[0, 0]] }, { ...brush, points: [[50, 50]] }] };
    const r = extendStroke(two, [60, 50]);
    expect('sketch' in r && r.sketch.strokes.map((s) => s.points)).toEqual([[[0, 0]], [[50, 50], [60, 50]]]);
  });
});

describe('stored draft', () => {
  it('comes back as it was kept', () => {
    const sketch: Sketch = {
      strokes: [
        { color: '#db867e', width: 3, points: [[0, 0], [512, 400], [256, 200]] },
        { color: '#fffaf3', width: 28, points: [[7, 9]] },
        { color: '#8999bb', width: 14, points: [[1, 2], [3, 4]] },
      ],
    };
    const text = draftText(sketch);
    expect(JSON.parse(text)).toEqual(sketch);
    expect(parseDraft(records, text)).toEqual(sketch);
    expect(checkDrawing(parseDraft(records, text))).toEqual(sketch);
  });

  it.each([
    ['no entry', null],
    ['bad JSON', '{"strokes": ['],
    ['not an object', '42'],
    ['no strokes', '{"strokes":[]}'],
    ['101 strokes', JSON.stringify(sketchOf(...Array(101).fill(1)))],
    ['5,001 points', JSON.stringify(sketchOf(1200, 1200, 1200, 1200, 201))],
    ['a colour outside the palette', JSON.stringify({ strokes: [{ color: '#000000', width: 7, points: [[1, 1]] }] })],
    ['a width of 5', JSON.stringify({ strokes: [{ color: '#604c47', width: 5, points: [[1, 1]] }] })],
    ['a point below the board', JSON.stringify({ strokes: [{ color: '#604c47', width: 7, points: [[1, 400.5]] }] })],
  ])('%s gives an empty board', (_, text) => {
    expect(parseDraft(records, text)).toEqual({ strokes: [] });
  });
});

describe('what may be sent', () => {
  it.each([
    ['an empty board', sketchOf(), false],
    ['one dot', sketchOf(1), true],
    ['100 strokes of 50 points', sketchOf(...Array(100).fill(50)), true],
    ['101 strokes', sketchOf(...Array(101).fill(1)), false],
    ['a stroke of 1,201 points', sketchOf(1201), false],
    ['5,001 points', sketchOf(1200, 1200, 1200, 1200, 201), false],
  ])('%s: %s', (_, sketch, ok) => {
    expect(withinLimits(sketch)).toBe(ok);
    expect(sendable(records, sketch) !== null).toBe(ok);
  });

  it('the full check still refuses what the counts miss', () => {
    const odd = { strokes: [{ color: '#000000', width: 7, points: [[1, 1]] }] } as unknown as Sketch;
    expect(withinLimits(odd)).toBe(true);
    expect(sendable(records, odd)).toBeNull();
  });
});

describe('drawing a stroke', () => {
  it('draws a single point as a dot', () => {
    expect(polylinePoints([[10, 20]])).toBe('10,20 10.01,20');
  });

  it('draws a line through its points', () => {
    expect(polylinePoints([[0, 0], [5, 6], [512, 400]])).toBe('0,0 5,6 512,400');
  });
});
