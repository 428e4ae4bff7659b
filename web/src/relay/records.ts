// The records that cross the relay, each with its limits.
import { z } from 'zod';
import { cityById } from '../weather/cities';
import { isValidDate } from '../days/dates';
import { countedFirst, everyOf, isMap } from './bounded';
import { relayId, textUpTo, time, trimmedText, uuid } from './fields';
import {
  actionKinds,
  activityKeys,
  avatarKeys,
  colorKeys,
  dayKindKeys,
  moodKeys,
  receiptPhases,
  remindDays,
  strokeColors,
  strokeWidths,
} from './labels';
import {
  ACTION_TEXT_MAX,
  CITY_ID_MAX,
  CODE_MAX,
  DAY_TITLE_MAX,
  DRAWING_HEIGHT,
  DRAWING_POINTS_MAX,
  DRAWING_TEXT_MAX,
  DRAWING_WIDTH,
  NICKNAME_MAX,
  PAIR_PHRASE_MAX,
  STROKES_MAX,
  STROKE_POINTS_MAX,
} from './limits';

// ---- Profile ----

export const profileSchema = z.object({
  avatar: z.enum(avatarKeys).default('cloud'),
  nickname: trimmedText(1, NICKNAME_MAX),
  color: z.enum(colorKeys),
  mood: z.enum(moodKeys),
  activity: z.enum(activityKeys),
  expires: z.int().nonnegative(),
  updated: z.int().nonnegative(),
});

/** A profile as it travels: `avatar` may be absent and then reads as "cloud". */
export type Profile = z.input<typeof profileSchema>;

// ---- Day ----

const dayShape = {
  title: trimmedText(1, DAY_TITLE_MAX),
  date: z.string().length(10).refine(isValidDate, 'invalid date'),
  kind: z.enum(dayKindKeys),
  annual: z.boolean(),
  remind: z.literal(remindDays),
};

/** Only birthdays and anniversaries repeat every year. */
function annualAllowed(day: { kind: string; annual: boolean }): boolean {
  return !day.annual || day.kind === 'birthday' || day.kind === 'anniversary';
}
const annualRule = { message: 'only birthdays and anniversaries repeat', path: ['annual'] };

export const daySchema = z.object(dayShape).refine(annualAllowed, annualRule);
export type Day = z.infer<typeof daySchema>;

export const storedDaySchema = z
  .object({ ...dayShape, id: relayId, accepted: z.boolean(), creator: relayId })
  .refine(annualAllowed, annualRule);
export type StoredDay = z.infer<typeof storedDaySchema>;

/** The days form's check: the Day with its trimmed title, or null when invalid. */
export function checkDay(value: unknown): Day | null {
  const r = daySchema.safeParse(value);
  return r.success ? r.data : null;
}

// ---- Drawing ----

export const pointSchema = z.tuple([
  z.number().min(0).max(DRAWING_WIDTH),
  z.number().min(0).max(DRAWING_HEIGHT),
]);
export type Point = z.infer<typeof pointSchema>;

const onBoard = (value: unknown, size: number) => typeof value === 'number' && value >= 0 && value <= size;

/** `pointSchema`'s check by hand: a stroke lists up to 1,200 points, each read as often as a whole record. */
export function isPoint(value: unknown): value is Point {
  return Array.isArray(value) && value.length === 2 && onBoard(value[0], DRAWING_WIDTH) && onBoard(value[1], DRAWING_HEIGHT);
}

export const strokeSchema = z.object({
  color: z.enum(strokeColors),
  width: z.literal(strokeWidths),
  points: everyOf(pointSchema, isPoint, 1, STROKE_POINTS_MAX),
});
export type Stroke = z.infer<typeof strokeSchema>;

/**
 * Whether a drawing's strokes list no more points in all than a drawing holds. Counted
 * before any point is checked: a drawing may list a hundred strokes of 1,200 points, far
 * more than it may hold, and checking each of them would cost many times reading them.
 */
function pointsWithinTotal(value: unknown): boolean {
  const strokes = isMap(value) ? value.strokes : undefined;
  // Too many strokes, or none listed, fail the drawing's own check before any is read.
  if (!Array.isArray(strokes) || strokes.length > STROKES_MAX) return true;
  let points = 0;
  for (const stroke of strokes) {
    const listed = isMap(stroke) ? stroke.points : undefined;
    if (Array.isArray(listed)) points += listed.length;
  }
  return points <= DRAWING_POINTS_MAX;
}

const drawingShapeSchema = z
  .object({ strokes: z.array(strokeSchema).min(1).max(STROKES_MAX) })
  .superRefine((drawing, ctx) => {
    const points = drawing.strokes.reduce((sum, s) => sum + s.points.length, 0);
    if (points > DRAWING_POINTS_MAX) {
      ctx.addIssue({ code: 'custom', message: 'too many points', path: ['strokes'] });
      return;
    }
    if (JSON.stringify(drawing).length > DRAWING_TEXT_MAX) {
      ctx.addIssue({ code: 'custom', message: 'drawing text too long', path: ['strokes'] });
    }
  });
export const drawingSchema = countedFirst(pointsWithinTotal, 'too many points', drawingShapeSchema);
export type Drawing = z.infer<typeof drawingSchema>;

/** The drawing composer's check: the Drawing as it will be written, or null when invalid. */
export function checkDrawing(value: unknown): Drawing | null {
  const r = drawingSchema.safeParse(value);
  return r.success ? r.data : null;
}

// ---- Action ----

export const actionKindSchema = z.enum(actionKinds);

export const actionSchema = z.object({
  id: uuid,
  pairId: relayId,
  kind: actionKindSchema,
  text: textUpTo(ACTION_TEXT_MAX).optional(),
  drawing: drawingSchema.optional(),
  replyTo: uuid.optional(),
  at: time,
  expires: time,
});
export type Action = z.infer<typeof actionSchema>;

export const receiptPhaseSchema = z.enum(receiptPhases);

// ---- Place and weather ----

export const weatherDataSchema = z.object({
  temperature: z.number(),
  code: z.number(),
  at: time,
  fetched: time,
});
export type WeatherData = z.infer<typeof weatherDataSchema>;

export const placeSchema = z
  .object({
    cityId: textUpTo(CITY_ID_MAX)
      .refine((id) => cityById(id) !== undefined, 'unknown city')
      .nullable(),
    weather: z.boolean(),
    distance: z.boolean(),
    weatherStatus: z.enum(['ready', 'unavailable']).optional(),
    weatherData: weatherDataSchema.optional(),
  })
  .refine((p) => p.cityId !== null || (!p.weather && !p.distance), {
    message: 'nothing to share without a city',
    path: ['cityId'],
  });
export type Place = z.infer<typeof placeSchema>;

// ---- Pairing ----

export const pairingSchema = z.object({ id: relayId, peerId: relayId });
export type Pairing = z.infer<typeof pairingSchema>;

export const pairRequestSchema = z.object({ id: relayId, role: textUpTo(CODE_MAX), phrase: textUpTo(PAIR_PHRASE_MAX) });
export type PairRequest = z.infer<typeof pairRequestSchema>;

export const pairingCodeText = z.string().length(8).regex(/^[0-9]{8}$/);

export const pairingCodeSchema = z.object({ code: pairingCodeText, expires: time });
export type PairingCode = z.infer<typeof pairingCodeSchema>;

export function isPairingCode(text: string): boolean {
  return pairingCodeText.safeParse(text).success;
}
