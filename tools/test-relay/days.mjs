// The pair's shared days: one partner adds a day, the other accepts it, and
// either removes it.
import { randomUUID } from 'node:crypto';
import { day, refuse, uuid } from './checks.mjs';
import { dropDaySuggestion } from './room.mjs';

const DAY_LIMIT = 50;

/** The days' operations; each one reaches both partners with a fresh state. */
export function dayOps() {
  return {
    'day.add': {
      fields: { day },
      run(u, m, pair) {
        if (pair.days.length >= DAY_LIMIT) refuse('ROOM_LIMIT');
        pair.days.push({ ...m.day, id: randomUUID(), accepted: false, creator: u.id });
        dropDaySuggestion(pair.room, u.id, m.day);
      },
    },
    'day.accept': {
      fields: { id: uuid },
      run(u, m, pair) {
        const stored = pair.days.find((d) => d.id === m.id);
        if (!stored || stored.accepted || stored.creator === u.id) refuse('ROOM_INVALID');
        stored.accepted = true;
      },
    },
    'day.remove': {
      fields: { id: uuid },
      run(u, m, pair) {
        if (!pair.days.some((d) => d.id === m.id)) refuse('ROOM_INVALID');
        pair.days = pair.days.filter((d) => d.id !== m.id);
      },
    },
  };
}
