// The slow idle motions (breathing, bobbing, blinking) as held frames. Each
// keyframe list and easing below is sampled into frames held with step-end,
// with a new frame only once the figure has moved by FRAME_STEP, so the path
// and timing are those of the eased motion while the page repaints a few
// times a second instead of every display frame (WebKit waits for the next
// step of a step-end interval). Fast moments (the blink itself) still get a
// frame per display frame.

/** A 2D pose: translate (units), rotate (degrees), scale. */
export type Pose = { tx: number; ty: number; rot: number; sx: number; sy: number };

export type Motion = {
  name: string;
  seconds: number;
  /** cubic-bezier control points of the easing between keyframes. */
  easing: readonly [number, number, number, number];
  /** Keyframes by offset (0..1); missing ends are the still pose. */
  keys: ReadonlyArray<readonly [number, Partial<Pose>]>;
  /** Distance (units) from the transform origin to the moving figure's far edge. */
  reach: number;
};

const EASE = [0.25, 0.1, 0.25, 1] as const;
const EASE_IN_OUT = [0.42, 0, 0.58, 1] as const;

/**
 * How far (in units, about a pixel on screen) the figure moves before a new
 * frame. Each frame of the transparent, accelerated pet costs a repaint, a
 * composite and a hand-over to the window however little moved, so the slow
 * motions move in two-pixel steps: about half the frames of one-pixel steps.
 */
export const FRAME_STEP = 2;
/** Sampling grid: one display frame. */
export const SAMPLE_SECONDS = 1 / 60;

export const IDLE_MOTIONS: readonly Motion[] = [
  { name: 'breathe', seconds: 4, easing: EASE_IN_OUT, reach: 100, keys: [[0.5, { ty: -3, sy: 1.015 }]] },
  {
    name: 'companion-idle',
    seconds: 13,
    easing: EASE_IN_OUT,
    reach: 100,
    keys: [
      [0, {}],
      [0.15, { ty: -3, sy: 1.015 }],
      [0.35, {}],
      [0.42, { rot: -3 }],
      [0.48, { rot: 3 }],
      [0.65, { ty: -3, sy: 1.015 }],
      [0.8, { sx: 1.03, sy: 0.98 }],
      [1, {}],
    ],
  },
  { name: 'happy-bob', seconds: 3, easing: EASE_IN_OUT, reach: 100, keys: [[0.5, { ty: -5, rot: 2 }]] },
  {
    name: 'blink',
    seconds: 7,
    easing: EASE,
    reach: 6,
    keys: [
      [0, {}],
      [0.42, {}],
      [0.44, { sy: 0.1 }],
      [0.46, {}],
      [1, {}],
    ],
  },
  { name: 'cat-breathe', seconds: 3.4, easing: EASE_IN_OUT, reach: 100, keys: [[0.5, { ty: -2, sx: 1.012, sy: 1.012 }]] },
];

const STILL: Pose = { tx: 0, ty: 0, rot: 0, sx: 1, sy: 1 };

/** The y of a CSS cubic-bezier easing at x (both 0..1). */
export function bezier([x1, y1, x2, y2]: readonly [number, number, number, number], x: number): number {
  const at = (a: number, b: number, t: number) => 3 * a * (1 - t) ** 2 * t + 3 * b * (1 - t) * t ** 2 + t ** 3;
  let lo = 0;
  let hi = 1;
  for (let i = 0; i < 40; i++) {
    const mid = (lo + hi) / 2;
    if (at(x1, x2, mid) < x) lo = mid;
    else hi = mid;
  }
  return at(y1, y2, (lo + hi) / 2);
}

function fullKeys(motion: Motion): Array<[number, Pose]> {
  const keys = motion.keys.map(([at, pose]) => [at, { ...STILL, ...pose }] as [number, Pose]);
  if (keys[0][0] !== 0) keys.unshift([0, STILL]);
  if (keys[keys.length - 1][0] !== 1) keys.push([1, STILL]);
  return keys;
}

/** The pose at `offset` (0..1): eased between the keyframes around it, component by component. */
export function poseAt(motion: Motion, offset: number): Pose {
  const keys = fullKeys(motion);
  let i = 0;
  while (i < keys.length - 2 && offset > keys[i + 1][0]) i++;
  const [from, a] = keys[i];
  const [to, b] = keys[i + 1];
  const p = to > from ? bezier(motion.easing, Math.min(1, Math.max(0, (offset - from) / (to - from)))) : 1;
  const mix = (k: keyof Pose) => a[k] + (b[k] - a[k]) * p;
  return { tx: mix('tx'), ty: mix('ty'), rot: mix('rot'), sx: mix('sx'), sy: mix('sy') };
}

/** How far the figure's far edge moves between two poses, in units. */
export function distance(motion: Motion, a: Pose, b: Pose): number {
  return (
    Math.hypot(a.tx - b.tx, a.ty - b.ty) +
    (motion.reach * Math.PI * Math.abs(a.rot - b.rot)) / 180 +
    motion.reach * Math.max(Math.abs(a.sx - b.sx), Math.abs(a.sy - b.sy))
  );
}

/** The held frames: offset and pose, starting at 0; every keyframe of the motion is one, at its own offset. */
export function sampleFrames(motion: Motion, step = FRAME_STEP): Array<[number, Pose]> {
  const samples = Math.round(motion.seconds / SAMPLE_SECONDS);
  const keyOffsets = fullKeys(motion)
    .map(([at]) => at)
    .filter((at) => at < 1);
  const offsets = [...new Set([...Array.from({ length: samples }, (_, i) => i / samples), ...keyOffsets])].sort((a, b) => a - b);
  const frames: Array<[number, Pose]> = [];
  let last: Pose | null = null;
  for (const offset of offsets) {
    const pose = poseAt(motion, offset);
    if (last === null || keyOffsets.includes(offset) || distance(motion, last, pose) >= step) {
      frames.push([offset, pose]);
      last = pose;
    }
  }
  return frames;
}

const num = (x: number) => String(Number(x.toFixed(4)));

export function transformOf(pose: Pose): string {
  return `translate(${num(pose.tx)}px, ${num(pose.ty)}px) rotate(${num(pose.rot)}deg) scale(${num(pose.sx)}, ${num(pose.sy)})`;
}

/** The @keyframes rule of a motion, every frame held until the next. */
export function keyframesRule(motion: Motion, step = FRAME_STEP): string {
  const frames = sampleFrames(motion, step);
  frames.push([1, poseAt(motion, 1)]);
  const body = frames
    .map(([offset, pose]) => `${num(offset * 100)}%{transform:${transformOf(pose)};animation-timing-function:step-end}`)
    .join('');
  return `@keyframes ${motion.name}{${body}}`;
}

const STYLE_ID = 'idle-motions';

/** Adds the idle motions' keyframes to the document once. */
export function installIdleMotions(doc: Document | undefined = typeof document === 'undefined' ? undefined : document): void {
  if (!doc || doc.getElementById(STYLE_ID)) return;
  const style = doc.createElement('style');
  style.id = STYLE_ID;
  style.textContent = IDLE_MOTIONS.map((m) => keyframesRule(m)).join('\n');
  doc.head.append(style);
}
