import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { Action } from '../relay/records';
import { GESTURES_KEPT, keepActions } from './actions';
import { RECEIPTS_KEPT } from './receipts';
import { handleWire } from './wire';
import { roomWith } from '../pet/snapshots.fixture';
import { NOW, PAIR, action, flush, profile, stateMessage, startedManager } from './native.fixture';

beforeEach(() => {
  vi.useFakeTimers({ now: NOW });
});
afterEach(() => {
  vi.useRealTimers();
});

const letter = (fields: Record<string, unknown> = {}) => action('note', { text: '早安', ...fields });

describe('state', () => {
  it('connects, resets the retry count and copies what the relay holds', async () => {
    const { m, fake } = await startedManager({ connected: false });
    m.retryCount = 4;
    m.snapshot.error = 'kept';
    m.snapshot.notice = 'kept too';
    const place = { cityId: 'hangzhou', weather: true, distance: false };
    fake.emit('wire', stateMessage({ dnd: true, receive: false, place, days: null, game: null }));
    await flush();
    expect(m.retryCount).toBe(0);
    expect(m.watchdog).toBeNull();
    expect(fake.lastPublished).toMatchObject({
      connected: true,
      connecting: false,
      dnd: true,
      receive: false,
      paired: PAIR,
      place,
      days: [],
      peerOnline: true,
      peerAvailable: true,
      error: 'kept',
      notice: 'kept too',
    });
    expect(fake.lastPublished).not.toHaveProperty('game');
  });

  it('keeps pair-scoped fields while the pairing stays the same', async () => {
    const { m, fake } = await startedManager();
    m.snapshot.receipts = { a: 'accepted' };
    m.snapshot.receiptOrder = ['a'];
    m.snapshot.code = '12345678';
    fake.emit('wire', stateMessage());
    await flush();
    expect(fake.lastPublished).toMatchObject({ receipts: { a: 'accepted' }, receiptOrder: ['a'], code: '12345678' });
  });

  const changes: Array<[string, unknown, unknown]> = [
    ['becoming paired', null, PAIR],
    ['a new pairing', PAIR, { id: 'pair-2', peerId: 'user-c' }],
    ['becoming unpaired', PAIR, null],
  ];
  it.each(changes)('a change of pairing (%s) clears the pair-scoped fields', async (_, before, after) => {
    const { m, fake } = await startedManager({ state: { paired: before } });
    Object.assign(m.snapshot, {
      code: '12345678',
      request: { id: 'r', role: 'owner', phrase: 'x' },
      receipts: { a: 'accepted' },
      receiptOrder: ['a'],
      delivery: { id: 'd', at: 1, count: 1 },
      outbound: { id: 'a', kind: 'pat', at: 1 },
      reads: ['x'],
      actions: [letter()],
    });
    m.seenLetters.add('x');
    const room = roomWith([]);
    const day = { id: 'd1', title: '见面', date: '2025-06-01', kind: 'meet', annual: false, remind: 0, accepted: true, creator: 'me' };
    fake.emit('wire', stateMessage({ paired: after, room, days: [day] }));
    await flush();
    const s = fake.lastPublished;
    for (const field of ['code', 'request', 'delivery', 'outbound']) expect(s).not.toHaveProperty(field);
    expect(s).toMatchObject({ receipts: {}, receiptOrder: [], reads: [], replied: [], actions: [], room, days: [day] });
    expect(m.seenLetters.size).toBe(0);
  });
});

