import { describe, expect, it } from 'vitest';
import { coolCatCell, coolCatFrame } from './cool-cat';

describe('cool-cat frame choice: pose, then activity, then mood, then frame 0', () => {
  const cases: Array<[string, { activity?: string; mood?: string } | undefined, number]> = [
    ['idle', undefined, 0],
    ['idle', {}, 0],
    ['hug', {}, 1],
    ['hug_back', {}, 1],
    ['pat', {}, 2],
    ['miss', {}, 3],
    ['water', {}, 4],
    ['poke', {}, 5],
    ['poke_back', {}, 5],
    ['meal', {}, 6],
    ['rest', {}, 7],
    ['night', {}, 8],
    // the pose beats the activity
    ['rest', { activity: 'rest' }, 7],
    ['meal', { activity: 'meeting', mood: 'sad' }, 6],
    // the activity beats the mood
    ['idle', { activity: 'rest', mood: 'happy' }, 8],
    ['idle', { activity: 'meeting', mood: 'happy' }, 12],
    ['idle', { activity: 'focus' }, 13],
    ['idle', { activity: 'free', mood: 'happy' }, 9],
    ['idle', { mood: 'happy' }, 9],
    ['idle', { mood: 'sad' }, 10],
    ['idle', { mood: 'tired' }, 11],
    ['idle', { mood: 'miss' }, 3],
    ['idle', { mood: 'normal' }, 0],
    // unknown values fall through; exact keys only
    ['dance', { activity: 'gaming', mood: 'sad' }, 10],
    ['dance', { activity: 'gaming', mood: 'grumpy' }, 0],
    ['Hug', { mood: 'tired' }, 11],
    ['hug ', {}, 0],
    ['constructor', { activity: 'toString', mood: '__proto__' }, 0],
  ];
  it.each(cases)('pose %s with %j gives frame %i', (pose, owner, frame) => {
    expect(coolCatFrame(pose, owner)).toBe(frame);
  });

  it('never chooses frames 14 and 15', () => {
    const poses = ['idle', 'hug', 'hug_back', 'pat', 'miss', 'water', 'poke', 'poke_back', 'meal', 'rest', 'night', 'x'];
    const activities = ['free', 'focus', 'meeting', 'rest', 'x'];
    const moods = ['normal', 'happy', 'sad', 'tired', 'miss', 'x'];
    const seen = new Set<number>();
    for (const pose of poses) for (const activity of activities) for (const mood of moods) seen.add(coolCatFrame(pose, { activity, mood }));
    expect([...seen].sort((a, b) => a - b)).toEqual([0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13]);
  });
});

describe('cool-cat cells on the uneven 4 by 4 grid', () => {
  const cases: Array<[number, [number, number, number, number]]> = [
    [0, [0, 0, 320, 323]],
    [3, [941, 0, 313, 323]],
    [4, [0, 323, 320, 305]],
    [9, [320, 628, 307, 309]],
    [10, [627, 628, 314, 309]],
    [15, [941, 937, 313, 317]],
  ];
  it.each(cases)('frame %i lies at %j', (frame, [x, y, width, height]) => {
    expect(coolCatCell(frame)).toEqual({ x, y, width, height });
  });
});
