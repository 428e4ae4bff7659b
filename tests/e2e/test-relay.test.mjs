// The test relay itself, spoken to by plain WebSocket clients: the opening
// exchange, identities, and every operation's answer and main refusal.
import assert from 'node:assert/strict';
import { randomUUID } from 'node:crypto';
import { after, before, describe, it } from 'node:test';
import { waitFor } from './harness.mjs';
import { AUTH, Client, pairedClients } from './relay-client.mjs';
import { QUESTION_IDS, startTestRelay, weatherFor } from '../../tools/test-relay.mjs';

describe('test relay: opening and identity', () => {
  let relay;
  before(async () => {
    relay = await startTestRelay({ port: 0 });
  });
  after(() => relay.close());

  it('refuses an auth message with the wrong protocol', async () => {
    const c = await Client.open(relay, { ...AUTH, protocol: 6 });
    const result = await c.next('result');
    assert.equal(result.ok, false);
    assert.equal(result.error, 'UPDATE_REQUIRED');
  });

  it('refuses the next auth on demand, keeping the connection without a state', async () => {
    relay.refuseAuth({ error: 'UNAUTHORIZED', traceId: 'trace-1' });
    const c = await Client.open(relay);
    assert.deepEqual(await c.next('result'), { type: 'result', rid: 'auth', ok: false, error: 'UNAUTHORIZED', traceId: 'trace-1' });
    // A second opening of the wrong protocol is answered and the connection closed: that
    // answer comes after anything the refused one led to, and proves the connection was kept.
    c.socket.send(JSON.stringify({ ...AUTH, protocol: 6 }));
    await c.closed();
    assert.deepEqual(
      c.messages.map((m) => m.error ?? m.type),
      ['auth.challenge', 'UNAUTHORIZED', 'UPDATE_REQUIRED'],
    );
  });

  it('gives a reconnecting copy its own identity while the partner stays online', async () => {
    const [a, b] = await pairedClients(relay);
    const idA = a.state().room.self;
    const idB = b.state().room.self;
    // A leaves after B: "offline longest" alone would hand A's place to B's copy.
    b.close();
    await waitFor(() => !relay.online(idB), { what: 'B offline' });
    a.close();
    await waitFor(() => !relay.online(idA), { what: 'A offline' });
    const first = await Client.open(relay);
    const firstId = (await first.next('state')).room.self;
    const second = await Client.open(relay);
    const secondId = (await second.next('state')).room.self;
    assert.deepEqual(new Set([firstId, secondId]), new Set([idA, idB]));
    // While one stays online, a copy that drops and comes back is the other one again.
    second.close();
    await waitFor(() => !relay.online(secondId), { what: 'second offline' });
    const back = await Client.open(relay);
    assert.equal((await back.next('state')).room.self, secondId);
    first.close();
    back.close();
  });

  it('withholds a result on demand', async () => {
    const c = await Client.open(relay);
    await c.next('state');
    relay.withhold('diagnostic.report');
    c.socket.send(JSON.stringify({ op: 'diagnostic.report', category: 'other', rid: 'r1' }));
    // Answers go out in order: once the next request is answered, r1's would have come.
    assert.ok((await c.request({ op: 'diagnostic.report', category: 'other' })).ticket);
    assert.equal(c.messages.some((m) => m.rid === 'r1'), false);
    c.close();
  });

  it('ends a quiet status when its time is up', async (t) => {
    const own = await startTestRelay({ port: 0 });
    t.after(() => own.close());
    const [a, b] = await pairedClients(own);
    const peerOf = (c) => c.state().peerAvailable;
    await a.request({ op: 'profile.quick', activity: 'meeting' });
    await waitFor(() => peerOf(b) === false, { what: 'A quiet' });
    // Its time is up now instead of in an hour: the next state the relay builds ends it.
    own.user(a.state().room.self).profile.expires = Date.now();
    await b.request({ op: 'dnd.set', value: false });
    await waitFor(() => b.state().peerAvailable === true && b.state().peerProfile.activity === 'free', { what: 'A available again' });
  });
});

const later = (days) => new Date(Date.now() + days * 86_400_000).toISOString().slice(0, 10);
// The relay counts its days in UTC+8.
const relayLater = (days) => new Date(Date.now() + 8 * 3_600_000 + days * 86_400_000).toISOString().slice(0, 10);
const note = (extra = {}) => ({ op: 'action.send', id: randomUUID(), kind: 'note', text: '记得吃饭', ...extra });
const aDay = { title: '  第一次见面 ', date: later(10), kind: 'meet', annual: false, remind: 1 };
const points = (n) => Array.from({ length: n }, (_, i) => [i % 512, i % 400]);

