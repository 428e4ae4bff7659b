// Rules of the room panel, as pure functions of the snapshot and the view state.
import type { TaskPhase } from '../relay/labels';
import { isLetter, ASSISTANT_SENDER } from '../relay/record-rules';
import type { ChatMessage, Memory, Room, Task } from '../relay/room-records';
import type { Snapshot } from '../relay/snapshot';

export type RoomTab = 'chat' | 'pet' | 'we';

export const roomTabs: ReadonlyArray<readonly [RoomTab, string]> = [
  ['chat', '聊天'],
  ['pet', '宠物'],
  ['we', '我们'],
];

/** The tab that holds a section the native side asks for. */
export function tabForSection(name: string): RoomTab {
  if (name === 'days' || name === 'we') return 'we';
  if (name === 'pet' || name === 'games') return 'pet';
  return 'chat';
}

/** Asking the AI needs the connection, a free assistant, both consents and a configured AI. */
export function aiAvailable(snapshot: Pick<Snapshot, 'connected'>, room: Room): boolean {
  return snapshot.connected && !room.busy && room.mine.chatAI && room.peer.chatAI && room.aiReady;
}

/** A partner's invitation waits for my answer. */
export function invitationPending(tasks: readonly Pick<Task, 'mine' | 'phase'>[]): boolean {
  return tasks.some((t) => !t.mine && t.phase === 'pending');
}

/** A letter in the mailbox that I have not opened yet. */
export function unreadLetter(snapshot: Pick<Snapshot, 'actions' | 'reads'>): boolean {
  const reads = new Set(snapshot.reads ?? []);
  return snapshot.actions.some((a) => isLetter(a.kind) && !reads.has(a.id));
}

export function senderName(message: Pick<ChatMessage, 'sender'>, self: string, peerNickname: string | undefined): string {
  if (message.sender === ASSISTANT_SENDER) return '小助手 · AI';
  if (message.sender === self) return '我';
  return peerNickname ? peerNickname : 'TA';
}

/** Mine and the assistant's may be deleted; the partner's never. */
export function deletable(message: Pick<ChatMessage, 'sender'>, self: string): boolean {
  return message.sender === self || message.sender === ASSISTANT_SENDER;
}

export function quotaText(room: Pick<Room, 'quota' | 'mine' | 'peer'>): string {
  const tail = room.mine.chatAI && room.peer.chatAI ? '回答与建议请结合实际情况确认。' : '双方在「我们」的AI授权中开启后可使用。';
  return `AI共同额度：今天 ${room.quota.used}/${room.quota.limit} 次。${tail}`;
}

/** The last chat message sent, until its echo shows up in the room's chat. */
export interface PendingChat {
  id: string;
  text: string;
  /** The composer's text when it was sent: only that is cleared by the echo. */
  typed: string;
  /** A snapshot after the send showed its failure or a lost connection: the echo may never come. */
  failed: boolean;
}

/** Whether my sent message is back in the chat. */
export function chatEchoed(pending: PendingChat, room: Pick<Room, 'chat' | 'self'>): boolean {
  return room.chat.some((m) => m.sender === room.self && m.id === pending.id);
}

/**
 * The composer's text is on its way: "发送" waits for its echo, so a double click posts it
 * once. A failed send lets it go again, and so does an edited text.
 */
export function chatOnItsWay(pending: PendingChat | null, chatText: string): boolean {
  return pending !== null && !pending.failed && chatText === pending.typed;
}

/**
 * What a snapshot after a send says of it when its echo is not there: this send's own failure,
 * or no connection. An error of another operation, or one older than the send, is no answer.
 */
export function chatSendFailed(snapshot: Pick<Snapshot, 'failure' | 'connected'>, pending: Pick<PendingChat, 'id'>): boolean {
  const failure = snapshot.failure;
  return (failure?.op === 'chat.send' && failure.id === pending.id) || !snapshot.connected;
}

/** My last memory proposal, until a memory of mine with its text shows up in the room. */
export interface PendingMemory {
  /** The box's text as proposed. */
  text: string;
  /** Ids of my memories that already held this text when it was proposed: they are no answer. */
  known: string[];
}

// The relay trims a proposal before it stores it.
const myMemoriesWith = (text: string, room: Pick<Room, 'memories' | 'self'>) =>
  room.memories.filter((m) => m.creator === room.self && m.text === text.trim());

export function pendingMemory(text: string, room: Pick<Room, 'memories' | 'self'>): PendingMemory {
  return { text, known: myMemoriesWith(text, room).map((m) => m.id) };
}

/** Whether my proposal is back in the room as a new memory of mine. */
export function memoryProposed(pending: PendingMemory, room: Pick<Room, 'memories' | 'self'>): boolean {
  return myMemoriesWith(pending.text, room).some((m) => !pending.known.includes(m.id));
}

export function memoryStateText(memory: Pick<Memory, 'accepted' | 'creator'>, self: string): string {
  if (memory.accepted) return '双方已确认';
  return memory.creator === self ? '等TA确认' : 'TA邀请你确认';
}

export const taskPhaseLabels: Readonly<Record<TaskPhase, string>> = {
  draft: '准备委托',
  pending: '等TA接受',
  active: '交流中',
  declined: 'TA暂时不想聊',
  closed: '已结束',
  agreed: '形成小约定',
};

/** The task the card shows: the selected one while it is listed, else the first. */
export function shownTask(tasks: readonly Task[], selected: string | null): Task | undefined {
  return tasks.find((t) => t.id === selected) ?? tasks[0];
}

/** The starter talks while drafting; both talk while the task is active. */
export function mayTalk(task: Pick<Task, 'mine' | 'phase'>): boolean {
  return (task.phase === 'draft' && task.mine) || task.phase === 'active';
}

export function taskEnded(task: Pick<Task, 'phase'>): boolean {
  return task.phase === 'closed' || task.phase === 'agreed' || task.phase === 'declined';
}

export const isBlank = (text: string) => text.trim() === '';
