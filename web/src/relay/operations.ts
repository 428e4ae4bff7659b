// Every operation the client sends to the relay, and the ones the manager page keeps.
// The pages build these without `rid`; the manager page adds it when it sends.
import { z } from 'zod';
import { textUpTo, trimmedText, uuid } from './fields';
import {
  actionKinds,
  activityKeys,
  avatarKeys,
  colorKeys,
  moodKeys,
  petCareKinds,
  petDecorations,
  petKinds,
} from './labels';
import { ACTION_TEXT_MAX, NICKNAME_MAX, daySchema, drawingSchema, pairingCodeText, placeSchema } from './records';
import type { Day, Drawing, Profile } from './records';
import { CHAT_TEXT_MAX, MEMORY_TEXT_MAX, PET_NAME_MAX, TASK_GOAL_MAX } from './room-records';

export const SEARCH_QUERY_MAX = 100;
export const TASK_SHARE_MAX = 500;
export const TASK_AGREEMENT_MAX = 300;
export const profileDurations = [30, 60, 120, 480] as const;
export const aiPurposes = ['memory', 'dates', 'recall'] as const;
export const diagnosticCategories = ['connection', 'message', 'game', 'display', 'other'] as const;
export const clientErrorCodes = ['CLIENT_ERROR', 'UNHANDLED_REJECTION'] as const;

export type ProfileDuration = (typeof profileDurations)[number];
export type AiPurpose = (typeof aiPurposes)[number];
export type DiagnosticCategory = (typeof diagnosticCategories)[number];
export type ClientErrorCode = (typeof clientErrorCodes)[number];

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

// ---- Local operations: handled by the manager page, never sent to the relay ----

export const localOperations = [
  'native.toggle',
  'native.reconnect',
  'native.diagnostics',
  'server.change',
  'ui.read',
  'ui.shown',
  'ui.client.error',
  'ui.telemetry',
] as const;
export type LocalOperationName = (typeof localOperations)[number];

export function isLocalOperation(name: string): name is LocalOperationName {
  return (localOperations as readonly string[]).includes(name);
}

export type LocalOperation =
  | { op: 'native.toggle' }
  | { op: 'native.reconnect' }
  | { op: 'native.diagnostics' }
  | { op: 'server.change'; server: string }
  | { op: 'ui.read'; id: string }
  | { op: 'ui.shown'; id: string }
  | { op: 'ui.client.error'; code: ClientErrorCode }
  | { op: 'ui.telemetry'; event: string };

/** What the pages and the native menu hand to the manager page. */
export type TypedControlMessage = ClientOperation | LocalOperation;

/** A relay operation on the wire, with the request id the manager page adds. */
export type OutgoingMessage = ClientOperation & { rid: string };

export function withRid<M extends { op: string }>(message: M, rid: string): M & { rid: string } {
  return { ...message, rid };
}

// ---- Builders: the exact shapes the views send, and the only way an operation is made ----
// Texts that the user typed go out as typed (the relay trims them, and the views compare
// what comes back with what was typed); the chat text, a day's title and the shared
// pet's name go out trimmed.

type Op<N extends OperationName> = Operation<N>;

export const pairCreate = (): Op<'pair.create'> => ({ op: 'pair.create' });
export const pairRequest = (code: string): Op<'pair.request'> => ({ op: 'pair.request', code });
export const pairConfirm = (requestId: string): Op<'pair.confirm'> => ({ op: 'pair.confirm', requestId });
export const pairReject = (requestId: string): Op<'pair.reject'> => ({ op: 'pair.reject', requestId });
export const pairCancel = (): Op<'pair.cancel'> => ({ op: 'pair.cancel' });
export const pairRevoke = (): Op<'pair.revoke'> => ({ op: 'pair.revoke' });

export const dndSet = (value: boolean): Op<'dnd.set'> => ({ op: 'dnd.set', value });
export const receiveSet = (value: boolean): Op<'receive.set'> => ({ op: 'receive.set', value });

/** The profile fields that "profile.set" carries: everything but the times. */
export type ProfileFields = Omit<Profile, 'expires' | 'updated'>;

export function profileSet(profile: ProfileFields, duration: ProfileDuration): Op<'profile.set'> {
  return {
    op: 'profile.set',
    profile: {
      avatar: profile.avatar ?? 'cloud',
      nickname: profile.nickname,
      color: profile.color,
      mood: profile.mood,
      activity: profile.activity,
    },
    duration,
  };
}

export type QuickStatus =
  | { mood: Profile['mood']; activity?: Profile['activity'] }
  | { mood?: Profile['mood']; activity: Profile['activity'] };

export function profileQuick(status: QuickStatus): Op<'profile.quick'> {
  const message: Op<'profile.quick'> = { op: 'profile.quick' };
  if (status.mood !== undefined) message.mood = status.mood;
  if (status.activity !== undefined) message.activity = status.activity;
  return message;
}

export interface ActionDraft {
  id: string;
  kind: (typeof actionKinds)[number];
  text?: string;
  drawing?: Drawing;
  replyTo?: string;
}

/** Only the fields that are given travel; the care grid sends `id` and `kind` alone. */
export function actionSend(draft: ActionDraft): Op<'action.send'> {
  const message: Op<'action.send'> = { op: 'action.send', id: draft.id, kind: draft.kind };
  if (draft.text !== undefined) message.text = draft.text;
  if (draft.drawing !== undefined) message.drawing = draft.drawing;
  if (draft.replyTo !== undefined) message.replyTo = draft.replyTo;
  return message;
}

