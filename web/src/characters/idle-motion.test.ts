import { describe, expect, it } from 'vitest';
import {
  FRAME_STEP,
  IDLE_MOTIONS,
  SAMPLE_SECONDS,
  bezier,
  distance,
  installIdleMotions,
  keyframesRule,
  poseAt,
  sampleFrames,
  type Motion,
} from './idle-motion';

const motion = (name: string): Motion => IDLE_MOTIONS.find((m) => m.name === name)!;

describe('the eased pose between keyframes', () => {
  it.each([
    // [easing, x, y]: the CSS curves at their ends and centre
    ['ease-in-out', [0.42, 0, 0.58, 1], 0, 0],
    ['ease-in-out', [0.42, 0, 0.58, 1], 0.5, 0.5],
    ['ease-in-out', [0.42, 0, 0.58, 1], 1, 1],
    ['ease-in-out slow start', [0.42, 0, 0.58, 1], 0.1, 0.0195],
    ['ease', [0.25, 0.1, 0.25, 1], 0.5, 0.8024],
  ] as const)('%s at %s', (_, curve, x, y) => {
    expect(bezier(curve, x)).toBeCloseTo(y, 3);
  });

  it.each([
    ['breathe', 0, { ty: 0, sy: 1 }],
    ['breathe', 0.25, { ty: -1.5, sy: 1.0075 }],
    ['breathe', 0.5, { ty: -3, sy: 1.015 }],
    ['companion-idle', 0.42, { rot: -3, ty: 0 }],
    ['companion-idle', 0.45, { rot: 0 }],
    ['companion-idle', 0.8, { sx: 1.03, sy: 0.98 }],
    ['blink', 0.44, { sy: 0.1 }],
    ['blink', 0.2, { sy: 1 }],
  ] as const)('%s at %s', (name, offset, expected) => {
    const pose = poseAt(motion(name), offset);
    for (const [key, value] of Object.entries(expected)) expect(pose[key as keyof typeof pose]).toBeCloseTo(value, 4);
  });
});

describe.each(IDLE_MOTIONS.map((m) => [m.name, m] as const))('held frames of %s', (_, m) => {
  const frames = sampleFrames(m);

  it('starts at 0 and keeps every keyframe pose, so the amplitude is unchanged', () => {
    expect(frames[0][0]).toBe(0);
    for (const [at] of m.keys) {
      if (at === 1) continue;
      const shown = frames.find(([offset]) => offset === at);
      expect(shown, `keyframe at ${at}`).toBeDefined();
      expect(distance(m, shown![1], poseAt(m, at))).toBeLessThan(1e-9);
    }
  });

  it('never lags the eased motion by a step or more at any display frame', () => {
    const samples = Math.round(m.seconds / SAMPLE_SECONDS);
    let held = 0;
    for (let i = 0; i < samples; i++) {
      const offset = i / samples;
      while (held + 1 < frames.length && frames[held + 1][0] <= offset) held++;
      expect(distance(m, frames[held][1], poseAt(m, offset))).toBeLessThan(FRAME_STEP);
    }
  });

  it('repaints a few times a second, not every display frame', () => {
    expect(frames.length / m.seconds).toBeLessThan(12);
  });

  it('holds every frame until the next one', () => {
    const rule = keyframesRule(m);
    expect(rule.startsWith(`@keyframes ${m.name}{0%{`)).toBe(true);
    expect(rule).toContain('100%{');
    expect(rule.match(/animation-timing-function:step-end/g)!.length).toBe(frames.length + 1);
  });
});

it('a smaller step gives more frames of the same motion', () => {
  expect(sampleFrames(motion('companion-idle'), FRAME_STEP / 4).length).toBeGreaterThan(sampleFrames(motion('companion-idle')).length * 2);
});

it('the keyframes are added to the document once', () => {
  installIdleMotions(document);
  installIdleMotions(document);
  const styles = document.querySelectorAll('style#idle-motions');
  expect(styles).toHaveLength(1);
  for (const m of IDLE_MOTIONS) expect(styles[0].textContent).toContain(`@keyframes ${m.name}{`);
});