describe('letters.sync', () => {
  it('is ignored before a pairing is known, publishing nothing', async () => {
    const { fake } = await startedManager({ state: { paired: null } });
    const published = fake.published.length;
    fake.emit('wire', { type: 'letters.sync', actions: [letter()], reads: [] });
    await flush();
    expect(fake.published).toHaveLength(published);
    expect(fake.sentOps('action.ack')).toHaveLength(0);
  });

  it('keeps held gestures, takes the live letters of this pair and acknowledges the new ones', async () => {
    const { m, fake } = await startedManager();
    const gesture = action('pat');
    const old = letter();
    m.snapshot.actions = [old, gesture];
    const fresh = letter();
    const other = letter({ pairId: 'pair-9' });
    const expired = letter({ expires: NOW });
    fake.emit('wire', { type: 'letters.sync', actions: [old, other, fresh, expired], reads: ['z'], replied: null });
    await flush();
    expect(fake.lastPublished.actions.map((a) => a.id)).toEqual([gesture.id, old.id, fresh.id]);
    expect(fake.lastPublished).toMatchObject({ reads: [], replied: [] });
    expect(fake.sentOps('action.ack').map((a) => [a.id, a.phase])).toEqual([[fresh.id, 'received']]);
    expect(fake.lastPublished.delivery).toEqual({ id: expect.any(String), at: NOW, count: 2 });
  });

  it.each([null, undefined])('a sync whose replied is %s clears the list that an earlier sync brought', async (replied) => {
    const { fake } = await startedManager();
    const l = letter();
    fake.emit('wire', { type: 'letters.sync', actions: [l], reads: [], replied: [l.id] });
    await flush();
    expect(fake.lastPublished.replied).toEqual([l.id]);
    fake.emit('wire', { type: 'letters.sync', actions: [l], reads: [], replied });
    await flush();
    expect(fake.lastPublished.replied).toEqual([]);
  });

  const quiet: Array<[string, Record<string, unknown>, boolean]> = [
    ['do-not-disturb', { dnd: true }, false],
    ['a meeting', { profile: profile('meeting') }, false],
    ['a rest', { profile: profile('rest') }, false],
    ['focus', { profile: profile('focus') }, true],
    ['free', {}, true],
  ];
  it.each(quiet)('during %s letters are kept and acknowledged; delivery %s', async (_, state, delivered) => {
    const { fake } = await startedManager({ state });
    const l = letter();
    fake.emit('wire', { type: 'letters.sync', actions: [l], reads: [] });
    await flush();
    expect(fake.lastPublished.actions).toEqual([l]);
    expect(fake.sentOps('action.ack')).toHaveLength(1);
    expect(fake.lastPublished.delivery !== undefined).toBe(delivered);
  });

  it('gives no delivery while the pet is hidden, nor later for the same letters', async () => {
    const { m, fake } = await startedManager({ setup: (f) => (f.info.hidden = true) });
    const l = letter();
    fake.emit('wire', { type: 'letters.sync', actions: [l], reads: [] });
    await flush();
    expect(fake.lastPublished.delivery).toBeUndefined();
    m.hidden = false;
    fake.emit('wire', { type: 'letters.sync', actions: [l], reads: [] });
    await flush();
    expect(fake.lastPublished.delivery).toBeUndefined();
    expect(fake.sentOps('action.ack')).toHaveLength(1);
  });

  it('never counts a letter already read as new', async () => {
    const { fake } = await startedManager();
    const l = letter();
    fake.emit('wire', { type: 'letters.sync', actions: [l], reads: [l.id] });
    await flush();
    expect(fake.lastPublished.delivery).toBeUndefined();
  });

  it('after a reconnect to the same pair acknowledges the letters again without a new delivery', async () => {
    const { fake } = await startedManager();
    const l = letter();
    fake.emit('wire', { type: 'letters.sync', actions: [l], reads: [] });
    await flush();
    const delivery = fake.lastPublished.delivery;
    fake.emit('wire', { type: 'transport.closed' });
    await flush();
    expect(fake.lastPublished.actions).toEqual([]);
    expect(fake.lastPublished.delivery).toBeUndefined();
    fake.emit('wire', stateMessage());
    fake.emit('wire', { type: 'letters.sync', actions: [l], reads: [] });
    await flush();
    expect(fake.lastPublished.actions).toEqual([l]);
    expect(fake.sentOps('action.ack')).toHaveLength(2);
    expect(fake.lastPublished.delivery).toBeUndefined();
    expect(delivery).toBeDefined();
  });
});

