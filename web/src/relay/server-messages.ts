// What the relay (and, for "transport.closed", the native side) sends to the manager page,
// checked where it enters: a record that fails its schema is left out of its list, and a
// message that still fails is dropped whole, so one bad record never reaches the pages.
import { z } from 'zod';
import { textUpTo, time } from './fields';
import { actionSchema, pairRequestSchema, pairingCodeText, pairingSchema, profileSchema, storedDaySchema, weatherDataSchema } from './records';
import {
  CHAT_KEPT,
  CITY_ID_MAX,
  DAYS_KEPT,
  LETTERS_KEPT,
  MEMORIES_KEPT,
  PET_PHOTOS_KEPT,
  SUGGESTIONS_KEPT,
  TASKS_KEPT,
  TASK_SHARES_KEPT,
  TASK_TURNS_KEPT,
} from './limits';
import { chatMessageSchema, gameSchema, memorySchema, petPhotoSchema, roomSchema, sharedPetSchema, suggestionSchema, taskSchema } from './room-records';

/** The `rid` of the result that answers the opening auth message. */
export const AUTH_RID = 'auth';

/** A list whose items that fail `item` are left out; the rest keep their order. */
export function listOf<T extends z.ZodType>(item: T) {
  return z.array(z.unknown()).transform((items) =>
    items.flatMap((value) => {
      const r = item.safeParse(value);
      return r.success ? [r.data as z.output<T>] : [];
    }),
  );
}

/**
 * The newest `count` items that pass `item`, in their order; older ones are not even
 * checked. The list's last item is its newest.
 */
export function newestOf<T extends z.ZodType>(item: T, count: number) {
  return z.array(z.unknown()).transform((items) => {
    const kept: z.output<T>[] = [];
    for (let i = items.length - 1; i >= 0 && kept.length < count; i--) {
      const r = item.safeParse(items[i]);
      if (r.success) kept.push(r.data as z.output<T>);
    }
    return kept.reverse();
  });
}

/** An item's `at` when it is a finite number; items without one come last. */
function timeOf(value: unknown): number {
  const at = typeof value === 'object' && value !== null ? (value as { at?: unknown }).at : undefined;
  return typeof at === 'number' && Number.isFinite(at) ? at : -Infinity;
}

/**
 * The `count` items that pass `item` with the latest `at`, in the list's order; of two
 * with the same time the later in the list is the newer. For lists whose order says
 * nothing of their age (a relay may list the newest first); items older than the kept
 * ones are not even checked.
 */
export function latestOf<T extends z.ZodType>(item: T, count: number) {
  return z.array(z.unknown()).transform((items) => {
    const times = items.map(timeOf);
    const newestFirst = items.map((_, i) => i).sort((a, b) => times[b] - times[a] || b - a);
    const kept = new Map<number, z.output<T>>();
    for (const i of newestFirst) {
      if (kept.size >= count) break;
      const r = item.safeParse(items[i]);
      if (r.success) kept.set(i, r.data as z.output<T>);
    }
    return [...kept.keys()].sort((a, b) => a - b).map((i) => kept.get(i) as z.output<T>);
  });
}

/** Absent or null reads as absent. */
const nullish = <T extends z.ZodType>(schema: T) =>
  schema
    .nullable()
    .optional()
    .transform((v) => v ?? undefined);

// A place as it arrives. A city that this copy does not know still arrives: the weather
// box keeps a stored city it cannot name rather than reading it as none.
const receivedPlaceSchema = z.object({
  cityId: textUpTo(CITY_ID_MAX).nullable(),
  weather: z.boolean(),
  distance: z.boolean(),
  weatherStatus: z.enum(['ready', 'unavailable']).optional(),
  weatherData: weatherDataSchema.optional(),
});

// Turns, shares, memories and suggestions carry no time: their order is their age, the newest last.
const receivedTaskSchema = taskSchema.extend({
  turns: newestOf(taskSchema.shape.turns.element, TASK_TURNS_KEPT),
  shares: newestOf(taskSchema.shape.shares.element, TASK_SHARES_KEPT),
});

const receivedPetSchema = sharedPetSchema.extend({ photos: latestOf(petPhotoSchema, PET_PHOTOS_KEPT).optional() });

const receivedRoomSchema = roomSchema.extend({
  chat: newestOf(chatMessageSchema, CHAT_KEPT),
  search: newestOf(chatMessageSchema, CHAT_KEPT).optional(),
  memories: newestOf(memorySchema, MEMORIES_KEPT),
  tasks: latestOf(receivedTaskSchema, TASKS_KEPT),
  suggestions: newestOf(suggestionSchema, SUGGESTIONS_KEPT).optional(),
  pet: receivedPetSchema.optional(),
});

