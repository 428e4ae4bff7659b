import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { ACK_SLOTS } from './acknowledgements';
import { GESTURES_KEPT } from './actions';
import { MAX_PENDING, REQUEST_TIMEOUT_MS, request } from './requests';
import { NOW, action, flush, startedManager, stateMessage } from './native.fixture';
import type { FakeNative } from './native.fixture';
import type { Manager } from './state';

beforeEach(() => {
  vi.useFakeTimers({ now: NOW });
});
afterEach(() => {
  vi.useRealTimers();
});

const letters = (count: number) => Array.from({ length: count }, (_, i) => action('note', { text: `第 ${i} 封` }));
const ackedIds = (fake: FakeNative) => fake.sentOps('action.ack').map((a) => a.id);
/** Answers every acknowledgement sent so far that has no answer yet. */
function answerAcks(fake: FakeNative, answered: Set<unknown>, fields: Record<string, unknown> = { ok: true }): void {
  for (const ack of fake.sentOps('action.ack')) {
    if (answered.has(ack.rid)) continue;
    answered.add(ack.rid);
    fake.emit('wire', { type: 'result', rid: ack.rid, ...fields });
  }
}

describe('acknowledging many letters at once', () => {
  it('acknowledges every new letter of a large sync, in order, a few at a time', async () => {
    const { fake } = await startedManager();
    const sync = letters(MAX_PENDING * 3);
    fake.emit('wire', { type: 'letters.sync', actions: sync, reads: [] });
    await flush();
    expect(ackedIds(fake)).toHaveLength(ACK_SLOTS);
    const answered = new Set<unknown>();
    for (let round = 0; round < sync.length && ackedIds(fake).length < sync.length; round++) {
      answerAcks(fake, answered, round % 2 ? { ok: false, error: 'RATE_LIMITED' } : { ok: true });
      await flush();
    }
    expect(ackedIds(fake)).toEqual(sync.map((l) => l.id));
  });

  it('leaves the request table room for the user while acknowledgements wait', async () => {
    const { m, fake } = await startedManager();
    fake.emit('wire', { type: 'letters.sync', actions: letters(MAX_PENDING * 2), reads: [] });
    await flush();
    const search = request(m, { op: 'chat.search', query: '早安' });
    fake.reply('chat.search', { ok: true, results: [] });
    await expect(search).resolves.toMatchObject({ ok: true });
  });

  it('goes on after acknowledgements time out', async () => {
    const { fake } = await startedManager();
    const sync = letters(ACK_SLOTS + 1);
    fake.emit('wire', { type: 'letters.sync', actions: sync, reads: [] });
    await flush();
    expect(ackedIds(fake)).toHaveLength(ACK_SLOTS);
    await vi.advanceTimersByTimeAsync(REQUEST_TIMEOUT_MS);
    expect(ackedIds(fake)).toEqual(sync.map((l) => l.id));
  });

  it('acknowledges a letter once when it leaves the sync and comes back while its acknowledgement waits', async () => {
    const { fake } = await startedManager();
    const first = letters(ACK_SLOTS);
    const [back] = letters(1);
    fake.emit('wire', { type: 'letters.sync', actions: [...first, back], reads: [] });
    fake.emit('wire', { type: 'letters.sync', actions: first, reads: [] });
    fake.emit('wire', { type: 'letters.sync', actions: [...first, back], reads: [] });
    await flush();
    const answered = new Set<unknown>();
    for (let round = 0; round < 3; round++) {
      answerAcks(fake, answered);
      await flush();
    }
    expect(ackedIds(fake).filter((id) => id === back.id)).toHaveLength(1);
  });

  const ends: Array<[string, Record<string, unknown>]> = [
    ['the connection ends', { type: 'transport.closed' }],
    ['the pairing is revoked', { type: 'pair.revoked' }],
    ['a new pairing comes', stateMessage({ paired: { id: 'pair-2', peerId: 'user-c' } })],
  ];
  it.each(ends)('drops the acknowledgements not yet sent when %s', async (_, message) => {
    const { fake } = await startedManager();
    fake.emit('wire', { type: 'letters.sync', actions: letters(ACK_SLOTS * 3), reads: [] });
    await flush();
    fake.emit('wire', message);
    await flush();
    answerAcks(fake, new Set());
    await vi.advanceTimersByTimeAsync(REQUEST_TIMEOUT_MS);
    expect(ackedIds(fake)).toHaveLength(ACK_SLOTS);
  });

  it('acknowledges the letters of the next sync after a reconnect, and only those', async () => {
    const { fake } = await startedManager();
    fake.emit('wire', { type: 'letters.sync', actions: letters(ACK_SLOTS * 3), reads: [] });
    await flush();
    fake.emit('wire', { type: 'transport.closed' });
    await flush();
    fake.emit('wire', stateMessage());
    const after = letters(2);
    fake.emit('wire', { type: 'letters.sync', actions: after, reads: [] });
    await flush();
    expect(ackedIds(fake).slice(ACK_SLOTS)).toEqual(after.map((l) => l.id));
  });
});

