// Every field and sub-field of every relay message, replaced by values of the wrong
// type or size: the manager page takes or drops each message without throwing, and
// the pet and panel pages render whatever snapshot results without throwing.
import { act, cleanup, fireEvent, render } from '@testing-library/preact';
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { pageClock, pageTimers } from '../characters/timers';
import { fakeShell, renderPanel } from '../panel/shell.fixture';
import { panelSlots } from '../panel/slots';
import { PetPage } from '../pet/PetPage';
import type { Snapshot } from '../relay/snapshot';
import { NOW, PAIR, action, flush, profile, stateMessage, startedManager } from './native.fixture';

const uuid = (n: number) => `20000000-0000-4000-8000-${String(n).padStart(12, '0')}`;
const ME = 'user-a';
const PEER = PAIR.peerId;

const day = { id: uuid(1), title: '见面', date: '2025-06-01', kind: 'anniversary', annual: true, remind: 3, accepted: false, creator: PEER };
const place = (cityId: string) => ({
  cityId,
  weather: true,
  distance: true,
  weatherStatus: 'ready',
  weatherData: { temperature: 21, code: 61, at: NOW, fetched: NOW },
});
const chat = { id: uuid(2), sender: PEER, text: '晚饭吃什么', at: NOW, citations: [uuid(3)] };
const fullRoom = {
  self: ME,
  mine: { chatAI: true, tasks: true },
  peer: { chatAI: true, tasks: true },
  aiReady: true,
  quota: { used: 3, limit: 20 },
  busy: false,
  error: 'AI_BUSY',
  chat: [chat, { ...chat, id: uuid(3), sender: 'assistant', text: '吃面', citations: [] }],
  search: [chat],
  memories: [{ id: uuid(4), text: '第一次见面', accepted: false, creator: PEER }],
  tasks: [
    {
      id: uuid(5),
      mine: false,
      phase: 'active',
      goal: '一起做饭',
      at: NOW,
      turns: [{ role: 'user', text: '怎么开始' }],
      shares: [{ from: PEER, text: '我来买菜' }],
      proposal: { from: PEER, text: '周六做饭' },
      agreement: '周日做饭',
    },
  ],
  suggestions: [
    { kind: 'memory', text: '一起看海', sources: [uuid(2)] },
    { kind: 'day', day: { title: '看海', date: '2025-07-01', kind: 'meet', annual: false, remind: 1 }, sources: [uuid(2)] },
  ],
  pet: {
    kind: 'cat',
    name: '团子',
    decoration: 'collar',
    experience: 12,
    accepted: true,
    creator: ME,
    care: { [ME]: ['feed'], [PEER]: ['play', 'clean'] },
    last: { kind: 'feed', at: NOW },
    day: '2025-05-20',
    photos: [{ id: uuid(6), at: NOW, name: '团子', kind: 'cat', decoration: 'none', profiles: [profile(), null] }],
  },
};
const game = {
  id: uuid(7),
  phase: 'playing',
  isCreator: false,
  at: NOW,
  expires: NOW + 86_400_000,
  round: 1,
  matches: 1,
  rounds: [
    { question: 'weekend', ownChoice: 2, peerAnswered: true, revealed: { mine: 2, peer: 2, match: true } },
    { question: 'comfort', peerAnswered: true },
    { question: 'trip', peerAnswered: false },
  ],
};
const drawing = { strokes: [{ color: '#604c47', width: 7, points: [[1, 2], [30, 40]] }] };
const letters = [
  action('note', { id: uuid(8), text: '早点睡' }),
  action('drawing', { id: uuid(9), drawing }),
  action('card_reply', { id: uuid(10), text: '收到', replyTo: uuid(11) }),
];

/** One message of every type, each with every optional field present. */
const messages: Array<[string, Record<string, unknown>]> = [
  [
    'state',
    stateMessage({
      days: [day],
      place: place('hangzhou'),
      peerPlace: place('shanghai'),
      game,
      room: fullRoom,
      peerProfile: { ...profile('focus'), avatar: 'cool-cat', nickname: 'TA', mood: 'miss' },
    }),
  ],
  ['letters.sync', { type: 'letters.sync', actions: letters, reads: [uuid(8)], replied: [uuid(9)] }],
  ['action.received', { type: 'action.received', action: action('hug', { id: uuid(12), replyTo: uuid(13), text: '抱' }) }],
  ['action.ack', { type: 'action.ack', id: uuid(14), phase: 'shown' }],
  ['pair.code', { type: 'pair.code', code: '01234567', expires: NOW + 60_000 }],
  ['pair.pending', { type: 'pair.pending', request: { id: uuid(15), role: 'owner', phrase: '晴天' }, reason: 'expired' }],
  ['result (auth)', { type: 'result', rid: 'auth', ok: false, error: 'UNAUTHORIZED', traceId: 'trace-1', phase: 'stored', ticket: 'T-1' }],
  ['pair.revoked', { type: 'pair.revoked' }],
  ['transport.closed', { type: 'transport.closed' }],
];