// One pair, walked through every operation in order: each step is answered
// (with a fresh state to both partners unless `state` is false) or refused
// with the code a relay gives. `x` carries ids between steps.
const x = {};
const walk = [
  // ---- pairing, presence, profile ----
  { by: 'a', send: { op: 'pair.create' }, error: 'PAIRED' },
  { by: 'a', send: { op: 'pair.request', code: '1234' }, error: 'INVALID' },
  { by: 'a', send: { op: 'dnd.set', value: 'yes' }, error: 'INVALID' },
  { by: 'a', send: { op: 'dnd.set', value: true }, check: ({ a, b }) => assert.equal(a.state().dnd && !b.state().peerAvailable, true) },
  { by: 'b', send: { op: 'action.send', id: randomUUID(), kind: 'hug' }, error: 'UNAVAILABLE' },
  { by: 'a', send: { op: 'dnd.set', value: false }, check: ({ b }) => assert.equal(b.state().peerAvailable, true) },
  { by: 'a', send: { op: 'receive.set' }, error: 'INVALID' },
  { by: 'a', send: { op: 'receive.set', value: false }, check: ({ b }) => assert.equal(b.state().peerAvailable, false) },
  { by: 'a', send: { op: 'receive.set', value: true }, check: ({ b }) => assert.equal(b.state().peerAvailable, true) },
  {
    by: 'a',
    send: { op: 'profile.set', profile: { nickname: '小云', color: 'sage', mood: 'happy', activity: 'free', expires: 0 }, duration: 60 },
    error: 'INVALID',
  },
  { by: 'a', send: { op: 'profile.set', profile: { nickname: ' 小云 ', color: 'sage', mood: 'happy', activity: 'free' }, duration: 45 }, error: 'INVALID' },
  {
    by: 'a',
    send: { op: 'profile.set', profile: { avatar: 'cool-cat', nickname: ' 小云 ', color: 'sage', mood: 'happy', activity: 'focus' }, duration: 30 },
    check: ({ b }) => {
      const p = b.state().peerProfile;
      assert.deepEqual([p.nickname, p.avatar, p.mood, p.activity], ['小云', 'cool-cat', 'happy', 'focus']);
      assert.ok(p.expires > Date.now() + 29 * 60_000 && p.updated > 0);
    },
  },
  { by: 'a', send: { op: 'profile.quick' }, error: 'INVALID' },
  { by: 'a', send: { op: 'profile.quick', mood: 'miss' }, check: ({ b }) => assert.equal(b.state().peerProfile.mood, 'miss') },
  // ---- gestures and letters ----
  { by: 'a', send: { op: 'action.send', id: 'not-a-uuid', kind: 'hug' }, error: 'INVALID' },
  { by: 'a', send: { op: 'action.send', id: randomUUID(), kind: 'wave' }, error: 'INVALID' },
  { by: 'a', send: note({ text: 'x'.repeat(481) }), error: 'INVALID' },
  {
    by: 'a',
    send: () => ({ op: 'action.send', id: (x.hug = randomUUID()), kind: 'hug' }),
    state: false,
    check: async ({ b }, result) => {
      assert.equal(result.phase, 'accepted');
      assert.equal((await b.next('action.received', (m) => m.action.id === x.hug)).action.kind, 'hug');
    },
  },
  { by: 'b', send: () => ({ op: 'action.ack', id: x.hug, phase: 'seen' }), error: 'INVALID' },
  { by: 'a', send: () => ({ op: 'action.ack', id: x.hug, phase: 'received' }), error: 'INVALID' },
  {
    by: 'b',
    send: () => ({ op: 'action.ack', id: x.hug, phase: 'received' }),
    state: false,
    check: async ({ a }) => assert.ok(await a.next('action.ack', (m) => m.id === x.hug && m.phase === 'received')),
  },
  { by: 'a', send: { op: 'action.send', id: randomUUID(), kind: 'drawing', drawing: { strokes: [{ color: '#604c47', width: 3, points: [[10, 400.5]] }] } }, error: 'INVALID' },
  { by: 'a', send: { op: 'action.send', id: randomUUID(), kind: 'drawing', drawing: { strokes: Array.from({ length: 5 }, () => ({ color: '#604c47', width: 3, points: points(1001) })) } }, error: 'INVALID' },
  {
    by: 'a',
    send: () => ({ op: 'action.send', id: (x.drawing = randomUUID()), kind: 'drawing', drawing: { strokes: [{ color: '#db867e', width: 7, points: [[0, 0], [512, 400]] }] } }),
    state: false,
    check: async ({ b }, result) => {
      assert.equal(result.phase, 'accepted');
      const sync = await b.next('letters.sync', (m) => m.actions.some((y) => y.id === x.drawing));
      assert.deepEqual(sync.actions.find((y) => y.id === x.drawing).drawing.strokes[0].points, [[0, 0], [512, 400]]);
    },
  },
  {
    by: 'a',
    send: () => note({ id: (x.note = randomUUID()) }),
    state: false,
    check: async ({ b }) => assert.ok(await b.next('letters.sync', (m) => m.actions.some((y) => y.id === x.note))),
  },
  {
    by: 'b',
    send: () => ({ op: 'action.send', id: randomUUID(), kind: 'note_reply', text: '好', replyTo: x.note }),
    state: false,
    check: async ({ a, b }) => {
      assert.ok(await b.next('letters.sync', (m) => m.replied?.includes(x.note)));
      assert.ok(await a.next('letters.sync', (m) => m.actions.some((y) => y.kind === 'note_reply' && y.replyTo === x.note)));
    },
  },
  { by: 'b', send: { op: 'letter.delete', id: randomUUID() }, error: 'INVALID' },
  {
    by: 'b',
    send: () => ({ op: 'letter.delete', id: x.note }),
    state: false,
    check: async ({ b }) => assert.ok(await b.next('letters.sync', (m) => !m.actions.some((y) => y.id === x.note) && m.actions.some((y) => y.id === x.drawing))),
  },
  // ---- days and place ----
  { by: 'a', send: { op: 'day.add', day: { ...aDay, annual: true } }, error: 'INVALID' },
  { by: 'a', send: { op: 'day.add', day: { ...aDay, date: '2023-02-29' } }, error: 'INVALID' },
  { by: 'a', send: { op: 'day.add', day: { ...aDay, remind: 2 } }, error: 'INVALID' },
  {
    by: 'a',
    send: { op: 'day.add', day: aDay },
    check: ({ a, b }) => {
      const d = b.state().days[0];
      x.day = d.id;
      assert.deepEqual([d.title, d.accepted, d.creator], ['第一次见面', false, a.state().room.self]);
    },
  },
  { by: 'a', send: () => ({ op: 'day.accept', id: x.day }), error: 'ROOM_INVALID' },
  { by: 'b', send: () => ({ op: 'day.accept', id: x.day }), check: ({ a }) => assert.equal(a.state().days[0].accepted, true) },
  { by: 'b', send: { op: 'day.remove', id: randomUUID() }, error: 'ROOM_INVALID' },
  { by: 'b', send: () => ({ op: 'day.remove', id: x.day }), check: ({ a }) => assert.deepEqual(a.state().days, []) },
  { by: 'a', send: { op: 'place.set', place: { cityId: null, weather: true, distance: false } }, error: 'INVALID' },
  { by: 'a', send: { op: 'place.set', place: { cityId: 'atlantis', weather: true, distance: false } }, error: 'INVALID' },
  {
    by: 'a',
    send: { op: 'place.set', place: { cityId: 'shanghai', weather: true, distance: false } },
    check: ({ a, b }) => {
      const p = b.state().peerPlace;
      assert.equal(p.weatherStatus, 'ready');
      assert.deepEqual([p.cityId, p.weatherData.code, p.weatherData.temperature], ['shanghai', weatherFor('shanghai').code, weatherFor('shanghai').temperature]);
      assert.ok(Date.now() - p.weatherData.at < 60_000);
      assert.equal(a.state().place.cityId, 'shanghai');
    },
  },
  // ---- card game ----
  { by: 'a', send: { op: 'game.create' }, check: ({ a, b }) => {
    x.game = a.state().game.id;
    assert.deepEqual([a.state().game.phase, a.state().game.isCreator, b.state().game.isCreator], ['invited', true, false]);
    assert.deepEqual(a.state().game.rounds.map((r) => r.question), QUESTION_IDS.slice(0, 3));
  } },
  { by: 'b', send: { op: 'game.create' }, error: 'ROOM_INVALID' },
  { by: 'a', send: () => ({ op: 'game.respond', id: x.game, accept: true }), error: 'ROOM_INVALID' },
  { by: 'b', send: () => ({ op: 'game.respond', id: x.game, accept: true }), check: ({ a }) => assert.equal(a.state().game.phase, 'playing') },
  { by: 'a', send: () => ({ op: 'game.answer', id: x.game, round: 0, choice: 4 }), error: 'INVALID' },
  { by: 'a', send: () => ({ op: 'game.answer', id: x.game, round: 1, choice: 0 }), error: 'ROOM_INVALID' },
  { by: 'a', send: () => ({ op: 'game.answer', id: x.game, round: 0, choice: 2 }), check: ({ a, b }) => {
    assert.equal(a.state().game.rounds[0].ownChoice, 2);
    assert.deepEqual([b.state().game.rounds[0].ownChoice, b.state().game.rounds[0].peerAnswered], [undefined, true]);
  } },
  { by: 'a', send: () => ({ op: 'game.answer', id: x.game, round: 0, choice: 1 }), error: 'ROOM_INVALID' },
  { by: 'b', send: () => ({ op: 'game.answer', id: x.game, round: 0, choice: 2 }), check: ({ a }) => {
    assert.deepEqual(a.state().game.rounds[0].revealed, { mine: 2, peer: 2, match: true });
    assert.deepEqual([a.state().game.round, a.state().game.matches], [1, 1]);
  } },
  { by: 'b', send: () => ({ op: 'game.answer', id: x.game, round: 1, choice: 0 }) },
  { by: 'a', send: () => ({ op: 'game.answer', id: x.game, round: 1, choice: 3 }), check: ({ b }) => assert.deepEqual(b.state().game.rounds[1].revealed, { mine: 0, peer: 3, match: false }) },
  { by: 'a', send: () => ({ op: 'game.answer', id: x.game, round: 2, choice: 1 }) },
  { by: 'b', send: () => ({ op: 'game.answer', id: x.game, round: 2, choice: 1 }), check: ({ a, b }) => {
    for (const c of [a, b]) assert.deepEqual([c.state().game.phase, c.state().game.matches], ['finished', 2]);
  } },
  { by: 'a', send: () => ({ op: 'game.cancel', id: x.game }), error: 'ROOM_INVALID' },
  { by: 'b', send: { op: 'game.create' }, check: ({ a }) => {
    x.game2 = a.state().game.id;
    assert.deepEqual(a.state().game.rounds.map((r) => r.question), QUESTION_IDS.slice(3, 6));
  } },
  { by: 'a', send: () => ({ op: 'game.cancel', id: randomUUID() }), error: 'ROOM_INVALID' },
  { by: 'a', send: () => ({ op: 'game.cancel', id: x.game2 }), check: ({ b }) => assert.equal(b.state().game.phase, 'cancelled') },
  // ---- room: consent, chat, AI ----
  { by: 'a', send: { op: 'ai.assist', purpose: 'recall' }, error: 'AI_PERMISSION' },
  { by: 'a', send: { op: 'room.preferences', chatAI: true }, error: 'INVALID' },
  { by: 'a', send: { op: 'room.preferences', chatAI: true, tasks: true }, check: ({ b }) => assert.deepEqual(b.state().room.peer, { chatAI: true, tasks: true }) },
  { by: 'b', send: { op: 'room.preferences', chatAI: true, tasks: false } },
  { by: 'a', send: { op: 'ai.assist', purpose: 'memory' }, error: 'AI_NO_CONTEXT' },
  { by: 'a', send: { op: 'ai.assist', purpose: 'poem' }, error: 'INVALID' },
  { by: 'a', send: { op: 'chat.send', id: randomUUID(), text: '   ' }, error: 'INVALID' },
  { by: 'a', send: () => ({ op: 'chat.send', id: (x.chatA = randomUUID()), text: ' 周末去看海吧 ' }), check: ({ b }) => assert.deepEqual(b.state().room.chat.map((m) => m.text), ['周末去看海吧']) },
  { by: 'b', send: () => ({ op: 'chat.send', id: x.chatA, text: '重复' }), error: 'ROOM_INVALID' },
  { by: 'b', send: () => ({ op: 'chat.send', id: (x.chatB = randomUUID()), text: '好呀，我想吃海鲜' }) },
  { by: 'b', send: { op: 'chat.search', query: 'x'.repeat(101) }, error: 'INVALID' },
  { by: 'b', send: { op: 'chat.search', query: ' 看海 ' }, check: ({ a, b }) => {
    assert.deepEqual(b.state().room.search.map((m) => m.id), [x.chatA]);
    assert.equal(a.state().room.search, undefined);
  } },
  { by: 'b', send: { op: 'chat.search', query: '' }, check: ({ b }) => assert.equal(b.state().room.search.length, 2) },
  { by: 'a', send: { op: 'chat.locate', id: 'x' }, error: 'INVALID' },
  { by: 'a', send: () => ({ op: 'chat.locate', id: x.chatB }), check: ({ a }) => assert.ok(a.state().room.search.some((m) => m.id === x.chatB)) },
  { by: 'a', send: () => ({ op: 'chat.delete', id: x.chatB }), error: 'ROOM_INVALID' },
  {
    by: 'a',
    send: { op: 'ai.assist', purpose: 'memory' },
    check: async ({ a, b }) => {
      assert.equal(b.state().room.busy, true);
      await b.next('state', (m) => !m.room.busy);
      const s = await a.next('state', (m) => !m.room.busy && m.room.suggestions);
      assert.deepEqual(s.room.suggestions, [{ kind: 'memory', text: '我们聊过：好呀，我想吃海鲜', sources: [x.chatB] }]);
      assert.equal(s.room.chat.at(-1).sender, 'assistant');
      assert.equal(s.room.quota.used, 1);
    },
  },
  { by: 'a', send: { op: 'ai.assist', purpose: 'dates' }, check: async ({ a }) => {
    const s = await a.next('state', (m) => m.room.suggestions?.some((y) => y.kind === 'day'));
    x.suggestedDay = s.room.suggestions.find((y) => y.kind === 'day').day;
    assert.deepEqual(s.room.suggestions.find((y) => y.kind === 'day').day, { title: '一起见面', date: relayLater(7), kind: 'meet', annual: false, remind: 1 });
  } },
  { by: 'a', send: { op: 'ai.assist', purpose: 'recall' }, check: async ({ b }) => {
    const s = await b.next('state', (m) => m.room.chat.at(-1)?.text.startsWith('还记得吗'));
    assert.deepEqual(s.room.chat.at(-1).citations, [x.chatB]);
  } },
  { by: 'a', send: () => ({ op: 'chat.delete', id: x.chatA }), check: ({ b }) => assert.equal(b.state().room.chat.some((m) => m.id === x.chatA), false) },
  // ---- room: memories and days from suggestions ----
  { by: 'a', send: { op: 'memory.propose', text: 'x'.repeat(301) }, error: 'INVALID' },
  { by: 'a', send: { op: 'memory.propose', text: ' 我们聊过：好呀，我想吃海鲜 ' }, check: ({ a, b }) => {
    x.memory = b.state().room.memories[0].id;
    assert.equal(b.state().room.memories[0].accepted, false);
    assert.equal(a.state().room.suggestions?.some((y) => y.kind === 'memory') ?? false, false);
  } },
  { by: 'a', send: () => ({ op: 'memory.accept', id: x.memory }), error: 'ROOM_INVALID' },
  { by: 'b', send: () => ({ op: 'memory.accept', id: x.memory }), check: ({ a }) => assert.equal(a.state().room.memories[0].accepted, true) },
  { by: 'b', send: { op: 'memory.delete', id: randomUUID() }, error: 'ROOM_INVALID' },
  { by: 'b', send: () => ({ op: 'memory.delete', id: x.memory }), check: ({ a }) => assert.deepEqual(a.state().room.memories, []) },
  { by: 'a', send: () => ({ op: 'day.add', day: x.suggestedDay }), check: ({ a, b }) => {
    assert.equal(b.state().days[0].title, '一起见面');
    assert.equal(a.state().room.suggestions, undefined);
  } },
  // ---- room: icebreaker tasks ----
  { by: 'a', send: { op: 'task.create', goal: '  ' }, error: 'INVALID' },
  { by: 'a', send: { op: 'task.create', goal: ' 想为昨天的事道歉 ' }, check: ({ a, b }) => {
    x.task = a.state().room.tasks[0].id;
    assert.deepEqual([a.state().room.tasks[0].mine, b.state().room.tasks[0].mine, a.state().room.tasks[0].phase], [true, false, 'draft']);
  } },
  { by: 'b', send: () => ({ op: 'task.talk', id: x.task, text: '我也想聊' }), error: 'ROOM_INVALID' },
  { by: 'a', send: () => ({ op: 'task.talk', id: x.task, text: '我不知道怎么开口' }), check: async ({ a, b }) => {
    const s = await a.next('state', (m) => m.room.tasks[0].turns.length === 2);
    assert.deepEqual(s.room.tasks[0].turns.map((t) => t.role), ['user', 'assistant']);
    assert.deepEqual(b.state().room.tasks[0].turns, []);
  } },
  { by: 'a', send: () => ({ op: 'task.share', id: x.task, text: '对不起' }), error: 'ROOM_INVALID' },
  { by: 'a', send: () => ({ op: 'task.invite', id: x.task, goal: '想聊聊昨天' }), error: 'AI_PERMISSION' },
  { by: 'b', send: { op: 'room.preferences', chatAI: true, tasks: true } },
  { by: 'a', send: () => ({ op: 'task.invite', id: x.task, goal: '想聊聊昨天' }), check: ({ b }) => assert.deepEqual([b.state().room.tasks[0].phase, b.state().room.tasks[0].goal], ['pending', '想聊聊昨天']) },
  { by: 'a', send: () => ({ op: 'task.respond', id: x.task, accept: true }), error: 'ROOM_INVALID' },
  { by: 'b', send: () => ({ op: 'task.respond', id: x.task, accept: true }), check: ({ a }) => assert.equal(a.state().room.tasks[0].phase, 'active') },
  { by: 'b', send: () => ({ op: 'task.share', id: x.task, text: '我也有不对' }), check: ({ a, b }) => assert.deepEqual(a.state().room.tasks[0].shares, [{ from: b.state().room.self, text: '我也有不对' }]) },
  { by: 'a', send: () => ({ op: 'task.agree', id: x.task, text: 'x'.repeat(301) }), error: 'INVALID' },
  { by: 'a', send: () => ({ op: 'task.agree', id: x.task, text: '今晚九点聊十分钟' }), check: ({ b }) => assert.equal(b.state().room.tasks[0].proposal.text, '今晚九点聊十分钟') },
  { by: 'b', send: () => ({ op: 'task.agree', id: x.task, text: '今晚九点聊十分钟' }), check: ({ a }) => {
    assert.deepEqual([a.state().room.tasks[0].phase, a.state().room.tasks[0].agreement], ['agreed', '今晚九点聊十分钟']);
  } },
  { by: 'a', send: () => ({ op: 'task.close', id: x.task }), error: 'ROOM_INVALID' },
  { by: 'b', send: { op: 'task.create', goal: '下次见面前说清楚' }, check: ({ b }) => (x.task2 = b.state().room.tasks[0].id) },
  { by: 'b', send: () => ({ op: 'task.close', id: x.task2 }), check: ({ a }) => assert.equal(a.state().room.tasks[0].phase, 'closed') },
  // ---- room: shared pet ----
  { by: 'a', send: { op: 'pet.care', kind: 'feed' }, error: 'ROOM_INVALID' },
  { by: 'a', send: { op: 'pet.adopt', kind: 'cat', name: 'x'.repeat(17) }, error: 'INVALID' },
  { by: 'a', send: { op: 'pet.adopt', kind: 'cat', name: ' 团团 ' }, check: ({ b }) => assert.deepEqual([b.state().room.pet.name, b.state().room.pet.accepted], ['团团', false]) },
  { by: 'a', send: { op: 'pet.respond', accept: true }, error: 'ROOM_INVALID' },
  { by: 'b', send: { op: 'pet.respond', accept: true }, check: ({ a }) => assert.equal(a.state().room.pet.accepted, true) },
  { by: 'a', send: { op: 'pet.photo' }, error: 'ROOM_INVALID' },
  { by: 'a', send: { op: 'pet.care', kind: 'bathe' }, error: 'INVALID' },
  { by: 'a', send: { op: 'pet.care', kind: 'feed' }, check: ({ a, b }) => {
    const pet = b.state().room.pet;
    assert.deepEqual(pet.care[a.state().room.self], ['feed']);
    assert.deepEqual([pet.experience, pet.last.kind], [1, 'feed']);
  } },
  { by: 'a', send: { op: 'pet.care', kind: 'feed' }, error: 'PET_ALREADY_CARED' },
  { by: 'b', send: { op: 'pet.care', kind: 'feed' } },
  { by: 'a', send: { op: 'pet.care', kind: 'play' } },
  { by: 'a', send: { op: 'pet.care', kind: 'clean' } },
  { by: 'a', send: { op: 'pet.decorate', decoration: 'collar' }, error: 'ROOM_INVALID' },
  { by: 'a', send: { op: 'pet.care', kind: 'sleep' }, check: ({ a }) => assert.equal(a.state().room.pet.experience, 5) },
  { by: 'b', send: { op: 'pet.photo' }, check: ({ a, b }) => {
    const photo = a.state().room.pet.photos[0];
    assert.deepEqual(photo.profiles.map((p) => p.nickname), [a.state().profile.nickname, b.state().profile.nickname]);
  } },
  { by: 'a', send: { op: 'pet.photo' }, error: 'ROOM_INVALID' },
  { by: 'a', send: { op: 'pet.decorate', decoration: 'hat' }, error: 'INVALID' },
  { by: 'a', send: { op: 'pet.decorate', decoration: 'none' } },
  // ---- service ----
  { by: 'a', send: { op: 'diagnostic.report', category: 'weather' }, error: 'INVALID' },
  { by: 'a', send: { op: 'diagnostic.report', category: 'game', traceId: randomUUID() }, state: false, check: (_, r) => assert.match(r.ticket, /^T-\d{6}$/) },
  { by: 'a', send: { op: 'telemetry.record', id: randomUUID(), event: 'page.view', code: 'CLIENT_ERROR' }, error: 'INVALID' },
  { by: 'a', send: { op: 'telemetry.record', id: randomUUID(), event: 'client.error', code: 'UNHANDLED_REJECTION' }, state: false },
  { by: 'a', send: { op: 'weather.get' }, error: 'INVALID' },
  // ---- the end of the pairing ----
  {
    by: 'b',
    send: { op: 'pair.revoke' },
    state: false,
    check: async ({ a }) => {
      await a.next('pair.revoked');
      const s = await a.next('state', (m) => m.paired === null && m.room === undefined && m.game === undefined);
      assert.deepEqual(s.days, []);
    },
  },
  { by: 'b', send: { op: 'pair.revoke' }, error: 'NOT_PAIRED' },
  { by: 'b', send: { op: 'action.send', id: randomUUID(), kind: 'hug' }, error: 'NOT_PAIRED' },
  { by: 'b', send: { op: 'chat.send', id: randomUUID(), text: '在吗' }, error: 'NOT_PAIRED' },
];

