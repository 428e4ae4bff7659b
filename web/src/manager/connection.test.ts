import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { RETRIES_EXHAUSTED_TEXT, STATE_SYNC_TIMEOUT_MS, WATCHDOG_TEXT, retryDelay } from './connection';
import { NOW, flush, stateMessage, startedManager } from './native.fixture';
import { request } from './requests';

beforeEach(() => {
  vi.useFakeTimers({ now: NOW });
});
afterEach(() => {
  vi.useRealTimers();
});

describe('back-off delay', () => {
  const cases: Array<[number, number, number]> = [
    [0, 0, 1_000],
    [1, 0, 2_000],
    [2, 0, 4_000],
    [3, 0, 8_000],
    [4, 0, 16_000],
    [5, 0, 30_000],
    [9, 0, 30_000],
    [0, 0.5, 1_250],
    [4, 0.999, 16_499.5],
    [5, 0.5, 30_250],
  ];
  it.each(cases)('retry %i with random %f waits %f ms', (n, r, ms) => {
    expect(retryDelay(n, r)).toBe(ms);
  });
});

describe('connect failures and retries', () => {
  it('shows the table text or the fallback and records NETWORK_ERROR', async () => {
    const cases: Array<[string, string]> = [
      ['NETWORK_ERROR', '连接未完成，请检查服务并重试'],
      ['服务连接超时', '连接未完成，请检查服务并重试'],
      ['无法建立安全连接，请检查服务地址', '连接未完成，请检查服务并重试'],
      ['UPDATE_REQUIRED', '请将两端应用与联机服务一起更新到 0.8.0'],
    ];
    for (const [failure, text] of cases) {
      const { fake } = await startedManager({ connected: false, setup: (f) => f.fail('socket_open', failure) });
      expect(fake.lastPublished).toMatchObject({ connected: false, connecting: false, error: text });
      expect(fake.diagnostics()).toEqual([{ code: 'NETWORK_ERROR' }]);
    }
  });

  it('retries after 1, 2, 4, 8, 16 and then 30 seconds, and stops after the 11th failure', async () => {
    const { m, fake } = await startedManager({ connected: false, setup: (f) => f.fail('socket_open', 'NETWORK_ERROR') });
    const delays = [1_250, 2_250, 4_250, 8_250, 16_250, 30_250, 30_250, 30_250, 30_250, 30_250];
    for (const [i, delay] of delays.entries()) {
      await vi.advanceTimersByTimeAsync(delay - 1);
      expect(fake.callsOf('socket_open')).toHaveLength(i + 1);
      await vi.advanceTimersByTimeAsync(1);
      expect(fake.callsOf('socket_open')).toHaveLength(i + 2);
    }
    expect(fake.callsOf('socket_open')).toHaveLength(11);
    expect(m.retryCount).toBe(10);
    expect(fake.lastPublished).toMatchObject({ connected: false, connecting: false, error: RETRIES_EXHAUSTED_TEXT });
    expect(fake.diagnostics()).toHaveLength(11);
    await vi.advanceTimersByTimeAsync(10 * 60_000);
    expect(fake.callsOf('socket_open')).toHaveLength(11);

    // "native.reconnect" starts over from a retry count of 0.
    fake.emit('control', { op: 'native.reconnect' });
    await flush();
    expect(fake.callsOf('socket_open')).toHaveLength(12);
    expect(m.retryCount).toBe(1);
    await vi.advanceTimersByTimeAsync(1_250);
    expect(fake.callsOf('socket_open')).toHaveLength(13);
  });

  it('uses the injected random part of the delay', async () => {
    const { fake } = await startedManager({
      connected: false,
      setup: (f) => {
        f.fail('socket_open', 'NETWORK_ERROR');
        f.random = 0.9;
      },
    });
    await vi.advanceTimersByTimeAsync(1_449);
    expect(fake.callsOf('socket_open')).toHaveLength(1);
    await vi.advanceTimersByTimeAsync(1);
    expect(fake.callsOf('socket_open')).toHaveLength(2);
  });

  it('a connect request during a running connect step does nothing', async () => {
    let open: (v: null) => void = () => undefined;
    const { fake } = await startedManager({ connected: false });
    fake.answer('socket_open', () => new Promise((r) => (open = r)));
    fake.emit('control', { op: 'native.reconnect' });
    await flush();
    expect(fake.callsOf('socket_open')).toHaveLength(2);
    fake.emit('control', { op: 'native.reconnect' });
    await flush();
    expect(fake.callsOf('socket_close')).toHaveLength(2);
    expect(fake.callsOf('socket_open')).toHaveLength(2);
    open(null);
    await flush();
  });

  it('a retry timer firing during a connect step does nothing; the step itself schedules the next', async () => {
    const { m, fake } = await startedManager({ connected: false, setup: (f) => f.fail('socket_open', 'NETWORK_ERROR') });
    let fail: (e: string) => void = () => undefined;
    fake.answer('socket_open', () => new Promise((_, reject) => (fail = reject)));
    await vi.advanceTimersByTimeAsync(1_250);
    expect(fake.callsOf('socket_open')).toHaveLength(2);
    expect(m.connectGuard).toBe(true);
    // A lost connection reported meanwhile schedules a retry that fires during the step.
    fake.emit('wire', { type: 'transport.closed' });
    await vi.advanceTimersByTimeAsync(3_000);
    expect(fake.callsOf('socket_open')).toHaveLength(2);
    expect(m.retryTimer).toBeNull();
    fail('NETWORK_ERROR');
    await flush();
    expect(m.retryTimer).not.toBeNull();
    expect(m.retryCount).toBe(3);
  });

  it('a state that comes while socket_open answers leaves no watchdog', async () => {
    const { m, fake } = await startedManager({
      connected: false,
      setup: (f) =>
        f.answer('socket_open', () => {
          f.emit('wire', stateMessage());
          return null;
        }),
    });
    expect(m.snapshot.connected).toBe(true);
    expect(m.watchdog).toBeNull();
    await vi.advanceTimersByTimeAsync(STATE_SYNC_TIMEOUT_MS * 2);
    expect(fake.callsOf('socket_close')).toHaveLength(0);
    expect(m.snapshot.error).toBeUndefined();
  });
});

