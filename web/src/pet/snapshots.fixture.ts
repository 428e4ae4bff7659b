// Snapshots and actions for the pet page's tests.
import { defaultProfile } from '../relay/record-rules';
import type { Action, Profile, StoredDay } from '../relay/records';
import type { Task } from '../relay/room-records';
import { initialSnapshot } from '../relay/snapshot';
import type { Snapshot } from '../relay/snapshot';

export const PAIR = 'pair-1';
export const HOUR_MS = 3_600_000;

let serial = 0;
/** A fresh id in the UUID shape. */
export function nextId(): string {
  serial += 1;
  return `00000000-0000-4000-8000-${String(serial).padStart(12, '0')}`;
}

export function action(kind: string, fields: Partial<Action> = {}): Action {
  const at = fields.at ?? Date.now();
  return { id: nextId(), pairId: PAIR, kind: kind as Action['kind'], at, expires: at + HOUR_MS, ...fields };
}

/** Connected, paired, receiving, with both profiles. */
export function live(fields: Partial<Snapshot> = {}): Snapshot {
  return {
    ...initialSnapshot('https://relay.example'),
    connected: true,
    paired: { id: PAIR, peerId: 'peer' },
    profile: defaultProfile(),
    peerProfile: { ...defaultProfile(), mood: 'miss', activity: 'focus' },
    ...fields,
  };
}

export function profile(fields: Partial<Profile>): Profile {
  return { ...defaultProfile(), ...fields };
}

export function day(fields: Partial<StoredDay>): StoredDay {
  return {
    id: nextId(),
    title: '见面',
    date: '2025-06-12',
    kind: 'meet',
    annual: false,
    remind: 1,
    accepted: true,
    creator: 'peer',
    ...fields,
  };
}

export function task(fields: Partial<Task>): Task {
  return { id: nextId(), mine: false, phase: 'pending', goal: '一起做饭', at: 0, turns: [], shares: [], ...fields };
}

export function roomWith(tasks: Task[]): Snapshot['room'] {
  return {
    self: 'me',
    mine: { chatAI: false, tasks: true },
    peer: { chatAI: false, tasks: true },
    aiReady: false,
    quota: { used: 0, limit: 20 },
    busy: false,
    chat: [],
    memories: [],
    tasks,
  };
}
