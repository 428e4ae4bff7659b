// The exact shapes the views send, and the only way an operation is made. Their types come
// from the operations' schemas (./operations), which the tests hold every builder to; no
// schema runs here, so the views that build messages paint without the schema library.
import type { actionKinds, petCareKinds, petDecorations, petKinds } from './labels';
import type { AiPurpose, ClientErrorCode, DiagnosticCategory, ProfileDuration } from './labels';
import type { ClientOperation, Operation, OperationName } from './operations';
import type { Day, Drawing, Profile } from './records';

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

// ---- Builders ----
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
