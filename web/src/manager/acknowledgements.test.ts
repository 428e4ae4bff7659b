import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { ACK_SLOTS } from './acknowledgements';
import { MAX_PENDING, REQUEST_TIMEOUT_MS, request } from './requests';
import { NOW, action, flush, startedManager, stateMessage } from './native.fixture';
import type { FakeNative } from './native.fixture';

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