describe('test relay: every operation of one pair', () => {
  let relay;
  const ctx = {};
  before(async () => {
    relay = await startTestRelay({ port: 0 });
    [ctx.a, ctx.b] = await pairedClients(relay);
  });
  after(() => relay.close());

  for (const [i, step] of walk.entries()) {
    const op = typeof step.send === 'function' ? 'computed' : step.send.op;
    it(`${i + 1}. ${step.by}: ${op} ${step.error ? `refused with ${step.error}` : 'answered'}`, async () => {
      const message = typeof step.send === 'function' ? step.send() : step.send;
      const marks = { a: ctx.a.messages.length, b: ctx.b.messages.length };
      const result = await ctx[step.by].request(message);
      if (step.error) {
        assert.deepEqual([message.op, result.ok, result.error], [message.op, false, step.error]);
        return;
      }
      assert.equal(result.ok, true, `${message.op}: ${result.error}`);
      if (step.state !== false) for (const c of ['a', 'b']) await ctx[c].next('state', () => true, marks[c]);
      await step.check?.(ctx, result);
    });
  }

  it('answered every operation the program sends at least once', () => {
    const answered = new Set(relay.log.map((e) => e.message.op));
    const all = ['pair.create', 'pair.request', 'pair.confirm', 'pair.reject', 'pair.cancel', 'pair.revoke', 'dnd.set', 'receive.set', 'profile.set', 'profile.quick', 'action.send', 'action.ack', 'letter.delete', 'day.add', 'day.accept', 'day.remove', 'place.set', 'game.create', 'game.respond', 'game.cancel', 'game.answer', 'room.preferences', 'chat.send', 'chat.delete', 'chat.locate', 'chat.search', 'ai.assist', 'memory.propose', 'memory.accept', 'memory.delete', 'task.create', 'task.invite', 'task.respond', 'task.talk', 'task.share', 'task.agree', 'task.close', 'pet.adopt', 'pet.respond', 'pet.care', 'pet.decorate', 'pet.photo', 'diagnostic.report', 'telemetry.record'];
    assert.equal(all.length, 44);
    // Pairing's reject and cancel are walked in their own test below.
    assert.deepEqual(all.filter((op) => !answered.has(op) && op !== 'pair.reject' && op !== 'pair.cancel'), []);
  });
});