export const actionAck = (id: string, phase: 'received' | 'shown'): Op<'action.ack'> => ({
  op: 'action.ack',
  id,
  phase,
});
export const letterDelete = (id: string): Op<'letter.delete'> => ({ op: 'letter.delete', id });

export function dayAdd(day: Day): Op<'day.add'> {
  return {
    op: 'day.add',
    day: { title: day.title.trim(), date: day.date, kind: day.kind, annual: day.annual, remind: day.remind },
  };
}
export const dayAccept = (id: string): Op<'day.accept'> => ({ op: 'day.accept', id });
export const dayRemove = (id: string): Op<'day.remove'> => ({ op: 'day.remove', id });

/** The client never shares distance. */
export const placeSet = (cityId: string | null, weather: boolean): Op<'place.set'> => ({
  op: 'place.set',
  place: { cityId, weather, distance: false },
});

export const gameCreate = (): Op<'game.create'> => ({ op: 'game.create' });
export const gameRespond = (id: string, accept: boolean): Op<'game.respond'> => ({ op: 'game.respond', id, accept });
export const gameCancel = (id: string): Op<'game.cancel'> => ({ op: 'game.cancel', id });
export const gameAnswer = (id: string, round: number, choice: number): Op<'game.answer'> => ({
  op: 'game.answer',
  id,
  round,
  choice,
});

export const roomPreferences = (chatAI: boolean, tasks: boolean): Op<'room.preferences'> => ({
  op: 'room.preferences',
  chatAI,
  tasks,
});
export const chatSend = (id: string, text: string): Op<'chat.send'> => ({ op: 'chat.send', id, text: text.trim() });
export const chatDelete = (id: string): Op<'chat.delete'> => ({ op: 'chat.delete', id });
export const chatLocate = (id: string): Op<'chat.locate'> => ({ op: 'chat.locate', id });
export const chatSearch = (query: string): Op<'chat.search'> => ({ op: 'chat.search', query });
export const aiAssist = (purpose: AiPurpose): Op<'ai.assist'> => ({ op: 'ai.assist', purpose });

export const memoryPropose = (text: string): Op<'memory.propose'> => ({ op: 'memory.propose', text });
export const memoryAccept = (id: string): Op<'memory.accept'> => ({ op: 'memory.accept', id });
export const memoryDelete = (id: string): Op<'memory.delete'> => ({ op: 'memory.delete', id });
export const taskCreate = (goal: string): Op<'task.create'> => ({ op: 'task.create', goal });
export const taskInvite = (id: string, goal: string): Op<'task.invite'> => ({ op: 'task.invite', id, goal });
export const taskRespond = (id: string, accept: boolean): Op<'task.respond'> => ({ op: 'task.respond', id, accept });
export const taskTalk = (id: string, text: string): Op<'task.talk'> => ({ op: 'task.talk', id, text });
export const taskShare = (id: string, text: string): Op<'task.share'> => ({ op: 'task.share', id, text });
export const taskAgree = (id: string, text: string): Op<'task.agree'> => ({ op: 'task.agree', id, text });
export const taskClose = (id: string): Op<'task.close'> => ({ op: 'task.close', id });

export const petAdopt = (kind: (typeof petKinds)[number], name: string): Op<'pet.adopt'> => ({
  op: 'pet.adopt',
  kind,
  name: name.trim(),
});
export const petRespond = (accept: boolean): Op<'pet.respond'> => ({ op: 'pet.respond', accept });
export const petCare = (kind: (typeof petCareKinds)[number]): Op<'pet.care'> => ({ op: 'pet.care', kind });
export const petDecorate = (decoration: (typeof petDecorations)[number]): Op<'pet.decorate'> => ({
  op: 'pet.decorate',
  decoration,
});
export const petPhoto = (): Op<'pet.photo'> => ({ op: 'pet.photo' });

/** `traceId` travels only when the snapshot has one. */
export function diagnosticReport(category: DiagnosticCategory, traceId?: string): Op<'diagnostic.report'> {
  const message: Op<'diagnostic.report'> = { op: 'diagnostic.report', category };
  if (traceId) message.traceId = traceId;
  return message;
}
export const telemetryRecord = (id: string, code: ClientErrorCode): Op<'telemetry.record'> => ({
  op: 'telemetry.record',
  id,
  event: 'client.error',
  code,
});

// Local operations.
export const nativeToggle = (): LocalOperation => ({ op: 'native.toggle' });
export const nativeReconnect = (): LocalOperation => ({ op: 'native.reconnect' });
export const nativeDiagnostics = (): LocalOperation => ({ op: 'native.diagnostics' });
export const serverChange = (server: string): LocalOperation => ({ op: 'server.change', server });
export const uiRead = (id: string): LocalOperation => ({ op: 'ui.read', id });
export const uiShown = (id: string): LocalOperation => ({ op: 'ui.shown', id });
export const uiClientError = (code: ClientErrorCode): LocalOperation => ({ op: 'ui.client.error', code });
export const uiTelemetry = (event: string): LocalOperation => ({ op: 'ui.telemetry', event });
