import { describe, expect, it } from 'vitest';
import { carePlayback, frameColumn, petCell, spriteFrame } from './pet-sprites';

describe('sheet cells', () => {
  const cases: Array<[string, string, number, [number, number, number, number]]> = [
    ['cat', 'idle', 0, [0, 0, 209, 209]],
    ['cat', 'feed', 2, [418, 209, 209, 209]],
    ['cat', 'clean', 5, [1045, 627, 209, 209]],
    ['cat', 'sleep', 0, [0, 836, 209, 181]],
    ['dog', 'sleep', 3, [627, 836, 209, 180]],
    ['cat', 'happy', 0, [0, 1017, 209, 237]],
    ['cat', 'happy', 1, [209, 1017, 218, 237]],
    ['cat', 'happy', 2, [427, 1017, 200, 237]],
    ['cat', 'happy', 5, [1045, 1017, 209, 237]],
    ['dog', 'happy', 1, [209, 1016, 209, 238]],
    ['dog', 'play', 4, [836, 418, 209, 209]],
    // any kind other than "cat" uses the dog's edges; an unknown pose the idle row
    ['rabbit', 'happy', 1, [209, 1016, 209, 238]],
    ['cat', 'dance', 1, [209, 0, 209, 209]],
    // frame numbers wrap, negatives and non-finite numbers still give a column
    ['cat', 'idle', 7, [209, 0, 209, 209]],
    ['cat', 'idle', -1, [1045, 0, 209, 209]],
    ['cat', 'idle', -6, [0, 0, 209, 209]],
    ['cat', 'idle', 2.9, [418, 0, 209, 209]],
    ['cat', 'idle', Number.NaN, [0, 0, 209, 209]],
    ['cat', 'idle', Number.POSITIVE_INFINITY, [0, 0, 209, 209]],
    ['cat', 'idle', Number.NEGATIVE_INFINITY, [0, 0, 209, 209]],
  ];
  it.each(cases)('%s %s frame %s is %j', (kind, pose, n, [x, y, width, height]) => {
    expect(petCell(kind, pose, n)).toEqual({ x, y, width, height });
  });

  it('every cell of both sheets tiles the 1254 square exactly', () => {
    for (const kind of ['cat', 'dog']) {
      let area = 0;
      for (const pose of ['idle', 'feed', 'play', 'clean', 'sleep', 'happy'])
        for (let n = 0; n < 6; n++) {
          const c = petCell(kind, pose, n);
          expect(c.x + c.width).toBeLessThanOrEqual(1254);
          expect(c.y + c.height).toBeLessThanOrEqual(1254);
          area += c.width * c.height;
        }
      expect(area).toBe(1254 * 1254);
    }
  });

  it.each([
    [-7, 5],
    [-0.5, 5],
    [13, 1],
  ])('frame %s is column %i', (n, col) => expect(frameColumn(n)).toBe(col));
});

describe('care playback', () => {
  const T = 1_000_000;
  const cases: Array<[string, { kind: string; at: number } | null, number, boolean, string, number]> = [
    // name, last, now, quiet, pose, play time
    ['feed at its time', { kind: 'feed', at: T }, T, false, 'feed', 0],
    ['feed at 3,239 ms', { kind: 'feed', at: T }, T + 3239, false, 'feed', 3239],
    ['feed at 3,240 ms turns happy', { kind: 'feed', at: T }, T + 3240, false, 'happy', 0],
    ['feed at 5,399 ms', { kind: 'feed', at: T }, T + 5399, false, 'happy', 2159],
    ['feed at 5,400 ms is idle', { kind: 'feed', at: T }, T + 5400, false, 'idle', T + 5400],
    ['play at 3,240 ms', { kind: 'play', at: T }, T + 3240, false, 'happy', 0],
    ['clean at 3,599 ms', { kind: 'clean', at: T }, T + 3599, false, 'clean', 3599],
    ['clean at 3,600 ms', { kind: 'clean', at: T }, T + 3600, false, 'happy', 0],
    ['clean at 5,759 ms', { kind: 'clean', at: T }, T + 5759, false, 'happy', 2159],
    ['clean at 5,760 ms', { kind: 'clean', at: T }, T + 5760, false, 'idle', T + 5760],
    ['sleep at 5,999 ms', { kind: 'sleep', at: T }, T + 5999, false, 'sleep', 5999],
    ['sleep at 6,000 ms, never happy', { kind: 'sleep', at: T }, T + 6000, false, 'idle', T + 6000],
    ['a care 1,500 ms ahead plays from 0', { kind: 'feed', at: T + 1500 }, T, false, 'feed', 0],
    ['a care 2,000 ms ahead plays from 0', { kind: 'play', at: T + 2000 }, T, false, 'play', 0],
    ['a care 2,001 ms ahead is idle', { kind: 'play', at: T + 2001 }, T, false, 'idle', T],
    ['a care 2,500 ms ahead is idle', { kind: 'feed', at: T + 2500 }, T, false, 'idle', T],
    ['quiet is idle', { kind: 'feed', at: T }, T + 100, true, 'idle', T + 100],
    ['no care is idle', null, T, false, 'idle', T],
    ['unknown kind is idle', { kind: 'happy', at: T }, T, false, 'idle', T],
    ['a care at a non-finite time is idle', { kind: 'feed', at: Number.NaN }, T, false, 'idle', T],
  ];
  it.each(cases)('%s', (_name, last, now, quiet, pose, playTime) => {
    expect(carePlayback(last, now, quiet)).toEqual({ pose, playTime });
  });

  it.each([
    ['feed', 0, 0],
    ['feed', 179, 0],
    ['feed', 180, 1],
    ['feed', 1080, 0],
    ['idle', 360 * 7, 1],
    ['sleep', 2999, 5],
    ['clean', 1000, 5],
  ])('%s at play time %i shows frame %i', (pose, t, frame) => {
    expect(spriteFrame(pose, t, true)).toBe(frame);
  });

  it('a still sprite shows frame 0', () => expect(spriteFrame('feed', 900, false)).toBe(0));
});
