import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { NOW, flush, startedManager } from './native.fixture';
import { MAX_PENDING, REQUEST_TIMEOUT_MS, request } from './requests';

beforeEach(() => {
  vi.useFakeTimers({ now: NOW });
});
afterEach(() => {
  vi.useRealTimers();
});

/** Starts a request and keeps its outcome for inspection. */
function track(p: Promise<unknown>) {
  const outcome: { value?: unknown; error?: string; settled: boolean } = { settled: false };
  p.then(
    (value) => Object.assign(outcome, { value, settled: true }),
    (e: Error) => Object.assign(outcome, { error: e.message, settled: true }),
  );
  return outcome;
}

describe('request table', () => {
  it('fails at once with DISCONNECTED while not connected, sending and recording nothing', async () => {
    const { m, fake } = await startedManager({ connected: false });
    const out = track(request(m, { op: 'dnd.set', value: true }));
    await flush();
    expect(out.error).toBe('DISCONNECTED');
    expect(fake.sent).toHaveLength(0);
    expect(fake.diagnostics()).toEqual([]);
  });

  it('adds a fresh rid after all fields, replacing one already there, and resolves with the result', async () => {
    const { m, fake } = await startedManager();
    const out = track(request(m, { op: 'pair.request', code: '12345678', rid: 'mine' }));
    await flush();
    const [sent] = fake.sent;
    expect(Object.keys(sent)).toEqual(['op', 'code', 'rid']);
    expect(sent.rid).toMatch(/^00000000-0000-4000-8000-\d{12}$/);
    expect(out.settled).toBe(false);
    fake.emit('wire', { type: 'result', rid: sent.rid, ok: true, phase: 'accepted' });
    await flush();
    expect(out.value).toEqual({ type: 'result', rid: sent.rid, ok: true, phase: 'accepted' });
    expect(m.requests.size).toBe(0);
  });

  it('refuses the 33rd pending request with CAPACITY without sending it', async () => {
    const { m, fake } = await startedManager();
    const outs = Array.from({ length: MAX_PENDING + 1 }, (_, i) => track(request(m, { op: 'chat.search', query: `${i}` })));
    await flush();
    expect(fake.sent).toHaveLength(MAX_PENDING);
    expect(outs[MAX_PENDING].error).toBe('CAPACITY');
    expect(outs.slice(0, MAX_PENDING).every((o) => !o.settled)).toBe(true);
    // Once one is answered there is room again.
    fake.reply('chat.search', { ok: true }, 0);
    await flush();
    const next = track(request(m, { op: 'chat.search', query: 'again' }));
    await flush();
    expect(next.settled).toBe(false);
    expect(fake.sent).toHaveLength(MAX_PENDING + 1);
  });

  it('times out at 8,000 ms, records TIMEOUT once and ignores the late result', async () => {
    const { m, fake } = await startedManager();
    const out = track(request(m, { op: 'game.create' }));
    await vi.advanceTimersByTimeAsync(REQUEST_TIMEOUT_MS - 1);
    expect(out.settled).toBe(false);
    await vi.advanceTimersByTimeAsync(1);
    expect(out.error).toBe('TIMEOUT');
    expect(fake.diagnostics()).toEqual([{ code: 'TIMEOUT' }]);
    const published = fake.published.length;
    fake.reply('game.create', { ok: false, error: 'INVALID', traceId: 'late' });
    await flush();
    expect(fake.diagnostics()).toEqual([{ code: 'TIMEOUT' }]);
    expect(m.snapshot.traceId).toBeUndefined();
    expect(fake.published).toHaveLength(published);
  });

  it('fails with DISCONNECTED, recording nothing, when socket_send refuses', async () => {
    const { m, fake } = await startedManager({ setup: (f) => f.fail('socket_send', '发送队列已满或已断开') });
    const out = track(request(m, { op: 'game.create' }));
    await flush();
    expect(out.error).toBe('DISCONNECTED');
    expect(m.requests.size).toBe(0);
    await vi.advanceTimersByTimeAsync(REQUEST_TIMEOUT_MS);
    expect(fake.diagnostics()).toEqual([]);
  });

  it('fails with the relay code of a failed result, keeping its trace id', async () => {
    const { m, fake } = await startedManager();
    const out = track(request(m, { op: 'pair.request', code: '12345678' }));
    await flush();
    const published = fake.published.length;
    fake.reply('pair.request', { ok: false, error: 'CODE_EXPIRED', traceId: 'trace-7' });
    await flush();
    expect(out.error).toBe('CODE_EXPIRED');
    expect(m.snapshot.traceId).toBe('trace-7');
    expect(fake.diagnostics()).toEqual([{ code: 'SERVER_ERROR', trace: 'trace-7' }]);
    // Settling does not publish.
    expect(fake.published).toHaveLength(published);
  });

  it('ignores a result whose rid is unknown', async () => {
    const { m, fake } = await startedManager();
    const before = structuredClone(m.snapshot);
    const published = fake.published.length;
    fake.emit('wire', { type: 'result', rid: 'nobody', ok: false, error: 'INVALID', traceId: 't' });
    await flush();
    expect(m.snapshot).toEqual(before);
    expect(fake.published).toHaveLength(published);
    expect(fake.diagnostics()).toEqual([]);
  });

  it('rejects every pending request with DISCONNECTED when the connection closes', async () => {
    const { m, fake } = await startedManager();
    const outs = [track(request(m, { op: 'game.create' })), track(request(m, { op: 'pet.photo' }))];
    await flush();
    fake.emit('wire', { type: 'transport.closed' });
    await flush();
    expect(outs.map((o) => o.error)).toEqual(['DISCONNECTED', 'DISCONNECTED']);
    expect(m.requests.size).toBe(0);
    await vi.advanceTimersByTimeAsync(REQUEST_TIMEOUT_MS);
    expect(fake.diagnostics().filter((d) => d.code === 'TIMEOUT')).toEqual([]);
  });
});