describe('action.received', () => {
  type Setup = Parameters<typeof startedManager>[0];
  const drops: Array<[string, Setup, Record<string, unknown>]> = [
    ['not connected', { state: { receive: true } }, { disconnect: true }],
    ['not paired', { state: { paired: null } }, {}],
    ['of another pair', {}, { pairId: 'pair-9' }],
    ['expired', {}, { expires: NOW }],
    ['do-not-disturb', { state: { dnd: true } }, {}],
    ['pet hidden', { setup: (f) => (f.info.hidden = true) }, {}],
    ['status meeting', { state: { profile: profile('meeting') } }, {}],
    ['status rest', { state: { profile: profile('rest') } }, {}],
    ['not receiving', { state: { receive: false } }, {}],
  ];
  it.each(drops)('drops an action when %s, without change, ack or publish', async (_, setup, fields) => {
    const { m, fake } = await startedManager(setup);
    const { disconnect, ...actionFields } = fields;
    if (disconnect) {
      fake.emit('wire', { type: 'transport.closed' });
      await flush();
      expect(m.snapshot.paired).toEqual(PAIR);
    }
    const before = structuredClone(m.snapshot);
    const published = fake.published.length;
    fake.emit('wire', { type: 'action.received', action: action('hug', actionFields) });
    await flush();
    expect(m.snapshot).toEqual(before);
    expect(fake.published).toHaveLength(published);
    expect(fake.sentOps('action.ack')).toHaveLength(0);
  });

  it('drops an action already held, without a second acknowledgement', async () => {
    const { fake } = await startedManager();
    const a = action('hug');
    fake.emit('wire', { type: 'action.received', action: a });
    await flush();
    const published = fake.published.length;
    fake.emit('wire', { type: 'action.received', action: a });
    await flush();
    expect(fake.published).toHaveLength(published);
    expect(fake.sentOps('action.ack')).toHaveLength(1);
  });

  it('keeps and acknowledges an action as received, then publishes', async () => {
    const { fake } = await startedManager();
    const a = action('hug');
    fake.emit('wire', { type: 'action.received', action: a });
    await flush();
    expect(fake.lastPublished.actions).toEqual([a]);
    expect(fake.sentOps('action.ack')).toEqual([{ op: 'action.ack', id: a.id, phase: 'received', rid: expect.any(String) }]);
  });

  it('lets a 21st gesture push out the oldest gesture but no letter', async () => {
    const { m, fake } = await startedManager();
    const l = letter();
    m.snapshot.actions = [l];
    const gestures = Array.from({ length: GESTURES_KEPT + 1 }, () => action('pat'));
    for (const g of gestures) fake.emit('wire', { type: 'action.received', action: g });
    await flush();
    expect(fake.lastPublished.actions.map((a) => a.id)).toEqual([l.id, ...gestures.slice(1).map((g) => g.id)]);
  });
});

describe('keep-actions', () => {
  const t = NOW;
  const a = (id: string, kind: string, expires = t + 1) => ({ id, pairId: 'p', kind, at: 0, expires }) as Action;
  const cases: Array<[string, Action[], Action, string[]]> = [
    ['letters first, then gestures and the new one', [a('g1', 'pat'), a('l1', 'note')], a('n', 'hug'), ['l1', 'g1', 'n']],
    ['expired ones go', [a('g1', 'pat', t), a('l1', 'card', t), a('l2', 'drawing')], a('n', 'hug'), ['l2', 'n']],
    ['a new letter goes last', [a('l1', 'note')], a('n', 'note_reply'), ['l1', 'n']],
    [
      'twenty gestures at most, counting the new one',
      Array.from({ length: 20 }, (_, i) => a(`g${i}`, 'pat')),
      a('n', 'poke'),
      [...Array.from({ length: 19 }, (_, i) => `g${i + 1}`), 'n'],
    ],
    [
      'a new letter also counts against the gestures',
      Array.from({ length: 20 }, (_, i) => a(`g${i}`, 'pat')),
      a('n', 'card'),
      [...Array.from({ length: 19 }, (_, i) => `g${i + 1}`), 'n'],
    ],
  ];
  it.each(cases)('%s', (_, held, next, ids) => {
    expect(keepActions(held, next, t).map((x) => x.id)).toEqual(ids);
  });
});

/** Delivers one payload to a connected page and checks that the snapshot stayed as it was. */
async function expectNoChange(payload: unknown, publishes = 1) {
  const { m, fake } = await startedManager();
  const before = structuredClone(m.snapshot);
  const published = fake.published.length;
  fake.emit('wire', payload);
  await flush();
  expect(m.snapshot).toEqual(before);
  expect(fake.published).toHaveLength(published + publishes);
  return { m, fake };
}

