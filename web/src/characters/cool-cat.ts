// The cool-cat sprite: which of the 16 cells of its sheet shows a pose, and where that cell lies.
import type { CharacterOwner } from './inputs';

export const COOL_CAT_COLUMNS = [0, 320, 627, 941, 1254] as const;
export const COOL_CAT_ROWS = [0, 323, 628, 937, 1254] as const;
export const COOL_CAT_SHEET_SIZE = 1254;

const poseFrames: Readonly<Record<string, number>> = {
  hug: 1,
  hug_back: 1,
  pat: 2,
  miss: 3,
  water: 4,
  poke: 5,
  poke_back: 5,
  meal: 6,
  rest: 7,
  night: 8,
};

const activityFrames: Readonly<Record<string, number>> = { rest: 8, meeting: 12, focus: 13 };

const moodFrames: Readonly<Record<string, number>> = { normal: 0, happy: 9, sad: 10, tired: 11, miss: 3 };

// Own keys only, so "constructor" or "toString" never pick a frame.
function lookup(table: Readonly<Record<string, number>>, key: string): number | undefined {
  return Object.prototype.hasOwnProperty.call(table, key) ? table[key] : undefined;
}

/** The pose beats the activity, the activity beats the mood; frame 0 otherwise. */
export function coolCatFrame(pose: string, owner?: CharacterOwner | null): number {
  return (
    lookup(poseFrames, pose) ??
    lookup(activityFrames, owner?.activity ?? 'free') ??
    lookup(moodFrames, owner?.mood ?? 'normal') ??
    0
  );
}

export type Cell = { x: number; y: number; width: number; height: number };

/** The rectangle of frame n: row n div 4, column n mod 4. */
export function coolCatCell(frame: number): Cell {
  const row = Math.floor(frame / 4);
  const col = frame % 4;
  return {
    x: COOL_CAT_COLUMNS[col],
    y: COOL_CAT_ROWS[row],
    width: COOL_CAT_COLUMNS[col + 1] - COOL_CAT_COLUMNS[col],
    height: COOL_CAT_ROWS[row + 1] - COOL_CAT_ROWS[row],
  };
}
