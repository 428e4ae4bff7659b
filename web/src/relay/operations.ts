// Every operation the client sends to the relay, with its limits. The pages build them with
// the builders (./builders) without `rid`; the manager page adds it when it sends.
import { z } from 'zod';
import { textUpTo, trimmedText, uuid } from './fields';
import {
  actionKinds,
  activityKeys,
  aiPurposes,
  avatarKeys,
  clientErrorCodes,
  colorKeys,
  diagnosticCategories,
  moodKeys,
  petCareKinds,
  petDecorations,
  petKinds,
  profileDurations,
} from './labels';
import {
  ACTION_TEXT_MAX,
  CHAT_TEXT_MAX,
  MEMORY_TEXT_MAX,
  NICKNAME_MAX,
  PET_NAME_MAX,
  SEARCH_QUERY_MAX,
  TASK_AGREEMENT_MAX,
  TASK_GOAL_MAX,
  TASK_SHARE_MAX,
} from './limits';
import { daySchema, drawingSchema, pairingCodeText, placeSchema } from './records';

const op = <N extends string, S extends z.ZodRawShape>(name: N, shape: S) =>
  z.object({ op: z.literal(name), ...shape });

// ---- Pairing ----
export const pairCreateOpSchema = op('pair.create', {});
export const pairRequestOpSchema = op('pair.request', { code: pairingCodeText });
export const pairConfirmOpSchema = op('pair.confirm', { requestId: uuid });
export const pairRejectOpSchema = op('pair.reject', { requestId: uuid });
export const pairCancelOpSchema = op('pair.cancel', {});
export const pairRevokeOpSchema = op('pair.revoke', {});

// ---- Presence and profile ----
export const dndSetOpSchema = op('dnd.set', { value: z.boolean() });
export const receiveSetOpSchema = op('receive.set', { value: z.boolean() });
export const profileSetOpSchema = op('profile.set', {
  profile: z.object({
    avatar: z.enum(avatarKeys),
    nickname: trimmedText(1, NICKNAME_MAX),
    color: z.enum(colorKeys),
    mood: z.enum(moodKeys),
    activity: z.enum(activityKeys),
  }),
  duration: z.literal(profileDurations),
});
export const profileQuickOpSchema = op('profile.quick', {
  mood: z.enum(moodKeys).optional(),
  activity: z.enum(activityKeys).optional(),
}).refine((m) => m.mood !== undefined || m.activity !== undefined, 'mood or activity');

// ---- Gestures and letters ----
export const actionSendOpSchema = op('action.send', {
  id: uuid,
  kind: z.enum(actionKinds),
  text: textUpTo(ACTION_TEXT_MAX).optional(),
  drawing: drawingSchema.optional(),
  replyTo: uuid.optional(),
});
export const actionAckOpSchema = op('action.ack', { id: uuid, phase: z.enum(['received', 'shown']) });
export const letterDeleteOpSchema = op('letter.delete', { id: uuid });

// ---- Days and place ----
export const dayAddOpSchema = op('day.add', { day: daySchema });
export const dayAcceptOpSchema = op('day.accept', { id: uuid });
export const dayRemoveOpSchema = op('day.remove', { id: uuid });
export const placeSetOpSchema = op('place.set', {
  place: placeSchema.and(z.object({ distance: z.literal(false) })),
});

// ---- Card game ----
export const gameCreateOpSchema = op('game.create', {});
export const gameRespondOpSchema = op('game.respond', { id: uuid, accept: z.boolean() });
export const gameCancelOpSchema = op('game.cancel', { id: uuid });
export const gameAnswerOpSchema = op('game.answer', {
  id: uuid,
  round: z.int().min(0).max(2),
  choice: z.int().min(0).max(3),
});

// ---- Shared room: consent, chat and AI ----
export const roomPreferencesOpSchema = op('room.preferences', { chatAI: z.boolean(), tasks: z.boolean() });
export const chatSendOpSchema = op('chat.send', { id: uuid, text: trimmedText(1, CHAT_TEXT_MAX) });
export const chatDeleteOpSchema = op('chat.delete', { id: uuid });
export const chatLocateOpSchema = op('chat.locate', { id: uuid });
export const chatSearchOpSchema = op('chat.search', { query: trimmedText(0, SEARCH_QUERY_MAX) });
export const aiAssistOpSchema = op('ai.assist', { purpose: z.enum(aiPurposes) });

