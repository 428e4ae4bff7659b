import { describe, expect, it } from 'vitest';
import { checkServerMessage } from './server-messages';
import { examinedFor, latestOf, listOf, newestOf } from './bounded';
import {
  CARE_KINDS_KEPT,
  CHAT_KEPT,
  CITATIONS_KEPT,
  CODE_MAX,
  DAYS_KEPT,
  FAILURES_PER_MESSAGE,
  GAME_QUESTION_MAX,
  ID_MAX,
  LETTERS_KEPT,
  PET_NAME_MAX,
  SYNC_MARKS_KEPT,
  TASK_AGREEMENT_MAX,
  TASK_SHARE_MAX,
  TASK_TURN_TEXT_MAX,
  TASKS_KEPT,
} from './limits';
import type { Room } from './room-records';
import { z } from 'zod';

// The fields of a state that the cases share.
const profile = { nickname: 'a', color: 'peach', mood: 'normal', activity: 'free', expires: 0, updated: 0 };
const room = { self: 'a', mine: { chatAI: false, tasks: false }, peer: { chatAI: false, tasks: false }, aiReady: true, quota: { used: 0, limit: 20 }, busy: false, chat: [], memories: [], tasks: [] };
const uuid = (i: number) => `00000000-0000-4000-8000-${String(i).padStart(12, '0')}`;