const HUGE = 'x'.repeat(200_000);
const wrongValues: Array<[string, unknown]> = [
  ['absent', undefined],
  ['null', null],
  ['true', true],
  ['0', 0],
  ['-1', -1],
  ['1.5', 1.5],
  ['1e308', 1e308],
  ['an empty text', ''],
  ['a text', 'x'],
  ['a huge text', HUGE],
  ['an empty list', []],
  ['a list of null', [null]],
  ['an empty object', {}],
];

type Path = Array<string | number>;

/** Every member and item of a value, depth first, the type field apart. */
function pathsOf(value: unknown, prefix: Path = []): Path[] {
  if (typeof value !== 'object' || value === null) return [];
  const keys = Array.isArray(value) ? value.map((_, i) => i) : Object.keys(value).filter((k) => prefix.length > 0 || k !== 'type');
  return keys.flatMap((k) => {
    const path = [...prefix, k];
    return [path, ...pathsOf((value as Record<string | number, unknown>)[k], path)];
  });
}

function replaced(message: Record<string, unknown>, path: Path, wrong: unknown): Record<string, unknown> {
  const copy = structuredClone(message);
  let at: Record<string | number, unknown> = copy;
  for (const k of path.slice(0, -1)) at = at[k] as Record<string | number, unknown>;
  const last = path[path.length - 1];
  if (wrong === undefined && !Array.isArray(at)) delete at[last];
  else at[last] = wrong;
  return copy;
}

const cases = messages.flatMap(([name, message]) =>
  pathsOf(message).flatMap((path) =>
    wrongValues.map(([label, wrong]) => ({ name: `${name}: ${path.join('.')} = ${label}`, message, path, wrong })),
  ),
);

/** What the manager page publishes after a full state, full letters and then one message. */
async function snapshotAfter(message: Record<string, unknown>): Promise<Snapshot> {
  const { fake } = await startedManager({ state: messages[0][1] });
  fake.emit('wire', messages[1][1]);
  fake.emit('wire', message);
  await flush();
  return fake.lastPublished;
}

const rejections: unknown[] = [];
const onRejection = (reason: unknown) => rejections.push(reason);
beforeAll(() => process.on('unhandledRejection', onRejection));
afterAll(() => process.off('unhandledRejection', onRejection));
beforeEach(() => {
  vi.useFakeTimers({ now: NOW });
});
afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

async function renderPet(snapshot: Snapshot) {
  const native = {
    insideShell: true,
    invoke: async (cmd: string) => (cmd === 'get_snapshot' ? snapshot : cmd === 'native_info' ? { interactive: true, opacity: 1 } : null),
    listen: async () => () => undefined,
    startDragging: async () => undefined,
    sendControl: async () => undefined,
    timers: pageTimers,
    clock: pageClock,
  };
  render(<PetPage native={native} />);
  await act(async () => {
    await vi.advanceTimersByTimeAsync(30_000);
  });
}

/** The panel with every section drawn: each room tab, the letters fold and the settings; the sections seen. */
async function renderWholePanel(snapshot: Snapshot): Promise<Set<string>> {
  const shell = fakeShell({ published: snapshot });
  const view = await renderPanel(shell, panelSlots);
  const seen = new Set<string>();
  for (const section of ['pet', 'days', 'inbox', 'games', 'avatar', 'room']) {
    await shell.emit('navigate', section);
    await act(async () => {
      await vi.advanceTimersByTimeAsync(1_000);
    });
    for (const e of view.container.querySelectorAll('section[id]')) seen.add(e.id);
    if (view.container.querySelector('.house')) seen.add('shared pet');
  }
  const gear = view.container.querySelector<HTMLButtonElement>('button[aria-label="设置"]');
  if (gear) await act(async () => void fireEvent.click(gear));
  for (const fold of view.container.querySelectorAll('details')) fold.open = true;
  await act(async () => {
    await vi.advanceTimersByTimeAsync(1_000);
  });
  if (view.container.querySelector('.settings')) seen.add('settings');
  return seen;
}

describe('a relay that sends wrong types', () => {
  // Many cases end in the same snapshot (the message was dropped); each distinct one is drawn once.
  const drawn = new Set<string>();

  it(`the sweep covers every field of every message (${cases.length} cases)`, () => {
    expect(cases.length).toBeGreaterThan(100 * wrongValues.length);
    expect(new Set(cases.map((c) => c.path[0])).size).toBeGreaterThan(20);
  });

  it('the well-formed messages bring every section to the panel', async () => {
    const seen = await renderWholePanel(await snapshotAfter(messages[2][1]));
    expect([...seen].sort()).toEqual(['avatar', 'days', 'games', 'inbox', 'room', 'settings', 'shared pet']);
  });

  it.each(cases)('$name', { timeout: 60_000 }, async ({ message, path, wrong }) => {
    const earlier = rejections.length;
    const snapshot = await snapshotAfter(replaced(message, path, wrong));
    const key = JSON.stringify(snapshot);
    if (!drawn.has(key)) {
      drawn.add(key);
      await renderPet(snapshot);
      cleanup();
      await renderWholePanel(snapshot);
    }
    expect(rejections.slice(earlier)).toEqual([]);
  });
});