// ---- Shared room: memories and icebreaker tasks ----
export const memoryProposeOpSchema = op('memory.propose', { text: trimmedText(1, MEMORY_TEXT_MAX) });
export const memoryAcceptOpSchema = op('memory.accept', { id: uuid });
export const memoryDeleteOpSchema = op('memory.delete', { id: uuid });
export const taskCreateOpSchema = op('task.create', { goal: trimmedText(1, TASK_GOAL_MAX) });
export const taskInviteOpSchema = op('task.invite', { id: uuid, goal: trimmedText(1, TASK_GOAL_MAX) });
export const taskRespondOpSchema = op('task.respond', { id: uuid, accept: z.boolean() });
export const taskTalkOpSchema = op('task.talk', { id: uuid, text: trimmedText(1, CHAT_TEXT_MAX) });
export const taskShareOpSchema = op('task.share', { id: uuid, text: trimmedText(1, TASK_SHARE_MAX) });
export const taskAgreeOpSchema = op('task.agree', { id: uuid, text: trimmedText(1, TASK_AGREEMENT_MAX) });
export const taskCloseOpSchema = op('task.close', { id: uuid });

// ---- Shared room: shared pet ----
export const petAdoptOpSchema = op('pet.adopt', { kind: z.enum(petKinds), name: trimmedText(1, PET_NAME_MAX) });
export const petRespondOpSchema = op('pet.respond', { accept: z.boolean() });
export const petCareOpSchema = op('pet.care', { kind: z.enum(petCareKinds) });
export const petDecorateOpSchema = op('pet.decorate', { decoration: z.enum(petDecorations) });
export const petPhotoOpSchema = op('pet.photo', {});

// ---- Service ----
export const diagnosticReportOpSchema = op('diagnostic.report', {
  category: z.enum(diagnosticCategories),
  traceId: z.string().optional(),
});
export const telemetryRecordOpSchema = op('telemetry.record', {
  id: uuid,
  event: z.literal('client.error'),
  code: z.enum(clientErrorCodes),
});

/** Every relay operation, keyed by its `op`, for checking a message before it is sent. */
export const operationSchemas = {
  'pair.create': pairCreateOpSchema,
  'pair.request': pairRequestOpSchema,
  'pair.confirm': pairConfirmOpSchema,
  'pair.reject': pairRejectOpSchema,
  'pair.cancel': pairCancelOpSchema,
  'pair.revoke': pairRevokeOpSchema,
  'dnd.set': dndSetOpSchema,
  'receive.set': receiveSetOpSchema,
  'profile.set': profileSetOpSchema,
  'profile.quick': profileQuickOpSchema,
  'action.send': actionSendOpSchema,
  'action.ack': actionAckOpSchema,
  'letter.delete': letterDeleteOpSchema,
  'day.add': dayAddOpSchema,
  'day.accept': dayAcceptOpSchema,
  'day.remove': dayRemoveOpSchema,
  'place.set': placeSetOpSchema,
  'game.create': gameCreateOpSchema,
  'game.respond': gameRespondOpSchema,
  'game.cancel': gameCancelOpSchema,
  'game.answer': gameAnswerOpSchema,
  'room.preferences': roomPreferencesOpSchema,
  'chat.send': chatSendOpSchema,
  'chat.delete': chatDeleteOpSchema,
  'chat.locate': chatLocateOpSchema,
  'chat.search': chatSearchOpSchema,
  'ai.assist': aiAssistOpSchema,
  'memory.propose': memoryProposeOpSchema,
  'memory.accept': memoryAcceptOpSchema,
  'memory.delete': memoryDeleteOpSchema,
  'task.create': taskCreateOpSchema,
  'task.invite': taskInviteOpSchema,
  'task.respond': taskRespondOpSchema,
  'task.talk': taskTalkOpSchema,
  'task.share': taskShareOpSchema,
  'task.agree': taskAgreeOpSchema,
  'task.close': taskCloseOpSchema,
  'pet.adopt': petAdoptOpSchema,
  'pet.respond': petRespondOpSchema,
  'pet.care': petCareOpSchema,
  'pet.decorate': petDecorateOpSchema,
  'pet.photo': petPhotoOpSchema,
  'diagnostic.report': diagnosticReportOpSchema,
  'telemetry.record': telemetryRecordOpSchema,
} as const;

export type OperationName = keyof typeof operationSchemas;
export type Operation<N extends OperationName = OperationName> = N extends OperationName
  ? z.input<(typeof operationSchemas)[N]>
  : never;
/** Any relay operation, as the pages build it. */
export type ClientOperation = Operation;

export const operationNames = Object.keys(operationSchemas) as OperationName[];

/** Checks a message against its operation's limits; the parsed (trimmed) message, or null. */
export function checkOperation(message: { op: string }): ClientOperation | null {
  if (!Object.hasOwn(operationSchemas, message.op)) return null;
  const schema: z.ZodType = operationSchemas[message.op as OperationName];
  const r = schema.safeParse(message);
  return r.success ? (r.data as ClientOperation) : null;
}
