// Rules of the drawing board: brushes, pointer positions, the limits a drawing grows within
// and the stored draft.
import type { RecordChecks } from '../common/record-checks';
import { DRAWING_HEIGHT, DRAWING_POINTS_MAX, DRAWING_WIDTH, STROKES_MAX, STROKE_POINTS_MAX } from '../relay/limits';
import type { Drawing, Point, Stroke } from '../relay/records';
import type { StrokeColor, StrokeWidth } from '../relay/labels';

/** What is on the board: a drawing that may still have no stroke. */
export interface Sketch {
  strokes: Stroke[];
}

export const PAPER = '#fffaf3';
export const palette: readonly StrokeColor[] = ['#604c47', '#db867e', '#dfa955', '#89a48b', '#8999bb'];
export const brushWidths: ReadonlyArray<{ width: StrokeWidth; name: string }> = [
  { width: 3, name: '细笔' },
  { width: 7, name: '中笔' },
  { width: 14, name: '粗笔' },
];
export const DEFAULT_COLOR: StrokeColor = '#604c47';
export const DEFAULT_WIDTH: StrokeWidth = 7;
/** The eraser paints paper over what is there. */
export const eraser = { color: PAPER, width: 28 } as const satisfies Brush;
/** Closer points add nothing but weight. */
export const MIN_STEP = 2;

export const FULL_DRAWING = '这张画已经很丰富啦，请撤销部分笔画或清空后再画';
export const FULL_STROKE = '笔画已达到上限，可以撤销或发送这张画';
export const DRAFT_NOT_SAVED = '草稿保存失败，请勿关闭画板';

export interface Brush {
  color: StrokeColor;
  width: StrokeWidth;
}

export const emptySketch = (): Sketch => ({ strokes: [] });

export function pointCount(sketch: Sketch): number {
  return sketch.strokes.reduce((sum, s) => sum + s.points.length, 0);
}

const clampRound = (v: number, max: number) => (Number.isFinite(v) ? Math.round(Math.min(max, Math.max(0, v))) : 0);

/**
 * A pointer position within the board's shown box, in board units: whole numbers held
 * inside the board even when the pointer leaves it.
 */
export function boardPoint(
  clientX: number,
  clientY: number,
  box: { left: number; top: number; width: number; height: number },
): Point {
  const x = box.width > 0 ? ((clientX - box.left) / box.width) * DRAWING_WIDTH : 0;
  const y = box.height > 0 ? ((clientY - box.top) / box.height) * DRAWING_HEIGHT : 0;
  return [clampRound(x, DRAWING_WIDTH), clampRound(y, DRAWING_HEIGHT)];
}

export type StartResult = { sketch: Sketch } | { refused: string };

/** A new stroke of one point, unless the drawing is already as full as it may get. */
export function startStroke(sketch: Sketch, point: Point, brush: Brush): StartResult {
  if (sketch.strokes.length >= STROKES_MAX || pointCount(sketch) >= DRAWING_POINTS_MAX) return { refused: FULL_DRAWING };
  return { sketch: { strokes: [...sketch.strokes, { color: brush.color, width: brush.width, points: [point] }] } };
}

export type ExtendResult = { sketch: Sketch } | { ignored: true } | { refused: string };

/** The point added to the last stroke, unless it is too close or a limit is reached. */
export function extendStroke(sketch: Sketch, point: Point): ExtendResult {
  const last = sketch.strokes.at(-1);
  if (!last) return { ignored: true };
  const [px, py] = last.points.at(-1)!;
  if (Math.hypot(point[0] - px, point[1] - py) < MIN_STEP) return { ignored: true };
  if (last.points.length >= STROKE_POINTS_MAX || pointCount(sketch) >= DRAWING_POINTS_MAX) return { refused: FULL_STROKE };
  const grown = { ...last, points: [...last.points, point] };
  return { sketch: { strokes: [...sketch.strokes.slice(0, -1), grown] } };
}

/** The stored draft, when it is a valid drawing; anything else is an empty board. */
export function parseDraft(checks: RecordChecks, text: string | null): Sketch {
  if (text === null) return emptySketch();
  let value: unknown;
  try {
    value = JSON.parse(text);
  } catch {
    return emptySketch();
  }
  return checks.checkDrawing(value) ?? emptySketch();
}

/** The text kept under the draft key. */
export function draftText(sketch: Sketch): string {
  return JSON.stringify(sketch);
}

/**
 * Whether the board holds something to send, checked cheaply enough for every pointer move.
 * Points, colours and widths are valid by construction (board points, the palette, a draft
 * that passed the full check), so the counts are what remains; the full check of the record
 * runs once, when the drawing is sent.
 */
export function withinLimits(sketch: Sketch): boolean {
  const { strokes } = sketch;
  return (
    strokes.length >= 1 &&
    strokes.length <= STROKES_MAX &&
    strokes.every((s) => s.points.length >= 1 && s.points.length <= STROKE_POINTS_MAX) &&
    pointCount(sketch) <= DRAWING_POINTS_MAX
  );
}

/** The drawing to send, or null while the board holds nothing that may be sent. */
export function sendable(checks: RecordChecks, sketch: Sketch): Drawing | null {
  return withinLimits(sketch) ? checks.checkDrawing(sketch) : null;
}

/** SVG polyline points; a single point gets a twin just beside it so it shows as a dot. */
export function polylinePoints(points: readonly Point[]): string {
  const drawn = points.length === 1 ? [points[0], [points[0][0] + 0.01, points[0][1]] as Point] : points;
  return drawn.map(([x, y]) => `${x},${y}`).join(' ');
}