describe('server messages', () => {
  it.each([
    ['result', { type: 'result', rid: 'r', ok: true }],
    ['state', { type: 'state', dnd: false, receive: true, paired: null, profile }],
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
    const checked = checkServerMessage({ type: 'state', dnd: false, receive: true, profile, room });
    if (checked === 'other' || checked === 'malformed' || checked.type !== 'state') throw new Error('the state was refused');
    for (const list of [checked.room!.chat, checked.room!.search!]) {
      expect(list).toHaveLength(CHAT_KEPT);
      expect(list[0].id).toBe('m500');
      expect(list.at(-1)!.id).toBe(`m${CHAT_KEPT + 499}`);
    }
  });

  it("keeps the newest letters of a sync up to the kept number, the bad ones not counted", () => {
    const letter = (i: number) => ({ id: uuid(i), pairId: 'p', kind: 'note', text: `${i}`, at: 1_700_000_000_000 + i, expires: 1_800_000_000_000 });
    const actions = [...Array.from({ length: LETTERS_KEPT + 50 }, (_, i) => letter(i)), { id: 'bad', kind: null }];
    const checked = checkServerMessage({ type: 'letters.sync', actions, reads: [] });
    if (checked === 'other' || checked === 'malformed' || checked.type !== 'letters.sync') throw new Error('the sync was refused');
    expect(checked.actions).toHaveLength(LETTERS_KEPT);
    expect(checked.actions[0].id).toBe(uuid(50));
    expect(checked.actions.at(-1)!.id).toBe(uuid(LETTERS_KEPT + 49));
  });

  it('keeps the newest shared days of a state up to the kept number, the bad ones not counted', () => {
    const day = (i: number) => ({ id: `d${i}`, title: `第 ${i} 天`, date: '2030-05-20', kind: 'anniversary', annual: true, remind: 3, accepted: true, creator: 'a' });
    const days = [...Array.from({ length: DAYS_KEPT + 30 }, (_, i) => day(i)), { id: 'bad', title: null }];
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

  const checkedRoom = (fields: Record<string, unknown>): Room => {
    const checked = checkServerMessage({ type: 'state', dnd: false, receive: true, profile, room: { ...room, ...fields } });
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
    const checked = checkServerMessage({ type: 'state', dnd: false, receive: true, profile, ...fields, room: { ...room, pet: { ...pet([]), creator, care } } });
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

  it('keeps the care of the pair past its bound whatever their ids look like', () => {
    // Ids that look like numbers come first in an object, in numeric order, whatever order they were named in.
    const care = { ...strangers(10), '3': ['sleep'], '10': ['play'], '20': ['feed'] };
    const checked = checkServerMessage({
      type: 'state',
      dnd: false,
      receive: true,
      profile,
      paired: { id: 'p', peerId: '10' },
      room: { ...room, self: '20', pet: { ...pet([]), creator: '3', care } },
    });
    if (checked === 'other' || checked === 'malformed' || checked.type !== 'state') throw new Error('the state was refused');
    expect(checked.room!.pet!.care).toEqual({ '20': ['feed'], '10': ['play'] });
  });
});

describe('texts from the relay', () => {
  const HUGE_TEXT = 'x'.repeat(1_300_000);
  const over = (max: number) => 'y'.repeat(max + 1);
  const id = over(ID_MAX);
  const state = (fields: Record<string, unknown> = {}, roomFields: Record<string, unknown> = {}) => ({ type: 'state', dnd: false, receive: true, profile, ...fields, room: { ...room, ...roomFields } });
  const task = (fields: Record<string, unknown>) => ({ id: 't', mine: true, phase: 'active', goal: '目标', at: 1, turns: [], shares: [], ...fields });
  const photo = (name: string, i: number) => ({ id: `p${i}`, at: i, name, kind: 'cat', decoration: 'none', profiles: [] });
  const pet = (fields: Record<string, unknown>) => ({ kind: 'cat', name: '团团', decoration: 'none', experience: 30, accepted: true, creator: 'a', care: {}, day: '2030-01-01', ...fields });
  const round = (question: string) => ({ question, peerAnswered: false });
  const game = (question: string) => ({ id: 'g', phase: 'playing', isCreator: true, at: 1, expires: 2, round: 0, matches: 0, rounds: [round(question), round('trip'), round('comfort')] });
  const chat = (fields: Record<string, unknown>) => ({ id: 'm', sender: 'b', text: '你好', at: 1, citations: [], ...fields });
  const letter = (fields: Record<string, unknown>) => ({ id: uuid(1), pairId: 'p', kind: 'note', text: '晚安', at: 1, expires: 2, ...fields });
  const day = (fields: Record<string, unknown>) => ({ id: 'd', title: '纪念日', date: '2030-05-20', kind: 'meet', annual: false, remind: 0, accepted: true, creator: 'a', ...fields });

  type Checked = Exclude<ReturnType<typeof checkServerMessage>, 'other'>;
  const roomOf = (m: Checked) => (m !== 'malformed' && m.type === 'state' ? m.room : undefined);
  // [what is too long, the message, what the client keeps of it]
  const cases: Array<[string, unknown, (m: Checked) => unknown, unknown]> = [
    ["a task's turn: cut, the turn kept", state({}, { tasks: [task({ turns: [{ role: 'user', text: '讲长一点' }, { role: 'assistant', text: HUGE_TEXT }] })] }), (m) => roomOf(m)?.tasks[0].turns.map((t) => t.text), ['讲长一点', HUGE_TEXT.slice(0, TASK_TURN_TEXT_MAX)]],
    ["a task's share: that share left out", state({}, { tasks: [task({ shares: [{ from: 'a', text: over(TASK_SHARE_MAX) }, { from: 'b', text: '好' }] })] }), (m) => roomOf(m)?.tasks[0].shares, [{ from: 'b', text: '好' }]],
    ["a task's proposal: the task left out", state({}, { tasks: [task({ proposal: { from: 'b', text: over(TASK_AGREEMENT_MAX) } })] }), (m) => roomOf(m)?.tasks, []],
    ["a task's agreement: the task left out", state({}, { tasks: [task({ agreement: HUGE_TEXT })] }), (m) => roomOf(m)?.tasks, []],
    ["a pet photo's name: that photo left out", state({}, { pet: pet({ photos: [photo(HUGE_TEXT, 1), photo('团团', 2)] }) }), (m) => roomOf(m)?.pet?.photos?.map((p) => p.id), ['p2']],
    ["a pet photo's name just over the pet name's limit", state({}, { pet: pet({ photos: [photo(over(PET_NAME_MAX), 1)] }) }), (m) => roomOf(m)?.pet?.photos, []],
    ["the room's error: cut", state({}, { error: HUGE_TEXT }), (m) => roomOf(m)?.error, HUGE_TEXT.slice(0, CODE_MAX)],
    ["a game round's question: cut, the game kept", state({ game: game(HUGE_TEXT) }), (m) => (m !== 'malformed' && m.type === 'state' ? m.game?.rounds.map((r) => r.question) : undefined), [HUGE_TEXT.slice(0, GAME_QUESTION_MAX), 'trip', 'comfort']],
    ["a chat message's id: that message left out", state({}, { chat: [chat({ id }), chat({ id: 'm2' })] }), (m) => roomOf(m)?.chat.map((c) => c.id), ['m2']],
    ["a citation: that citation left out", state({}, { chat: [chat({ citations: [id, 'm0'] })] }), (m) => roomOf(m)?.chat[0].citations, ['m0']],
    ["a memory's creator: that memory left out", state({}, { memories: [{ id: 'x', text: '记得', accepted: true, creator: id }] }), (m) => roomOf(m)?.memories, []],
    ["a shared day's id: that day left out", state({ days: [day({ id }), day({ id: 'd2' })] }), (m) => (m !== 'malformed' && m.type === 'state' ? m.days?.map((d) => d.id) : undefined), ['d2']],
    ["a user under whom the pet is cared for: that entry left out", state({}, { pet: pet({ care: { [id]: ['feed'], a: ['play'] } }) }), (m) => roomOf(m)?.pet?.care, { a: ['play'] }],
    ["the room's self: the state dropped", state({}, { self: id }), (m) => m, 'malformed'],
    ["a letter's pair id: that letter left out", { type: 'letters.sync', actions: [letter({ pairId: id }), letter({ id: uuid(2) })] }, (m) => (m !== 'malformed' && m.type === 'letters.sync' ? m.actions.map((a) => a.id) : undefined), [uuid(2)]],
    ['a read id: that id left out', { type: 'letters.sync', actions: [], reads: [id, uuid(1)] }, (m) => (m !== 'malformed' && m.type === 'letters.sync' ? m.reads : undefined), [uuid(1)]],
    ["a result's code: cut, the result kept", { type: 'result', rid: 'r', ok: false, error: HUGE_TEXT }, (m) => (m !== 'malformed' && m.type === 'result' ? m.error : undefined), HUGE_TEXT.slice(0, CODE_MAX)],
    ["a result's trace id and problem number: left out, the result kept", { type: 'result', rid: 'r', ok: true, traceId: HUGE_TEXT, ticket: HUGE_TEXT }, (m) => m, { type: 'result', rid: 'r', ok: true }],
    ["a result's rid: the result dropped", { type: 'result', rid: id, ok: true }, (m) => m, 'malformed'],
    ["a pairing request's phrase: the request dropped", { type: 'pair.pending', request: { id: 'q', role: 'owner', phrase: HUGE_TEXT } }, (m) => m, 'malformed'],
    ["a pairing's end: cut", { type: 'pair.pending', request: null, reason: HUGE_TEXT }, (m) => (m !== 'malformed' && m.type === 'pair.pending' ? m.reason : undefined), HUGE_TEXT.slice(0, CODE_MAX)],
    ["an acknowledgement's id: dropped", { type: 'action.ack', id, phase: 'shown' }, (m) => m, 'malformed'],
  ];
  it.each(cases)('too long: %s', (_name, message, kept, expected) => {
    const checked = checkServerMessage(message);
    if (checked === 'other') throw new Error('the message was taken for another type');
    expect(kept(checked)).toEqual(expected);
  });

  it.each<[string, unknown, (m: Checked) => unknown, unknown]>([
    [
      'ids',
      state({ paired: { id: 'p'.repeat(ID_MAX), peerId: 'b' } }, { self: 'a'.repeat(ID_MAX), chat: [chat({ id: 'm'.repeat(ID_MAX) })] }),
      (m) => (m !== 'malformed' && m.type === 'state' ? [m.paired?.id, m.room?.self, m.room?.chat[0]?.id].map((x) => x?.length) : undefined),
      [ID_MAX, ID_MAX, ID_MAX],
    ],
    [
      "a task's texts",
      state({}, { tasks: [task({ turns: [{ role: 'user', text: 't'.repeat(TASK_TURN_TEXT_MAX) }], shares: [{ from: 'a', text: 's'.repeat(TASK_SHARE_MAX) }], agreement: 'g'.repeat(TASK_AGREEMENT_MAX) })] }),
      (m) => {
        const t = roomOf(m)?.tasks[0];
        return t && [t.turns[0]?.text.length, t.shares[0]?.text.length, t.agreement?.length];
      },
      [TASK_TURN_TEXT_MAX, TASK_SHARE_MAX, TASK_AGREEMENT_MAX],
    ],
    [
      "an AI's answer of 12,000 characters",
      state({}, { tasks: [task({ turns: [{ role: 'assistant', text: '答'.repeat(12_000) }] })] }),
      (m) => roomOf(m)?.tasks[0].turns.map((t) => t.text),
      ['答'.repeat(12_000)],
    ],
    ['a code', { type: 'result', rid: 'r', ok: false, error: 'E'.repeat(CODE_MAX) }, (m) => (m !== 'malformed' && m.type === 'result' ? m.error : undefined), 'E'.repeat(CODE_MAX)],
  ])('keeps %s as long as their bound whole', (_name, message, kept, expected) => {
    const checked = checkServerMessage(message);
    if (checked === 'other') throw new Error('the message was taken for another type');
    expect(kept(checked)).toEqual(expected);
  });
});

describe('what one message makes the page read', () => {
  /** `items` as a list that counts how many of its items are read. */
  const counting = (items: unknown[], seen: { reads: number }) =>
    new Proxy(items, {
      get(target, key, receiver) {
        if (typeof key === 'string' && /^\d+$/.test(key)) seen.reads++;
        return Reflect.get(target, key, receiver);
      },
    });
  const letter = (i: number, fields: Record<string, unknown> = {}) => ({ id: uuid(i), pairId: 'p', kind: 'note', text: '晚安', at: i, expires: 9e12, ...fields });
  const drawingOf = (strokes: number, points: number, seen: { reads: number }) => ({
    strokes: Array.from({ length: strokes }, () => ({ color: '#604c47', width: 3, points: counting(new Array(points).fill(0), seen) })),
  });
  const zeros = (n: number, seen: { reads: number }) => counting(new Array(n).fill(0), seen);
  const empties = (n: number, seen: { reads: number }) => counting(new Array(n).fill({}), seen);

  type Checked = ReturnType<typeof checkServerMessage>;
  const ids = (m: Checked) => {
    if (m === 'other' || m === 'malformed') return m;
    if (m.type === 'letters.sync') return m.actions.map((a) => a.id);
    if (m.type === 'state') return [...(m.room?.chat.map((c) => [c.id, ...c.citations]) ?? []).at(-1)!, ...(m.room?.tasks.at(-1)?.turns.map((t) => t.text) ?? [])];
    return m.type;
  };
  // [what the message holds, the message (its failing items counted), what it keeps, the items it may read]
  const cases: Array<[string, (seen: { reads: number }) => unknown, unknown, number]> = [
    [
      'drawings of 100 strokes of 1,200 points, every point failing',
      (seen) => ({ type: 'letters.sync', actions: [...Array.from({ length: 4 }, (_, i) => letter(i, { kind: 'drawing', text: undefined, drawing: drawingOf(100, 1_200, seen) })), letter(99)] }),
      [uuid(99)],
      // Counted before any point is read.
      0,
    ],
    [
      'drawings of 5,000 points, every point failing',
      (seen) => ({ type: 'letters.sync', actions: [...Array.from({ length: 300 }, (_, i) => letter(i, { kind: 'drawing', text: undefined, drawing: drawingOf(5, 1_000, seen) })), letter(99)] }),
      [uuid(99)],
      // A drawing fails at its first point that fails.
      300,
    ],
    [
      "chat messages citing failing ids, tasks of failing turns and shares",
      (seen) => {
        const chat = Array.from({ length: examinedFor(CHAT_KEPT) }, (_, i) => ({ id: `c${i}`, sender: 'b', text: '嗨', at: i, citations: zeros(48, seen) }));
        chat.push({ id: 'newest', sender: 'b', text: '嗨', at: 1e9, citations: counting(['c1', 0, 'c2'], seen) });
        const task = (i: number) => ({ id: `t${i}`, mine: true, phase: 'active', goal: '目标', at: i, turns: empties(416, seen), shares: empties(116, seen) });
        const tasks = [...Array.from({ length: examinedFor(TASKS_KEPT) }, (_, i) => task(i)), { ...task(1e9), turns: counting([{}, { role: 'user', text: '好' }], seen) }];
        return { type: 'state', dnd: false, receive: true, profile, room: { ...room, chat, search: chat, tasks } };
      },
      ['newest', 'c1', 'c2', '好'],
      // The failures the message may spend, then the first item of each list.
      FAILURES_PER_MESSAGE + 2 * (examinedFor(CHAT_KEPT) + 1) + 2 * (examinedFor(TASKS_KEPT) + 1) + 8,
    ],
  ];
  it.each(cases)('%s: items read up to a bound whatever the lists hold', (_name, message, kept, most) => {
    const seen = { reads: 0 };
    const checked = checkServerMessage(message(seen));
    expect(ids(checked)).toEqual(kept);
    expect(seen.reads).toBeLessThanOrEqual(most);
  });

  it('a flat list of failing items is read as far as it ever was', () => {
    const marks = [uuid(1), ...new Array(examinedFor(SYNC_MARKS_KEPT) - 1).fill(0)];
    const checked = checkServerMessage({ type: 'letters.sync', actions: [], reads: marks, replied: [...marks].reverse() });
    if (checked === 'other' || checked === 'malformed' || checked.type !== 'letters.sync') throw new Error('the sync was refused');
    expect(checked.reads).toEqual([uuid(1)]);
  });
});
