import { describe, expect, it } from 'vitest';
import { checkServerMessage } from './server-messages';
import { latestOf, listOf, newestOf } from './bounded';
import { CARE_KINDS_KEPT, CHAT_KEPT, CITATIONS_KEPT, DAYS_KEPT, LETTERS_KEPT, SYNC_MARKS_KEPT } from './limits';
import type { Room } from './room-records';
import { z } from 'zod';

describe('server messages', () => {
  it.each([
    ['result', { type: 'result', rid: 'r', ok: true }],
    ['state', { type: 'state', dnd: false, receive: true, paired: null, profile: { nickname: 'a', color: 'peach', mood: 'normal', activity: 'free', expires: 0, updated: 0 } }],
    ['letters.sync', { type: 'letters.sync', actions: [], reads: [] }],
    ['pair.code', { type: 'pair.code', code: '01234567', expires: 1 }],
    ['pair.pending', { type: 'pair.pending', request: null }],
    ['pair.revoked', { type: 'pair.revoked' }],
    ['action.ack', { type: 'action.ack', id: 'a', phase: 'shown' }],
    ['transport.closed', { type: 'transport.closed' }],
  ])('takes a well-formed %s message', (type, message) => {
    expect(checkServerMessage(message)).toMatchObject({ type });
  });

  it('leaves out members that no message has', () => {
    expect(checkServerMessage({ type: 'pair.revoked', extra: 'x'.repeat(10) })).toEqual({ type: 'pair.revoked' });
  });

  it.each([
    ['an unknown type', { type: 'room.updated' }],
    ['the greeting the native side keeps', { type: 'auth.challenge', nonce: 'n' }],
    ['a type in other case', { type: 'STATE' }],
    ['a type that is no text', { type: 3 }],
    ['no type', { rid: 'x' }],
    ['an inherited name', { type: 'constructor' }],
    ['null', null],
    ['an array', [{ type: 'state' }]],
    ['a text', 'state'],
  ])('passes over %s as a message of no known type', (_name, value) => {
    expect(checkServerMessage(value)).toBe('other');
  });

  it.each([
    ['a result whose ok is a text', { type: 'result', rid: 'r', ok: 'true' }],
    ['a state without a profile', { type: 'state', dnd: false, receive: true }],
    ['an action.received with a null kind', { type: 'action.received', action: { id: 'x', kind: null } }],
    ['a letters.sync whose actions are no list', { type: 'letters.sync', actions: null, reads: [] }],
  ])('calls %s malformed', (_name, value) => {
    expect(checkServerMessage(value)).toBe('malformed');
  });

  it.each([
    ['fewer than its bound', 10, [1, 3, 4]],
    ['more than its bound: the first', 2, [1, 3]],
  ])('a list keeps the items that pass, in their order: %s', (_name, count, kept) => {
    expect(listOf(z.number(), count).parse([1, 'two', 3, null, 4])).toEqual(kept);
  });

  it.each([
    ['fewer than asked', [1, 2], [1, 2]],
    ['as many as asked', [1, 2, 3], [1, 2, 3]],
    ['more than asked: the newest, in their order', [1, 2, 3, 4, 5], [3, 4, 5]],
    ['bad items do not count', [1, 2, 'x', 3, null], [1, 2, 3]],
    ['none', [], []],
  ])('the newest of a list: %s', (_name, items, kept) => {
    expect(newestOf(z.number(), 3).parse(items)).toEqual(kept);
  });

  it("keeps the newest messages of a room's chat and search up to the kept number", () => {
    const message = (i: number) => ({ id: `m${i}`, sender: 'a', text: `${i}`, at: i, citations: [] });
    const many = Array.from({ length: CHAT_KEPT + 500 }, (_, i) => message(i));
    const room = { self: 'a', mine: { chatAI: false, tasks: false }, peer: { chatAI: false, tasks: false }, aiReady: true, quota: { used: 0, limit: 20 }, busy: false, chat: many, search: many, memories: [], tasks: [] };
    const checked = checkServerMessage({ type: 'state', dnd: false, receive: true, profile: { nickname: 'a', color: 'peach', mood: 'normal', activity: 'free', expires: 0, updated: 0 }, room });
    if (checked === 'other' || checked === 'malformed' || checked.type !== 'state') throw new Error('the state was refused');
    for (const list of [checked.room!.chat, checked.room!.search!]) {
      expect(list).toHaveLength(CHAT_KEPT);
      expect(list[0].id).toBe('m500');
      expect(list.at(-1)!.id).toBe(`m${CHAT_KEPT + 499}`);
    }
  });

  it("keeps the newest letters of a sync up to the kept number, the bad ones not counted", () => {
    const id = (i: number) => `00000000-0000-4000-8000-${String(i).padStart(12, '0')}`;
    const letter = (i: number) => ({ id: id(i), pairId: 'p', kind: 'note', text: `${i}`, at: 1_700_000_000_000 + i, expires: 1_800_000_000_000 });
    const actions = [...Array.from({ length: LETTERS_KEPT + 50 }, (_, i) => letter(i)), { id: 'bad', kind: null }];
    const checked = checkServerMessage({ type: 'letters.sync', actions, reads: [] });
    if (checked === 'other' || checked === 'malformed' || checked.type !== 'letters.sync') throw new Error('the sync was refused');
    expect(checked.actions).toHaveLength(LETTERS_KEPT);
    expect(checked.actions[0].id).toBe(id(50));
    expect(checked.actions.at(-1)!.id).toBe(id(LETTERS_KEPT + 49));
  });

  it('keeps the newest shared days of a state up to the kept number, the bad ones not counted', () => {
    const day = (i: number) => ({ id: `d${i}`, title: `第 ${i} 天`, date: '2030-05-20', kind: 'anniversary', annual: true, remind: 3, accepted: true, creator: 'a' });
    const days = [...Array.from({ length: DAYS_KEPT + 30 }, (_, i) => day(i)), { id: 'bad', title: null }];
    const profile = { nickname: 'a', color: 'peach', mood: 'normal', activity: 'free', expires: 0, updated: 0 };
    const checked = checkServerMessage({ type: 'state', dnd: false, receive: true, profile, days });
    if (checked === 'other' || checked === 'malformed' || checked.type !== 'state') throw new Error('the state was refused');
    expect(checked.days).toHaveLength(DAYS_KEPT);
    expect(checked.days![0].id).toBe('d30');
    expect(checked.days!.at(-1)!.id).toBe(`d${DAYS_KEPT + 29}`);
  });

  const timed = (at: unknown) => ({ at });
  it.each([
    ['fewer than asked, in their order', [3, 1, 2], [3, 1, 2]],
    ['as many as asked', [3, 1, 2, 5], [3, 1, 2, 5]],
    ['more than asked: the latest, in the order given', [9, 1, 5, 2, 7, 3], [9, 5, 7, 3]],
    ['newest first', [6, 5, 4, 3, 2, 1], [6, 5, 4, 3]],
    ['of equal times the later in the list', [1, 1, 1, 1, 1, 1], [1, 1, 1, 1]],
    ['without a time: not kept', [1, 'x', 2, null, 3, 4, 5], [2, 3, 4, 5]],
  ])('the latest of a list by time: %s', (_name, times, kept) => {
    const items = times.map((t) => (t === null ? null : timed(t)));
    const withTime = z.object({ at: z.number() });
    expect(latestOf(withTime, 4).parse(items).map((i) => i.at)).toEqual(kept);
  });

  const profile = { nickname: 'a', color: 'peach', mood: 'normal', activity: 'free', expires: 0, updated: 0 };
  const baseRoom = { self: 'a', mine: { chatAI: false, tasks: false }, peer: { chatAI: false, tasks: false }, aiReady: true, quota: { used: 0, limit: 20 }, busy: false, chat: [], memories: [], tasks: [] };
  const checkedRoom = (fields: Record<string, unknown>): Room => {
    const checked = checkServerMessage({ type: 'state', dnd: false, receive: true, profile, room: { ...baseRoom, ...fields } });
    if (checked === 'other' || checked === 'malformed' || checked.type !== 'state' || !checked.room) throw new Error('the state was refused');
    return checked.room;
  };
  const T0 = 1_700_000_000_000;
  const memory = (i: number) => ({ id: `m${i}`, text: `第 ${i} 件事`, accepted: true, creator: 'a' });
  const suggestion = (i: number) => ({ kind: 'memory', text: `建议 ${i}`, sources: ['00000000-0000-4000-8000-000000000001'] });
  const task = (i: number, fields: Record<string, unknown> = {}) => ({ id: `t${i}`, mine: true, phase: 'active', goal: `目标 ${i}`, at: T0 + i, turns: [], shares: [], ...fields });
  const turn = (i: number) => ({ role: i % 2 ? 'assistant' : 'user', text: `${i}` });
  const share = (i: number) => ({ from: 'a', text: `${i}` });
  const photo = (i: number) => ({ id: `p${i}`, at: T0 + i, name: '团团', kind: 'cat', decoration: 'none', profiles: [] });
  const pet = (photos: unknown[]) => ({ kind: 'cat', name: '团团', decoration: 'none', experience: 30, accepted: true, creator: 'a', care: {}, day: '2030-01-01', photos });
  const oldestFirst = (n: number) => Array.from({ length: n }, (_, i) => i);
  // As a relay lists tasks: the newest first.
  const newestFirst = (n: number) => oldestFirst(n).reverse();

  // Each list is given the items numbered 0 to n - 1 (item i is older than item i + 1), in the
  // order `sent`; `kept` names what the room holds by the same numbers. The bounds: ten times
  // the 30 memories and the 12 photos that the views name, and well above what a pair makes.
  const roomLists: Array<[string, number, (n: number) => number[], (sent: number[]) => Record<string, unknown>, (room: Room) => number[]]> = [
    ['memories', 300, oldestFirst, (sent) => ({ memories: sent.map(memory) }), (r) => r.memories.map((x) => Number(x.id.slice(1)))],
    ['suggestions', 100, oldestFirst, (sent) => ({ suggestions: sent.map(suggestion) }), (r) => r.suggestions!.map((x) => (x.kind === 'memory' ? Number(x.text.slice(3)) : NaN))],
    ['tasks listed newest first', 100, newestFirst, (sent) => ({ tasks: sent.map((i) => task(i)) }), (r) => r.tasks.map((x) => Number(x.id.slice(1)))],
    ["a task's turns", 200, oldestFirst, (sent) => ({ tasks: [task(0, { turns: sent.map(turn) })] }), (r) => r.tasks[0].turns.map((x) => Number(x.text))],
    ["a task's shares", 50, oldestFirst, (sent) => ({ tasks: [task(0, { shares: sent.map(share) })] }), (r) => r.tasks[0].shares.map((x) => Number(x.text))],
    ["the pet's photos", 120, oldestFirst, (sent) => ({ pet: pet(sent.map(photo)) }), (r) => r.pet!.photos!.map((x) => Number(x.id.slice(1)))],
  ];
  it.each(roomLists)('a room keeps %s whole up to its bound, and of a longer list the newest, in the order sent', (_name, limit, order, fill, kept) => {
    const full = order(limit);
    expect(kept(checkedRoom(fill(full)))).toEqual(full);
    const over = order(limit + 25);
    expect(kept(checkedRoom(fill(over)))).toEqual(over.filter((i) => i >= 25));
  });

  const HUGE = 380_000;
  const many = (prefix: string, n = HUGE) => Array.from({ length: n }, (_, i) => `${prefix}${i}`);

  it.each<[string, unknown[], string[]]>([
    [`${HUGE} citations: the first`, many('c'), many('c', CITATIONS_KEPT)],
    ['as many as kept: all', many('c', CITATIONS_KEPT), many('c', CITATIONS_KEPT)],
    ['citations that are no text do not count', [1, 'c0', null, { id: 'c9' }, 'c1'], ['c0', 'c1']],
  ])("a chat message's citations: %s", (_name, citations, kept) => {
    const message = { id: 'm1', sender: 'assistant', text: '还记得吗', at: T0, citations };
    const room = checkedRoom({ chat: [message], search: [message] });
    expect(room.chat[0].citations).toEqual(kept);
    expect(room.search![0].citations).toEqual(kept);
  });

  // The room's `self` is "a"; the pairing names the partner "b".
  const strangers = (n: number) => Object.fromEntries(many('u', n).map((id) => [id, ['feed']]));
  const careCases: Array<[string, Record<string, unknown>, Record<string, unknown>, Record<string, unknown>]> = [
    [
      `${HUGE} users: mine and the partner's, wherever they are`,
      { paired: { id: 'p', peerId: 'b' } },
      { ...strangers(HUGE / 2), b: ['play'], ...strangers(HUGE), a: ['feed', 'clean'] },
      { a: ['feed', 'clean'], b: ['play'] },
    ],
    [
      "without a pairing: mine and the creator's",
      {},
      { ...strangers(10), c: ['sleep'], a: ['feed'] },
      { a: ['feed'], c: ['sleep'] },
    ],
    ['past its bound without the partner: mine alone', { paired: { id: 'p', peerId: 'b' } }, { ...strangers(10), a: ['feed'] }, { a: ['feed'] }],
    ['within its bound: as sent', { paired: { id: 'p', peerId: 'b' } }, { x: ['play'], a: ['feed'] }, { x: ['play'], a: ['feed'] }],
    [
      'a list past its bound: the newest kinds, the unknown ones not counted',
      { paired: { id: 'p', peerId: 'b' } },
      { a: ['feed', 'play', 'clean', 'sleep', 'bath', 'feed', 'play'], b: [...Array<string>(HUGE).fill('feed'), 'sleep'] },
      { a: ['clean', 'sleep', 'feed', 'play'], b: [...Array<string>(CARE_KINDS_KEPT - 1).fill('feed'), 'sleep'] },
    ],
    ['a list that is no list: that user left out', {}, { a: 'feed', b: ['play'] }, { b: ['play'] }],
  ];
  it.each(careCases)("the shared pet's care: %s", (_name, fields, care, kept) => {
    const creator = Object.hasOwn(care, 'c') ? 'c' : 'a';
    const checked = checkServerMessage({ type: 'state', dnd: false, receive: true, profile, ...fields, room: { ...baseRoom, pet: { ...pet([]), creator, care } } });
    if (checked === 'other' || checked === 'malformed' || checked.type !== 'state') throw new Error('the state was refused');
    expect(checked.room!.pet!.care).toEqual(kept);
  });

  it.each(['reads', 'replied'] as const)('a sync keeps the newest ids of its %s up to the kept number', (list) => {
    const held = '00000000-0000-4000-8000-000000000001';
    const ids = [...many('r'), held];
    const checked = checkServerMessage({ type: 'letters.sync', actions: [], [list]: ids });
    if (checked === 'other' || checked === 'malformed' || checked.type !== 'letters.sync') throw new Error('the sync was refused');
    expect(checked[list]).toEqual(ids.slice(-SYNC_MARKS_KEPT));
    expect(checked[list]!.at(-1)).toBe(held);
  });
});