describe('acknowledging an action that comes after many others', () => {
  /** Acknowledgements sent after the hug came and before its own; Infinity when it is not sent within `limit` of them. */
  async function sentBefore(fake: FakeNative, hug: string, limit: number): Promise<number> {
    const before = ackedIds(fake).length;
    const answered = new Set<unknown>();
    while (!ackedIds(fake).includes(hug) && ackedIds(fake).length - before <= limit) {
      answerAcks(fake, answered);
      await flush();
    }
    const at = ackedIds(fake).indexOf(hug);
    return at < 0 ? Infinity : Math.max(0, at - before);
  }

  /** Hands each message to the page; returns how far the waiting acknowledgements ever exceeded the held actions. */
  function receive(m: Manager, fake: FakeNative, messages: Iterable<Record<string, unknown>>): number {
    let excess = -Infinity;
    for (const message of messages) {
      fake.emit('wire', message);
      excess = Math.max(excess, m.acks.waiting.size - m.snapshot.actions.length);
    }
    return excess;
  }

  function* gestures(count: number) {
    for (let i = 0; i < count; i++) yield { type: 'action.received', action: action('pat') };
  }

  /** Letters whose acknowledgements have all been sent and answered. */
  async function acknowledgedLetters(fake: FakeNative, count: number): Promise<void> {
    const sync = letters(count);
    fake.emit('wire', { type: 'letters.sync', actions: sync, reads: [] });
    const answered = new Set<unknown>();
    while (answered.size < count) {
      answerAcks(fake, answered);
      await flush();
    }
  }

  // Each case leaves every slot taken by an acknowledgement that is not answered yet.
  const cases: Array<[string, (m: Manager, fake: FakeNative) => Promise<number>, number]> = [
    ['a flood of 100,000 gestures', async (m, fake) => receive(m, fake, gestures(100_000)), GESTURES_KEPT - 1],
    [
      'letters that expired while their acknowledgements waited',
      async (m, fake) => {
        const shortLived = letters(100).map((l) => ({ ...l, expires: NOW + 1_000 }));
        const excess = receive(m, fake, [{ type: 'letters.sync', actions: shortLived, reads: [] }]);
        await vi.advanceTimersByTimeAsync(2_000);
        return excess;
      },
      0,
    ],
    [
      'a flood of gestures beside letters already acknowledged',
      async (m, fake) => {
        await acknowledgedLetters(fake, 50);
        return receive(m, fake, gestures(1_000));
      },
      GESTURES_KEPT - 1,
    ],
  ];
  it.each(cases)(
    'sends the acknowledgement of a hug after %s within the held actions',
    async (_, before, most) => {
      const { m, fake } = await startedManager();
      const excess = await before(m, fake);
      await flush();
      const hug = action('hug');
      const excessWithHug = receive(m, fake, [{ type: 'action.received', action: hug }]);
      expect(await sentBefore(fake, hug.id, 10 * GESTURES_KEPT)).toBeLessThanOrEqual(most);
      expect(Math.max(excess, excessWithHug)).toBeLessThanOrEqual(0);
    },
    60_000,
  );
});