describe('state-sync watchdog', () => {
  it('closes and retries when no state comes within 10,000 ms', async () => {
    const { m, fake } = await startedManager({ connected: false });
    m.snapshot.code = '12345678';
    const pending = request(m, { op: 'x' }).catch((e: Error) => e.message);
    await vi.advanceTimersByTimeAsync(STATE_SYNC_TIMEOUT_MS - 1);
    expect(fake.callsOf('socket_close')).toHaveLength(0);
    const published = fake.published.length;
    await vi.advanceTimersByTimeAsync(1);
    expect(await pending).toBe('DISCONNECTED');
    expect(fake.published).toHaveLength(published + 1);
    expect(fake.lastPublished).toMatchObject({ connected: false, connecting: true, error: WATCHDOG_TEXT });
    expect(fake.lastPublished.code).toBeUndefined();
    expect(fake.callsOf('socket_close')).toHaveLength(1);
    expect(fake.diagnostics()).toEqual([]);
    expect(m.retryCount).toBe(1);
    await vi.advanceTimersByTimeAsync(1_250);
    expect(fake.callsOf('socket_open')).toHaveLength(2);
    // The next connect step clears the text.
    expect(fake.published.at(-1)).toMatchObject({ connecting: true });
    expect(fake.published.at(-1)?.error).toBeUndefined();
  });

  it('does nothing once a state has arrived', async () => {
    const { m, fake } = await startedManager({ connected: false });
    await vi.advanceTimersByTimeAsync(5_000);
    fake.emit('wire', stateMessage());
    await vi.advanceTimersByTimeAsync(STATE_SYNC_TIMEOUT_MS);
    expect(fake.callsOf('socket_close')).toHaveLength(0);
    expect(m.snapshot.connected).toBe(true);
  });

  it('counts its retries towards the ten; only a state resets the count', async () => {
    const { m, fake } = await startedManager({ connected: false });
    for (let i = 0; i < 11; i++) await vi.advanceTimersByTimeAsync(STATE_SYNC_TIMEOUT_MS + 31_000);
    expect(fake.callsOf('socket_open')).toHaveLength(11);
    expect(fake.lastPublished).toMatchObject({ connecting: false, error: RETRIES_EXHAUSTED_TEXT });
    fake.emit('control', { op: 'native.reconnect' });
    await flush();
    fake.emit('wire', stateMessage());
    await flush();
    expect(m.retryCount).toBe(0);
  });
});

describe('transport.closed', () => {
  it('marks the connection lost, records TRANSPORT_ERROR and reconnects after about a second', async () => {
    const { m, fake } = await startedManager({ state: { peerOnline: true } });
    m.snapshot.error = 'old';
    fake.emit('wire', { type: 'transport.closed' });
    await flush();
    expect(fake.lastPublished).toMatchObject({
      connected: false,
      connecting: true,
      peerOnline: false,
      peerAvailable: false,
      paired: { id: 'pair-1' },
      error: 'old',
      actions: [],
    });
    expect(fake.diagnostics()).toEqual([{ code: 'TRANSPORT_ERROR' }]);
    await vi.advanceTimersByTimeAsync(1_249);
    expect(fake.callsOf('socket_open')).toHaveLength(1);
    await vi.advanceTimersByTimeAsync(1);
    expect(fake.callsOf('socket_open')).toHaveLength(2);
  });
});
