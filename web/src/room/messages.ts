// The room's control messages whose texts go out as typed: the relay trims them itself,
// and the views compare what comes back with what was typed.
import type { ControlMessage } from '../control';

export const chatSearchAsTyped = (query: string): ControlMessage => ({ op: 'chat.search', query });
export const memoryProposeAsTyped = (text: string): ControlMessage => ({ op: 'memory.propose', text });
export const taskCreateAsTyped = (goal: string): ControlMessage => ({ op: 'task.create', goal });
export const taskInviteAsTyped = (id: string, goal: string): ControlMessage => ({ op: 'task.invite', id, goal });
export const taskTalkAsTyped = (id: string, text: string): ControlMessage => ({ op: 'task.talk', id, text });
export const taskShareAsTyped = (id: string, text: string): ControlMessage => ({ op: 'task.share', id, text });
export const taskAgreeAsTyped = (id: string, text: string): ControlMessage => ({ op: 'task.agree', id, text });
