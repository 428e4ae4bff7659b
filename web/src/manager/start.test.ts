import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { reportStartFailure, startFailureSnapshot } from '../boot';
import { FakeNative, NOW, SERVER, flush, startedManager } from './native.fixture';
import { startManager } from './start';

beforeEach(() => {
  vi.useFakeTimers({ now: NOW });
});
afterEach(() => {
  vi.useRealTimers();
});

describe('start', () => {
  it('runs its steps in order and publishes nothing before "connecting"', async () => {
    const fake = new FakeNative();
    let storedAtOpen: unknown = 'not called';
    fake.answer('socket_open', () => {
      storedAtOpen = fake.published.length;
      return null;
    });
    let storedAtPet: unknown = 'not called';
    fake.answer('pet_visible', () => {
      storedAtPet = fake.storedSnapshot;
      return null;
    });
    await startManager(fake.env());
    expect(fake.log).toEqual([
      'native_info',
      'page-failures',
      'listen:wire',
      'listen:control',
      'interval:1000',
      'pet_visible',
      'publish',
      'socket_open',
    ]);
    expect(storedAtPet).toBeNull();
    expect(storedAtOpen).toBe(1);
    expect(fake.callsOf('pet_visible')[0].args).toEqual({ visible: true });
    expect(fake.published[0]).toEqual({
      server: SERVER,
      connected: false,
      connecting: true,
      dnd: false,
      receive: true,
      actions: [],
      receipts: {},
      receiptOrder: [],
    });
  });

  it('keeps a hidden pet hidden and still connects', async () => {
    const { fake, m } = await startedManager({ connected: false, setup: (f) => (f.info.hidden = true) });
    expect(fake.callsOf('pet_visible')[0].args).toEqual({ visible: false });
    expect(fake.callsOf('socket_open')).toHaveLength(1);
    expect(m.hidden).toBe(true);
    // The hidden flag is no snapshot field; the snapshot's `receive` comes from the relay.
    expect(fake.lastPublished).not.toHaveProperty('hidden');
  });

  it('starts with the server that native_info names', async () => {
    const { fake } = await startedManager({
      connected: false,
      setup: (f) => (f.info.server = 'https://relay.example.org'),
    });
    expect(fake.published[0].server).toBe('https://relay.example.org');
  });

  it('connects even when the pet window cannot be shown', async () => {
    const { fake } = await startedManager({ connected: false, setup: (f) => f.fail('pet_visible', '桌宠窗口未找到') });
    expect(fake.callsOf('socket_open')).toHaveLength(1);
  });

  it('fails when a listener cannot be installed, before anything is published', async () => {
    const fake = new FakeNative();
    const env = fake.env();
    env.listen = async (event) => {
      if (event === 'control') throw 'event_listen failed';
      return () => undefined;
    };
    await expect(startManager(env)).rejects.toBe('event_listen failed');
    expect(fake.published).toHaveLength(0);
    expect(fake.callsOf('socket_open')).toHaveLength(0);
  });

  it('resolves only after the first connect step has ended', async () => {
    const fake = new FakeNative();
    let open: (v: null) => void = () => undefined;
    fake.answer('socket_open', () => new Promise((r) => (open = r)));
    let done = false;
    void startManager(fake.env()).then(() => (done = true));
    await flush();
    expect(done).toBe(false);
    open(null);
    await flush();
    expect(done).toBe(true);
  });
});

describe('page-wide failure handlers', () => {
  const cases: Array<[string, 'onError' | 'onRejection', string]> = [
    ['a script error', 'onError', 'CLIENT_ERROR'],
    ['an unhandled rejection', 'onRejection', 'UNHANDLED_REJECTION'],
  ];
  it.each(cases)('%s while disconnected is recorded but not reported', async (_, handler, code) => {
    const { fake } = await startedManager({ connected: false });
    const published = fake.published.length;
    fake[handler]();
    await flush();
    expect(fake.diagnostics()).toContainEqual({ code });
    expect(fake.sentOps('telemetry.record')).toHaveLength(0);
    expect(fake.published).toHaveLength(published);
  });
  it.each(cases)('%s while connected is recorded and reported to the relay', async (_, handler, code) => {
    const { fake } = await startedManager();
    const published = fake.published.length;
    fake[handler]();
    await flush();
    expect(fake.diagnostics()).toContainEqual({ code });
    const [report] = fake.sentOps('telemetry.record');
    expect(report).toMatchObject({ op: 'telemetry.record', event: 'client.error', code });
    expect(report.id).toMatch(/^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/);
    expect(report.rid).not.toBe(report.id);
    expect(fake.published).toHaveLength(published);
  });
});

describe("the page boot's start failure", () => {
  const cases: Array<[string, unknown, string]> = [
    ['a native error string', '此窗口无权限', '联机模块初始化失败：此窗口无权限'],
    ['a script error', new TypeError('x is not a function'), '联机模块初始化失败：TypeError: x is not a function'],
  ];
  it.each(cases)('publishes the placeholder snapshot with %s', async (_, failure, error) => {
    const calls: Array<[string, Record<string, unknown>]> = [];
    await reportStartFailure(failure, async (cmd, args) => {
      calls.push([cmd, args]);
    });
    expect(calls).toEqual([
      [
        'publish',
        {
          snapshot: {
            server: 'http://127.0.0.1:4318',
            connected: false,
            dnd: false,
            receive: true,
            actions: [],
            receipts: {},
            receiptOrder: [],
            error,
          },
        },
      ],
    ]);
  });

  it('gives up quietly when that publish fails too', async () => {
    await expect(
      reportStartFailure('x', async () => {
        throw 'panel gone';
      }),
    ).resolves.toBeUndefined();
    expect(startFailureSnapshot('x').error).toBe('联机模块初始化失败：x');
  });
});