const ids = listOf(z.string());

export const resultMessageSchema = z.object({
  type: z.literal('result'),
  rid: z.string(),
  ok: z.boolean(),
  /** The failure code when `ok` is false. */
  error: z.string().optional(),
  /** The relay's trace id of a failure. */
  traceId: z.string().optional(),
  /** In the result of "action.send". */
  phase: z.enum(['stored', 'accepted']).optional(),
  /** In the result of "diagnostic.report": the problem number. */
  ticket: z.string().optional(),
});

export const stateMessageSchema = z.object({
  type: z.literal('state'),
  dnd: z.boolean(),
  receive: z.boolean(),
  paired: nullish(pairingSchema),
  profile: profileSchema,
  days: nullish(newestOf(storedDaySchema, DAYS_KEPT)),
  peerProfile: nullish(profileSchema),
  place: nullish(receivedPlaceSchema),
  peerPlace: nullish(receivedPlaceSchema),
  game: nullish(gameSchema),
  room: nullish(receivedRoomSchema),
  peerOnline: z.boolean().optional(),
  peerAvailable: z.boolean().optional(),
});

export const lettersSyncMessageSchema = z.object({
  type: z.literal('letters.sync'),
  actions: newestOf(actionSchema, LETTERS_KEPT),
  reads: nullish(ids),
  replied: nullish(ids),
});

export const pairCodeMessageSchema = z.object({
  type: z.literal('pair.code'),
  code: nullish(pairingCodeText),
  expires: time.optional(),
});

export const pairPendingMessageSchema = z.object({
  type: z.literal('pair.pending'),
  request: nullish(pairRequestSchema),
  /** "rejected" or "expired" when a request ended that way; other reasons only replace the request. */
  reason: z.string().optional(),
});

export const pairRevokedMessageSchema = z.object({ type: z.literal('pair.revoked') });

export const actionReceivedMessageSchema = z.object({ type: z.literal('action.received'), action: actionSchema });

export const actionAckMessageSchema = z.object({
  type: z.literal('action.ack'),
  id: z.string(),
  phase: z.enum(['received', 'shown']),
});

/** Made by the native side when the current connection ended by itself. */
export const transportClosedMessageSchema = z.object({ type: z.literal('transport.closed') });

export const serverMessageSchemas = {
  result: resultMessageSchema,
  state: stateMessageSchema,
  'letters.sync': lettersSyncMessageSchema,
  'pair.code': pairCodeMessageSchema,
  'pair.pending': pairPendingMessageSchema,
  'pair.revoked': pairRevokedMessageSchema,
  'action.received': actionReceivedMessageSchema,
  'action.ack': actionAckMessageSchema,
  'transport.closed': transportClosedMessageSchema,
} as const;

export type ServerMessageType = keyof typeof serverMessageSchemas;
export type ServerMessage = z.output<(typeof serverMessageSchemas)[ServerMessageType]>;
export type ResultMessage = z.output<typeof resultMessageSchema>;
export type StateMessage = z.output<typeof stateMessageSchema>;
export type LettersSyncMessage = z.output<typeof lettersSyncMessageSchema>;
export type PairCodeMessage = z.output<typeof pairCodeMessageSchema>;
export type PairPendingMessage = z.output<typeof pairPendingMessageSchema>;
export type ActionReceivedMessage = z.output<typeof actionReceivedMessageSchema>;
export type ActionAckMessage = z.output<typeof actionAckMessageSchema>;

export const serverMessageTypes = Object.keys(serverMessageSchemas) as ServerMessageType[];

function isServerMessageType(type: unknown): type is ServerMessageType {
  return typeof type === 'string' && Object.hasOwn(serverMessageSchemas, type);
}

/**
 * What a payload is to the client: a checked message of a known type; "other" for
 * anything that names no known type (a newer relay's, or no object at all), which
 * changes nothing; "malformed" for a known type that fails its schema, which is dropped.
 */
export function checkServerMessage(value: unknown): ServerMessage | 'other' | 'malformed' {
  if (typeof value !== 'object' || value === null || Array.isArray(value)) return 'other';
  const type = (value as { type?: unknown }).type;
  if (!isServerMessageType(type)) return 'other';
  const r = (serverMessageSchemas[type] as z.ZodType<ServerMessage>).safeParse(value);
  return r.success ? r.data : 'malformed';
}