describe('test relay: pairing requests withdrawn, refused and offline gestures', () => {
  let relay;
  before(async () => {
    relay = await startTestRelay({ port: 0 });
  });
  after(() => relay.close());

  it('rejects, cancels and refuses a gesture to an offline partner', async () => {
    const a = await Client.open(relay);
    await a.next('state');
    const b = await Client.open(relay);
    await b.next('state');
    assert.equal((await b.request({ op: 'pair.request', code: '00000000' })).error, 'CODE_EXPIRED');
    assert.equal((await a.request({ op: 'pair.cancel' })).error, 'INVALID');
    assert.equal((await a.request({ op: 'pair.reject', requestId: randomUUID() })).error, 'INVALID');
    await a.request({ op: 'pair.create' });
    const { code } = await a.next('pair.code');
    await b.request({ op: 'pair.request', code });
    const { request } = await a.next('pair.pending');
    assert.equal((await b.request({ op: 'pair.request', code })).error, 'WAITING');
    a.forget();
    b.forget();
    assert.equal((await a.request({ op: 'pair.reject', requestId: request.id })).ok, true);
    assert.equal((await b.next('pair.pending', (m) => m.reason === 'rejected')).request, null);
    await b.request({ op: 'pair.request', code });
    const again = await b.next('pair.pending', (m) => m.request?.role === 'requester');
    a.forget();
    assert.equal((await b.request({ op: 'pair.cancel' })).ok, true);
    await a.next('pair.pending', (m) => m.request === null && m.reason === undefined);
    assert.equal((await a.request({ op: 'pair.confirm', requestId: again.request.id })).error, 'INVALID');

    a.forget();
    await b.request({ op: 'pair.request', code });
    const pending = await a.next('pair.pending', (m) => m.request);
    await a.request({ op: 'pair.confirm', requestId: pending.request.id });
    const idB = (await b.next('state', (m) => m.paired)).room.self;
    b.close();
    await waitFor(() => !relay.online(idB), { what: 'B offline' });
    assert.equal((await a.request({ op: 'action.send', id: randomUUID(), kind: 'pat' })).error, 'OFFLINE');
    // A letter still waits in the mailbox and comes with B's return.
    const letter = note();
    assert.equal((await a.request(letter)).phase, 'stored');
    const b2 = await Client.open(relay);
    assert.deepEqual((await b2.next('letters.sync')).actions.map((y) => y.id), [letter.id]);
    a.close();
    b2.close();
  });
});