describe('other server messages', () => {
  it('pair.code sets or removes the code', async () => {
    const { fake } = await startedManager();
    fake.emit('wire', { type: 'pair.code', code: '12345678', expires: NOW + 1 });
    await flush();
    expect(fake.lastPublished.code).toBe('12345678');
    fake.emit('wire', { type: 'pair.code', code: null });
    await flush();
    expect(fake.lastPublished).not.toHaveProperty('code');
  });

  const pending: Array<[unknown, string | undefined]> = [
    ['rejected', '配对请求已拒绝'],
    ['expired', '配对请求已过期'],
    ['other', undefined],
    [undefined, undefined],
  ];
  it.each(pending)('pair.pending with reason %s', async (reason, notice) => {
    const { fake } = await startedManager({ state: { paired: null } });
    const request = { id: 'r1', role: 'requester', phrase: '晴天' };
    fake.emit('wire', { type: 'pair.pending', request, reason });
    await flush();
    expect(fake.lastPublished.request).toEqual(request);
    expect(fake.lastPublished.notice).toBe(notice);
    fake.emit('wire', { type: 'pair.pending', request: null });
    await flush();
    expect(fake.lastPublished).not.toHaveProperty('request');
  });

  it('pair.revoked clears the pairing and its fields', async () => {
    const { m, fake } = await startedManager();
    m.snapshot.actions = [letter()];
    m.snapshot.receiptOrder = ['x'];
    m.seenLetters.add('x');
    fake.emit('wire', { type: 'pair.revoked' });
    await flush();
    expect(fake.lastPublished).not.toHaveProperty('paired');
    expect(fake.lastPublished).toMatchObject({ actions: [], receiptOrder: [], notice: '配对已解除，当前纸条已清理' });
    expect(m.seenLetters.has('x')).toBe(true);
  });

  it('a fault while handling a message is a rejection, not a throw into the listener', async () => {
    const { m } = await startedManager();
    m.env.now = () => {
      throw new Error('no clock');
    };
    let handled: Promise<void> | undefined;
    expect(() => {
      handled = handleWire(m, { type: 'letters.sync', actions: [], reads: [] });
    }).not.toThrow();
    await expect(handled).rejects.toThrow('no clock');
  });

  it('action.ack of an id that is not among my sends changes nothing and is not published', async () => {
    const { m, fake } = await startedManager();
    m.snapshot.receiptOrder = ['mine'];
    m.snapshot.receipts.mine = 'sending';
    const published = fake.published.length;
    fake.emit('wire', { type: 'action.ack', id: 'not-mine', phase: 'shown' });
    await flush();
    expect(fake.published.length).toBe(published);
    expect(m.snapshot.receipts).toEqual({ mine: 'sending' });
  });

  it('under a stream of acknowledgements of ids not mine, every receipt of mine is kept and updated', async () => {
    const { m, fake } = await startedManager();
    const mine = Array.from({ length: RECEIPTS_KEPT }, (_, i) => `mine-${i}`);
    m.snapshot.receiptOrder = [...mine];
    for (const id of mine) m.snapshot.receipts[id] = 'accepted';
    // 30 of my 40 sends are acknowledged among them.
    for (let i = 0; i < 3_000; i++) {
      fake.emit('wire', { type: 'action.ack', id: `other-${i}`, phase: 'received' });
      if (i % 100 === 0) fake.emit('wire', { type: 'action.ack', id: mine[i / 100], phase: 'shown' });
    }
    await flush();
    const receipts = fake.lastPublished.receipts;
    expect(Object.keys(receipts).sort()).toEqual([...mine].sort());
    expect(receipts[mine[0]]).toBe('shown');
    expect(receipts[mine[RECEIPTS_KEPT - 1]]).toBe('accepted');
    expect(fake.lastPublished.receiptOrder).toEqual(mine);
  });

  const unknown: Array<[string, unknown]> = [
    ['an unknown type', { type: 'room.update', room: { self: 'x' } }],
    ['no type', { hello: 1 }],
    ['not an object', 'text'],
  ];
  it.each(unknown)('%s changes nothing but is published', async (_, payload) => {
    const { fake } = await expectNoChange(payload);
    expect(fake.published.length).toBeGreaterThan(0);
  });

  const auth: Array<[Record<string, unknown>, string]> = [
    [{ error: 'UNAUTHORIZED', traceId: 't1' }, '身份验证失败'],
    [{ error: 'SOMETHING_NEW', traceId: 't1' }, '身份验证失败'],
    [{ error: 'UPDATE_REQUIRED', traceId: 't1' }, '请将两端应用与联机服务一起更新到 0.8.0'],
  ];
  it.each(auth)('a refused auth %o shows %s and records AUTH_ERROR', async (fields, text) => {
    const { fake } = await startedManager({ connected: false });
    const published = fake.published.length;
    fake.emit('wire', { type: 'result', rid: 'auth', ok: false, ...fields });
    await flush();
    expect(fake.published).toHaveLength(published + 1);
    expect(fake.lastPublished).toMatchObject({ error: text, traceId: 't1' });
    expect(fake.diagnostics()).toEqual([{ code: 'AUTH_ERROR', trace: 't1' }]);
    expect(fake.callsOf('socket_close')).toHaveLength(0);
  });

  it('an accepted auth changes and publishes nothing', async () => {
    const { m, fake } = await startedManager({ connected: false });
    const before = structuredClone(m.snapshot);
    const published = fake.published.length;
    fake.emit('wire', { type: 'result', rid: 'auth', ok: true });
    await flush();
    expect(m.snapshot).toEqual(before);
    expect(fake.published).toHaveLength(published);
  });
});

