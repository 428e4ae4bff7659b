// The shared pet's two sprite sheets: where a cell lies, how long a frame lasts, and which
// pose the last care plays at a given moment.
import type { Cell } from './cool-cat';
import type { PetCare } from './inputs';

export type PetPose = 'idle' | 'feed' | 'play' | 'clean' | 'sleep' | 'happy';

export const PET_POSES: ReadonlyArray<{ pose: PetPose; label: string; frameMs: number }> = [
  { pose: 'idle', label: '待机', frameMs: 360 },
  { pose: 'feed', label: '吃饭', frameMs: 180 },
  { pose: 'play', label: '玩耍', frameMs: 180 },
  { pose: 'clean', label: '清洁', frameMs: 200 },
  { pose: 'sleep', label: '睡觉', frameMs: 500 },
  { pose: 'happy', label: '开心', frameMs: 180 },
];

export const PET_FRAMES = 6;
export const PET_SHEET_SIZE = 1254;

/** Cell edges in image pixels: rows, columns, and the columns of the happy row. */
type Edges = { rows: readonly number[]; cols: readonly number[]; happyCols: readonly number[] };

const EVEN_COLS = [0, 209, 418, 627, 836, 1045, 1254] as const;

export const CAT_EDGES: Edges = {
  rows: [0, 209, 418, 627, 836, 1017, 1254],
  cols: EVEN_COLS,
  happyCols: [0, 209, 427, 627, 836, 1045, 1254],
};

export const DOG_EDGES: Edges = {
  rows: [0, 209, 418, 627, 836, 1016, 1254],
  cols: EVEN_COLS,
  happyCols: EVEN_COLS,
};

const HAPPY_ROW = 5;

export function petEdges(kind: string): Edges {
  return kind === 'cat' ? CAT_EDGES : DOG_EDGES;
}

function poseRow(pose: string): number {
  const row = PET_POSES.findIndex((p) => p.pose === pose);
  return row < 0 ? 0 : row;
}

export function poseInfo(pose: string): (typeof PET_POSES)[number] {
  return PET_POSES[poseRow(pose)];
}

/** Column 0 to 5 for any frame number; a number that is not finite gives 0. */
export function frameColumn(n: number): number {
  if (!Number.isFinite(n)) return 0;
  return ((Math.floor(n) % PET_FRAMES) + PET_FRAMES) % PET_FRAMES;
}

export function petCell(kind: string, pose: string, n: number): Cell {
  const edges = petEdges(kind);
  const row = poseRow(pose);
  const col = frameColumn(n);
  const cols = row === HAPPY_ROW ? edges.happyCols : edges.cols;
  return {
    x: cols[col],
    y: edges.rows[row],
    width: cols[col + 1] - cols[col],
    height: edges.rows[row + 1] - edges.rows[row],
  };
}

/** A care up to this far in the future still plays (from frame 0). */
export const CARE_FUTURE_MS = 2000;
export const SLEEP_MS = 6000;
const CARE_LOOPS = 3;
const HAPPY_LOOPS = 2;
const careKinds = ['feed', 'play', 'clean', 'sleep'];

export type Playback = { pose: PetPose; playTime: number };

function loopMs(pose: PetPose): number {
  return poseInfo(pose).frameMs * PET_FRAMES;
}

/** The pose the last care plays at `now`, and the time to pick its frame by. */
export function carePlayback(last: PetCare | null | undefined, now: number, quiet: boolean): Playback {
  const idle: Playback = { pose: 'idle', playTime: now };
  const age = last ? now - last.at : Infinity;
  if (quiet || !last || !Number.isFinite(age) || age < -CARE_FUTURE_MS || !careKinds.includes(last.kind)) return idle;
  const t = Math.max(0, age);
  const kind = last.kind as PetPose;
  if (kind === 'sleep') return t < SLEEP_MS ? { pose: 'sleep', playTime: t } : idle;
  const careEnd = loopMs(kind) * CARE_LOOPS;
  if (t < careEnd) return { pose: kind, playTime: t };
  if (t < careEnd + loopMs('happy') * HAPPY_LOOPS) return { pose: 'happy', playTime: t - careEnd };
  return idle;
}

/** The frame of a pose at play time t; frame 0 while still. */
export function spriteFrame(pose: string, t: number, animating: boolean): number {
  if (!animating) return 0;
  return frameColumn(t / poseInfo(pose).frameMs);
}
