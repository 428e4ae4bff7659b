// Test helpers for the room's views: a paired snapshot with a room, and a rendered room panel
// whose sends go to a stand-in shell.
import { render } from '@testing-library/preact';
import type { ComponentChildren } from 'preact';
import { fakeShell } from '../panel/shell.fixture';
import type { FakeShellOptions } from '../panel/shell.fixture';
import type { ChatMessage, Memory, Room, Task } from '../relay/room-records';
import { initialSnapshot } from '../relay/snapshot';
import type { Snapshot } from '../relay/snapshot';
import type { RoomParts } from './parts';
import { RoomPanel } from './RoomPanel';

export const SELF = 'user-me';
export const PEER = 'user-peer';
export const T0 = Date.UTC(2024, 2, 14, 1, 5); // 3/14 09:05 in Shanghai

/** A UUID whose first group is the number given. */
export const uid = (n: number) => `${String(n).padStart(8, '0')}-1111-4111-8111-111111111111`;

export function makeRoom(extra: Partial<Room> = {}): Room {
  return {
    self: SELF,
    mine: { chatAI: true, tasks: true },
    peer: { chatAI: true, tasks: true },
    aiReady: true,
    quota: { used: 3, limit: 20 },
    busy: false,
    chat: [],
    memories: [],
    tasks: [],
    ...extra,
  };
}

export function message(n: number, sender: string, text: string, extra: Partial<ChatMessage> = {}): ChatMessage {
  return { id: uid(n), sender, text, at: T0, citations: [], ...extra };
}

export function memory(n: number, text: string, creator: string, accepted = false): Memory {
  return { id: uid(n), text, creator, accepted };
}

export function task(n: number, extra: Partial<Task> = {}): Task {
  return { id: uid(n), mine: true, phase: 'draft', goal: '想重新开口', at: T0, turns: [], shares: [], ...extra };
}

/** Connected and paired, with the given room (none when null). */
export function roomSnapshot(room: Room | null = makeRoom(), extra: Partial<Snapshot> = {}): Snapshot {
  return {
    ...initialSnapshot('https://r.example'),
    connected: true,
    paired: { id: 'pair-1', peerId: PEER },
    peerProfile: { avatar: 'cloud', nickname: '阿云', color: 'sage', mood: 'happy', activity: 'free', expires: 0, updated: 0 },
    ...(room ? { room } : {}),
    ...extra,
  };
}

export interface RoomRenderOptions extends FakeShellOptions {
  parts?: Partial<RoomParts>;
  letters?: ComponentChildren;
}

export function renderRoom(snapshot: Snapshot, options: RoomRenderOptions = {}) {
  const shell = fakeShell(options);
  const letters = options.letters ?? <div data-marker="letters" id="inbox" />;
  const ui = (s: Snapshot) => (
    <RoomPanel
      snapshot={s}
      send={(m) => void shell.deps.send(m).catch(() => undefined)}
      profileName="default"
      deps={shell.deps}
      letters={letters}
      parts={options.parts}
    />
  );
  const view = render(ui(snapshot));
  return {
    ...view,
    shell,
    /** A new snapshot, as the panel page hands it down. */
    update: (next: Snapshot) => view.rerender(ui(next)),
    /** The control messages sent so far. */
    sent: () => shell.sent,
    last: () => shell.sent.at(-1),
  };
}