describe('reads and replied', () => {
  // Held before the sync: a letter that the sync keeps, one that it drops, and a hug.
  const live = { at: NOW, expires: NOW + 60_000 };
  const kept = letter(live);
  const dropped = letter(live);
  const hug = action('hug', live);
  const unheld = Array.from({ length: 380_000 }, (_, i) => `20000000-0000-4000-8000-${String(i).padStart(12, '0')}`);
  const syncs: Array<[string, string[], string[], string[], string[]]> = [
    ['ids of letters not held go, held ones keep their order', ['x', kept.id, 'y', hug.id], ['z', hug.id, kept.id], [kept.id, hug.id], [hug.id, kept.id]],
    ['380,000 ids of letters not held all go', unheld, unheld, [], []],
    ['a repeated id is kept once', [kept.id, kept.id, kept.id], [kept.id, kept.id], [kept.id], [kept.id]],
    ['the ids of a letter the sync no longer brings go', [dropped.id, kept.id], [dropped.id], [kept.id], []],
  ];
  it.each(syncs)('a letters.sync keeps only ids of held actions: %s', async (_, reads, replied, keptReads, keptReplied) => {
    const { m, fake } = await startedManager();
    m.snapshot.actions = [kept, dropped, hug];
    fake.emit('wire', { type: 'letters.sync', actions: [kept], reads, replied });
    await flush();
    expect(fake.lastPublished.actions).toEqual([hug, kept]);
    expect(fake.lastPublished.reads).toEqual(keptReads);
    expect(fake.lastPublished.replied).toEqual(keptReplied);
  });

  it('a letter or gesture that expires takes its ids out of reads and replied', async () => {
    const { m, fake } = await startedManager();
    const soon = letter({ expires: NOW + 1_500 });
    const gesture = action('poke', { expires: NOW + 1_500 });
    const later = letter();
    m.snapshot.actions = [soon, later, gesture];
    fake.emit('wire', { type: 'letters.sync', actions: [soon, later], reads: [soon.id, later.id], replied: [gesture.id, soon.id, later.id] });
    await flush();
    await vi.advanceTimersByTimeAsync(2_000);
    expect(fake.lastPublished.actions).toEqual([later]);
    expect(fake.lastPublished.reads).toEqual([later.id]);
    expect(fake.lastPublished.replied).toEqual([later.id]);
  });

  it('a gesture pushed out by a newer one takes its reply with it', async () => {
    const { m, fake } = await startedManager();
    const gestures = Array.from({ length: GESTURES_KEPT }, () => action('hug'));
    const note = letter();
    m.snapshot.actions = [note, ...gestures];
    m.snapshot.replied = [gestures[0].id, gestures[1].id, note.id];
    fake.emit('wire', { type: 'action.received', action: action('poke') });
    await flush();
    expect(fake.lastPublished.replied).toEqual([gestures[1].id, note.id]);
  });
});

