// For tests and harness pages: a room as the relay first shares it.
import type { Room } from '../relay/room-records';

/** Both consents off, no AI, nothing of the quota used and nothing said yet. */
export function quietRoom(extra: Partial<Room> = {}): Room {
  return {
    self: 'me',
    mine: { chatAI: false, tasks: false },
    peer: { chatAI: false, tasks: false },
    aiReady: false,
    quota: { used: 0, limit: 20 },
    busy: false,
    chat: [],
    memories: [],
    tasks: [],
    ...extra,
  };
}
