// What the relay (and, for "transport.closed", the native side) sends to the manager page,
// checked where it enters: a record that fails its schema is left out of its list, and a
// message that still fails is dropped whole, so one bad record never reaches the pages.
import { z } from 'zod';
import { relayId, textUpTo, time } from './fields';
import { actionSchema, pairRequestSchema, pairingCodeText, pairingSchema, profileSchema, storedDaySchema, weatherDataSchema } from './records';
import {
  CARE_KINDS_KEPT,
  CARE_USERS_KEPT,
  CHAT_KEPT,
  CITATIONS_KEPT,
  CITY_ID_MAX,
  CODE_MAX,
  DAYS_KEPT,
  FAILURES_PER_MESSAGE,
  LETTERS_KEPT,
  MEMORIES_KEPT,
  PET_PHOTOS_KEPT,
  SUGGESTIONS_KEPT,
  SYNC_MARKS_KEPT,
  TASKS_KEPT,
  TASK_SHARES_KEPT,
  TASK_TURNS_KEPT,
  TRACE_ID_MAX,
} from './limits';
import { absentWhenNull, latestOf, listOf, mapOf, namedEntriesFirst, newestOf, readMessage, textCutTo } from './bounded';
import {
  chatMessageSchema,
  gameSchema,
  memorySchema,
  petCareKindSchema,
  petPhotoSchema,
  roomSchema,
  sharedPetSchema,
  suggestionSchema,
  taskSchema,
} from './room-records';

/** The `rid` of the result that answers the opening auth message. */
export const AUTH_RID = 'auth';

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

// A message's citations are buttons in the order given: the first are kept.
const receivedChatMessageSchema = chatMessageSchema.extend({ citations: listOf(relayId, CITATIONS_KEPT) });

const receivedPetSchema = sharedPetSchema.extend({
  care: mapOf(relayId, newestOf(petCareKindSchema, CARE_KINDS_KEPT), CARE_USERS_KEPT),
  photos: latestOf(petPhotoSchema, PET_PHOTOS_KEPT).optional(),
});

const receivedRoomSchema = roomSchema.extend({
  chat: newestOf(receivedChatMessageSchema, CHAT_KEPT),
  search: newestOf(receivedChatMessageSchema, CHAT_KEPT).optional(),
  memories: newestOf(memorySchema, MEMORIES_KEPT),
  tasks: latestOf(receivedTaskSchema, TASKS_KEPT),
  suggestions: newestOf(suggestionSchema, SUGGESTIONS_KEPT).optional(),
  pet: receivedPetSchema.optional(),
});

// The relay adds each id as it happens: the newest last.
const marks = newestOf(relayId, SYNC_MARKS_KEPT);

/**
 * The shared pet's care, when it is past its bound, is cut to the entries that the pet
 * section reads: mine (the room's `self`) and the partner's (the pairing's `peerId`; the
 * pet's `creator` is one of the two when no pairing is named).
 */
const careOfThePair = {
  map: ['room', 'pet', 'care'],
  keys: [
    ['room', 'self'],
    ['paired', 'peerId'],
    ['room', 'pet', 'creator'],
  ],
  count: CARE_USERS_KEPT,
};

// A result settles a request, so it is kept whatever its texts hold: a long code is cut (the
// failure is still told) and a long trace id or problem number is left out (cut, it would
// name nothing). Only a long rid drops it, and no request has one.
const absentWhenLonger = (max: number) => textUpTo(max).optional().catch(undefined);

export const resultMessageSchema = z.object({
  type: z.literal('result'),
  rid: relayId,
  ok: z.boolean(),
  /** The failure code when `ok` is false. */
  error: textCutTo(CODE_MAX).optional(),
  /** The relay's trace id of a failure. */
  traceId: absentWhenLonger(TRACE_ID_MAX),
  /** In the result of "action.send". */
  phase: z.enum(['stored', 'accepted']).optional(),
  /** In the result of "diagnostic.report": the problem number. */
  ticket: absentWhenLonger(TRACE_ID_MAX),
});

export const stateMessageSchema = namedEntriesFirst(
  careOfThePair,
  z.object({
    type: z.literal('state'),
    dnd: z.boolean(),
    receive: z.boolean(),
    paired: absentWhenNull(pairingSchema),
    profile: profileSchema,
    days: absentWhenNull(newestOf(storedDaySchema, DAYS_KEPT)),
    peerProfile: absentWhenNull(profileSchema),
    place: absentWhenNull(receivedPlaceSchema),
    peerPlace: absentWhenNull(receivedPlaceSchema),
    game: absentWhenNull(gameSchema),
    room: absentWhenNull(receivedRoomSchema),
    peerOnline: z.boolean().optional(),
    peerAvailable: z.boolean().optional(),
  }),
);

export const lettersSyncMessageSchema = z.object({
  type: z.literal('letters.sync'),
  actions: newestOf(actionSchema, LETTERS_KEPT),
  reads: absentWhenNull(marks),
  replied: absentWhenNull(marks),
});

export const pairCodeMessageSchema = z.object({
  type: z.literal('pair.code'),
  code: absentWhenNull(pairingCodeText),
  expires: time.optional(),
});

export const pairPendingMessageSchema = z.object({
  type: z.literal('pair.pending'),
  request: absentWhenNull(pairRequestSchema),
  /** "rejected" or "expired" when a request ended that way; other reasons only replace the request. */
  reason: textCutTo(CODE_MAX).optional(),
});

export const pairRevokedMessageSchema = z.object({ type: z.literal('pair.revoked') });

export const actionReceivedMessageSchema = z.object({ type: z.literal('action.received'), action: actionSchema });

export const actionAckMessageSchema = z.object({
  type: z.literal('action.ack'),
  id: relayId,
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
  const r = readMessage(serverMessageSchemas[type] as z.ZodType<ServerMessage>, value, FAILURES_PER_MESSAGE);
  return r.success ? r.data : 'malformed';
}