describe('expiry sweep', () => {
  it('drops expired actions every second and publishes only then', async () => {
    const { m, fake } = await startedManager();
    const soon = action('hug', { expires: NOW + 1_500 });
    const later = letter({ expires: NOW + 60_000 });
    m.snapshot.actions = [later, soon];
    m.snapshot.receipts = { [soon.id]: 'received' };
    const published = fake.published.length;
    await vi.advanceTimersByTimeAsync(1_000);
    expect(fake.published).toHaveLength(published);
    await vi.advanceTimersByTimeAsync(1_000);
    expect(fake.published).toHaveLength(published + 1);
    expect(fake.lastPublished.actions).toEqual([later]);
    expect(fake.lastPublished.receipts).toEqual({ [soon.id]: 'received' });
    await vi.advanceTimersByTimeAsync(5_000);
    expect(fake.published).toHaveLength(published + 1);
  });
});

describe('a malformed record from the relay', () => {
  const poisons: Array<[string, Record<string, unknown>]> = [
    ['a null kind', { kind: null }],
    ['no kind', { kind: undefined }],
    ['a numeric kind', { kind: 3 }],
    ['an unknown kind', { kind: 'bite' }],
    ['no id', { id: undefined }],
    ['a text expiry', { expires: 'soon' }],
    ['a null pair id', { pairId: null }],
  ];

  it.each(poisons)('a gesture with %s is dropped and the next gesture still arrives', async (_, fields) => {
    const { m, fake } = await startedManager();
    const before = structuredClone(m.snapshot);
    const published = fake.published.length;
    fake.emit('wire', { type: 'action.received', action: { ...action('hug'), ...fields } });
    await flush();
    expect(m.snapshot).toEqual(before);
    expect(fake.published).toHaveLength(published);
    expect(fake.sentOps('action.ack')).toHaveLength(0);
    const hug = action('hug');
    fake.emit('wire', { type: 'action.received', action: hug });
    const l = letter();
    fake.emit('wire', { type: 'letters.sync', actions: [l], reads: [] });
    await flush();
    expect(fake.lastPublished.actions).toEqual([hug, l]);
    expect(fake.sentOps('action.ack').map((a) => a.id)).toEqual([hug.id, l.id]);
  });

  it.each(poisons)('a letter with %s is left out of its sync, the others are kept', async (_, fields) => {
    const { fake } = await startedManager();
    const good = letter();
    const bad = { ...letter(), ...fields };
    fake.emit('wire', { type: 'letters.sync', actions: [bad, good], reads: [] });
    await flush();
    expect(fake.lastPublished.actions).toEqual([good]);
    expect(fake.sentOps('action.ack').map((a) => a.id)).toEqual([good.id]);
    expect(fake.lastPublished.delivery?.count).toBe(1);
    const hug = action('hug');
    fake.emit('wire', { type: 'action.received', action: hug });
    const next = letter();
    fake.emit('wire', { type: 'letters.sync', actions: [good, next], reads: [] });
    await flush();
    expect(fake.lastPublished.actions).toEqual([hug, good, next]);
  });

  const broken: Array<[string, Record<string, unknown>]> = [
    ['letters.sync without a list', { type: 'letters.sync', actions: { 0: 'x' }, reads: [] }],
    ['a state with a text dnd', stateMessage({ dnd: 'yes' })],
    ['a state with a broken pairing', stateMessage({ paired: { id: 5 } })],
    ['a state with a profile of the wrong shape', stateMessage({ profile: [] })],
    ['an action.ack with an unknown phase', { type: 'action.ack', id: 'x', phase: 'eaten' }],
    ['an action.ack without an id', { type: 'action.ack', phase: 'shown' }],
    ['a pair.code that is no code', { type: 'pair.code', code: 12345678 }],
    ['a pair.pending with a broken request', { type: 'pair.pending', request: { id: 1 } }],
    ['a result without ok', { type: 'result', rid: 'auth' }],
  ];
  it.each(broken)('%s is dropped whole: nothing changes, nothing is published', async (_, payload) => {
    const { fake } = await expectNoChange(payload, 0);
    expect(fake.diagnostics()).toEqual([]);
  });
});