describe('test relay: the room limits and the AI refusals', () => {
  let relay, a, b;
  before(async () => {
    relay = await startTestRelay({ port: 0 });
    [a, b] = await pairedClients(relay);
    for (const c of [a, b]) await c.request({ op: 'room.preferences', chatAI: true, tasks: true });
    await a.request({ op: 'chat.send', id: randomUUID(), text: '今天好累' });
  });
  after(() => relay.close());

  it('refuses a second AI request while the first is worked on, and cancels it when consent goes', async () => {
    assert.equal((await a.request({ op: 'ai.assist', purpose: 'memory' })).ok, true);
    assert.equal((await b.request({ op: 'ai.assist', purpose: 'dates' })).error, 'AI_BUSY');
    assert.equal((await b.request({ op: 'room.preferences', chatAI: false, tasks: true })).ok, true);
    const s = await a.next('state', (m) => !m.room.busy && m.room.error === 'AI_CANCELLED');
    assert.equal(s.room.suggestions, undefined);
    await b.request({ op: 'room.preferences', chatAI: true, tasks: true });
  });

  it('reports AI_NO_CONTEXT in the room when the chat is emptied while the AI works', async () => {
    const id = randomUUID();
    await b.request({ op: 'chat.send', id, text: '只有这一条' });
    const own = a.state().room.chat.filter((m) => m.sender === a.state().room.self);
    for (const m of own) await a.request({ op: 'chat.delete', id: m.id });
    assert.equal((await b.request({ op: 'ai.assist', purpose: 'dates' })).ok, true);
    await b.request({ op: 'chat.delete', id });
    const s = await b.next('state', (m) => !m.room.busy && m.room.error === 'AI_NO_CONTEXT', b.messages.length);
    assert.equal(s.room.suggestions, undefined);
  });

  it('refuses AI requests once the day\'s allowance is used', async () => {
    let result;
    for (let i = 0; i < 25; i++) {
      result = await a.request({ op: 'ai.assist', purpose: 'recall' });
      if (!result.ok) break;
      await a.next('state', (m) => !m.room.busy, a.messages.length);
    }
    assert.equal(result.error, 'AI_QUOTA');
    assert.deepEqual(a.state().room.quota, { used: 20, limit: 20 });
  });

  it('refuses a 31st memory with ROOM_LIMIT', async () => {
    for (let i = 0; i < 30; i++) assert.equal((await a.request({ op: 'memory.propose', text: `记忆 ${i}` })).ok, true);
    assert.equal((await a.request({ op: 'memory.propose', text: '再多一条' })).error, 'ROOM_LIMIT');
  });

  it('allows one icebreaker invitation a day per person', async () => {
    const ids = [];
    for (const goal of ['第一件事', '第二件事']) {
      await b.request({ op: 'task.create', goal });
      ids.push((await b.next('state', (m) => m.room.tasks[0]?.goal === goal)).room.tasks[0].id);
    }
    assert.equal((await b.request({ op: 'task.invite', id: ids[0], goal: '第一件事' })).ok, true);
    assert.equal((await b.request({ op: 'task.invite', id: ids[1], goal: '第二件事' })).error, 'RATE_LIMIT');
    // No longer accepting tasks ends the invitation waiting for A.
    await a.request({ op: 'room.preferences', chatAI: true, tasks: false });
    const s = await b.next('state', (m) => m.room.tasks.find((t) => t.id === ids[0])?.phase === 'closed');
    assert.ok(s);
  });
});

describe('test relay: the timing trace', () => {
  let relay;
  const seen = [];
  before(async () => {
    relay = await startTestRelay({ port: 0, trace: (event, user, message) => seen.push({ event, user, message }) });
  });
  after(() => relay.close());

  it('tells of a gesture as it arrives and as it goes to the partner, in that order', async () => {
    const [a, b] = await pairedClients(relay);
    const idA = a.state().room.self;
    const idB = b.state().room.self;
    const id = randomUUID();
    seen.length = 0;
    assert.equal((await a.request({ op: 'action.send', id, kind: 'hug' })).ok, true);
    await b.next('action.received');
    const arrived = seen.findIndex((s) => s.event === 'in' && s.user === idA && s.message.op === 'action.send' && s.message.id === id);
    const forwarded = seen.findIndex((s) => s.event === 'out' && s.user === idB && s.message.type === 'action.received' && s.message.action.id === id);
    assert.ok(arrived >= 0, 'the arrival is traced');
    assert.ok(forwarded > arrived, 'the forwarding is traced after the arrival');
    // Nothing is traced for a user whose socket is gone.
    b.close();
    await waitFor(() => !relay.online(idB), { what: 'B offline' });
    const count = seen.length;
    relay.push(idB, { type: 'state' });
    assert.equal(seen.length, count);
    a.close();
  });
});
