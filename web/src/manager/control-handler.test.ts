import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { ActionKind } from '../relay/labels';
import { localOperations } from '../relay/builders';
import { NOW, PAIR, SERVER, action, flush, stateMessage, startedManager } from './native.fixture';
import { RECEIPTS_KEPT } from './receipts';
import { REQUEST_TIMEOUT_MS } from './requests';

beforeEach(() => {
  vi.useFakeTimers({ now: NOW });
});
afterEach(() => {
  vi.useRealTimers();
});

const uuid = (n: number) => `20000000-0000-4000-8000-${String(n).padStart(12, '0')}`;

describe('the common frame', () => {
  it('a message for the relay taken while a text shows publishes the cleared texts before its request', async () => {
    const { m, fake } = await startedManager();
    m.snapshot.error = '请先完成配对';
    const log = fake.log.length;
    fake.emit('control', { op: 'game.create' });
    await flush();
    expect(fake.log.slice(log)).toEqual(['publish', 'socket_send']);
    expect(fake.lastPublished).not.toHaveProperty('error');
    fake.reply('game.create', { ok: false, error: 'NOT_PAIRED' });
    await flush();
    expect(fake.published.slice(-2).map((s) => s.error)).toEqual([undefined, '请先配对']);
  });

  it('with no text to clear, a message for the relay publishes only its outcome', async () => {
    const { fake } = await startedManager();
    const published = fake.published.length;
    fake.emit('control', { op: 'game.create' });
    await flush();
    expect(fake.published).toHaveLength(published);
  });

  it.each(['ui.telemetry', 'ui.client.error'])('%s clears error and notice but publishes nothing', async (op) => {
    const { m, fake } = await startedManager();
    m.snapshot.error = 'old error';
    m.snapshot.notice = 'old notice';
    const published = fake.published.length;
    fake.emit('control', { op, event: 'x', code: 'CLIENT_ERROR' });
    await flush();
    expect(fake.published).toHaveLength(published);
    fake.emit('wire', { type: 'pair.code', code: '12345678' });
    await flush();
    expect(fake.lastPublished.error).toBeUndefined();
    expect(fake.lastPublished.notice).toBeUndefined();
  });

  it('ignores a control value that is not an object', async () => {
    const { fake } = await startedManager();
    const published = fake.published.length;
    for (const payload of ['text', 7, null, [1]]) fake.emit('control', payload);
    await flush();
    expect(fake.published).toHaveLength(published);
    expect(fake.sent).toHaveLength(0);
  });
});

describe('local and forwarded operations', () => {
  it.each(localOperations)('%s never reaches the relay as itself', async (op) => {
    const { fake } = await startedManager({ state: { paired: null } });
    const held = action('note');
    fake.emit('wire', { type: 'letters.sync', actions: [held], reads: [] });
    fake.emit('control', { op, id: held.id, server: 'http://127.0.0.1:5000', code: 'CLIENT_ERROR', event: 'x' });
    await flush();
    expect(fake.sentOps(op)).toHaveLength(0);
  });

  const forwarded: Array<Record<string, unknown>> = [
    { op: 'profile.quick', mood: 'happy' },
    { op: 'pair.create' },
    { op: 'pair.request', code: '12345678' },
    { op: 'pair.confirm', requestId: uuid(1) },
    { op: 'dnd.set', value: true },
    { op: 'chat.search', query: '' },
    { op: 'letter.delete', id: uuid(2) },
    { op: 'a.newer.op', anything: [1, 2] },
  ];
  it.each(forwarded)('%o goes out unchanged with a rid', async (message) => {
    const { fake } = await startedManager();
    fake.emit('control', message);
    await flush();
    expect(fake.sent).toEqual([{ ...message, rid: expect.stringMatching(/^00000000-/) }]);
    fake.reply(String(message.op));
    await flush();
    expect(fake.lastPublished.error).toBeUndefined();
  });

  const notices: Array<[Record<string, unknown>, string | undefined]> = [
    [{ op: 'place.set', place: { cityId: 'hangzhou', weather: true, distance: false } }, '城市分享已更新'],
    [{ op: 'place.set', place: { cityId: null, weather: false, distance: false } }, '已停止分享城市'],
    [{ op: 'place.set', place: { cityId: '', weather: false, distance: false } }, '已停止分享城市'],
    [{ op: 'game.create' }, '已邀请对方玩一局默契翻牌'],
    [{ op: 'day.add', day: { title: '见面', date: '2025-06-01', kind: 'meet', annual: false, remind: 1 } }, '已邀请对方确认这个日子'],
    [{ op: 'day.accept', id: uuid(3) }, '这个日子已成为共同记录'],
    [{ op: 'day.remove', id: uuid(3) }, '已移除这个日子'],
    [{ op: 'pet.photo' }, undefined],
  ];
  it.each(notices)('%o succeeds with notice %s', async (message, notice) => {
    const { fake } = await startedManager();
    fake.emit('control', message);
    await flush();
    fake.reply(String(message.op));
    await flush();
    expect(fake.lastPublished.notice).toBe(notice);
  });

  it('diagnostic.report keeps the ticket of its result', async () => {
    const { fake } = await startedManager();
    fake.emit('control', { op: 'diagnostic.report', category: 'connection', traceId: 't' });
    await flush();
    fake.reply('diagnostic.report', { ok: true, ticket: 'LM-42' });
    await flush();
    expect(fake.lastPublished).toMatchObject({ ticket: 'LM-42', notice: '问题编号已生成，请连同问题描述发给群主' });
  });

  const failures: Array<[string, Record<string, unknown> | 'timeout' | 'disconnected', string]> = [
    ['a table code', { ok: false, error: 'NOT_PAIRED' }, '请先配对'],
    ['a code outside the table', { ok: false, error: 'BRAND_NEW_CODE' }, 'BRAND_NEW_CODE'],
    ['a time-out', 'timeout', '未收到确认，请核实后再操作'],
    ['no connection', 'disconnected', '连接已断开，未自动重发'],
  ];
  it.each(failures)('a forwarded operation failing with %s shows its text', async (_, how, text) => {
    const { fake } = await startedManager({ connected: how !== 'disconnected' });
    fake.emit('control', { op: 'game.create' });
    await flush();
    if (how === 'timeout') await vi.advanceTimersByTimeAsync(REQUEST_TIMEOUT_MS);
    else if (how !== 'disconnected') fake.reply('game.create', how);
    await flush();
    expect(fake.lastPublished.error).toBe(text);
    expect(fake.lastPublished.notice).toBeUndefined();
  });

  it('a failed operation is named with its id until the next one is taken, so that its sender can tell it from another', async () => {
    const { fake } = await startedManager();
    const chat = { op: 'chat.send', id: uuid(1), text: '在吗' };
    fake.emit('control', chat);
    fake.emit('control', { op: 'game.create' });
    await flush();
    fake.reply('game.create', { ok: false, error: 'NOT_PAIRED' });
    await flush();
    expect(fake.lastPublished).toMatchObject({ error: '请先配对', failure: { op: 'game.create' } });
    expect(fake.lastPublished.failure).not.toHaveProperty('id');
    fake.reply('chat.send', { ok: false, error: 'BRAND_NEW_CODE' });
    await flush();
    expect(fake.lastPublished).toMatchObject({ error: 'BRAND_NEW_CODE', failure: { op: 'chat.send', id: uuid(1) } });
    fake.emit('control', { op: 'game.create' });
    await flush();
    expect(fake.lastPublished).not.toHaveProperty('failure');
  });
});

describe('action.send and receipts', () => {
  it('publishes "sending" first, then the result phase with its notice', async () => {
    const { fake } = await startedManager();
    const id = uuid(10);
    fake.emit('control', { op: 'action.send', id, kind: 'pat' });
    await flush();
    expect(fake.lastPublished).toMatchObject({ receipts: { [id]: 'sending' }, receiptOrder: [id] });
    expect(fake.sent).toEqual([{ op: 'action.send', id, kind: 'pat', rid: expect.any(String) }]);
    fake.reply('action.send', { ok: true, phase: 'stored' });
    await flush();
    expect(fake.lastPublished).toMatchObject({
      receipts: { [id]: 'stored' },
      outbound: { id, kind: 'pat', at: NOW },
      notice: '心意已存入信箱，对方离线也能领取（最多 7 天）',
    });
  });

  it('goes out to the relay without waiting for the "sending" publish to be answered', async () => {
    const { fake } = await startedManager();
    // The native side has not answered the publish yet: the gesture must not wait for it.
    fake.answer('publish', () => new Promise(() => undefined));
    const log = fake.log.length;
    const id = uuid(16);
    fake.emit('control', { op: 'action.send', id, kind: 'hug' });
    await flush();
    expect(fake.log.slice(log)).toEqual(['publish', 'socket_send']);
    expect(fake.published.at(-1)?.receipts[id]).toBe('sending');
  });

  it('keeps an acknowledgement that came before the result', async () => {
    const { fake } = await startedManager();
    const id = uuid(11);
    fake.emit('control', { op: 'action.send', id, kind: 'hug' });
    await flush();
    fake.emit('wire', { type: 'action.ack', id, phase: 'received' });
    await flush();
    fake.reply('action.send', { ok: true, phase: 'accepted' });
    await flush();
    expect(fake.lastPublished.receipts[id]).toBe('received');
    expect(fake.lastPublished.notice).toBe('互动已发送');
  });

  it('a result without phase leaves the id without a receipt', async () => {
    const { fake } = await startedManager();
    const id = uuid(12);
    fake.emit('control', { op: 'action.send', id, kind: 'hug' });
    await flush();
    fake.reply('action.send', { ok: true });
    await flush();
    expect(fake.lastPublished.receipts).toEqual({});
    expect(fake.lastPublished.receiptOrder).toEqual([id]);
  });

  it('while disconnected goes "sending", then "failed" with the disconnected text', async () => {
    const { fake } = await startedManager({ connected: false });
    const id = uuid(13);
    fake.emit('control', { op: 'action.send', id, kind: 'pat' });
    await flush();
    const [sending, failed] = fake.published.slice(-2);
    expect(sending.receipts[id]).toBe('sending');
    expect(failed.receipts[id]).toBe('failed');
    expect(failed.error).toBe('连接已断开，未自动重发');
    expect(fake.sent).toHaveLength(0);
  });

  it('with replyTo records the reply on success only', async () => {
    const { fake } = await startedManager();
    const replyTo = uuid(99);
    fake.emit('control', { op: 'action.send', id: uuid(14), kind: 'hug_back', replyTo });
    await flush();
    fake.reply('action.send', { ok: false, error: 'OFFLINE' });
    await flush();
    expect(fake.lastPublished).toMatchObject({ error: '对方离线，未发送' });
    expect(fake.lastPublished.replied ?? []).toEqual([]);
    expect(fake.lastPublished.outbound).toBeUndefined();
    fake.emit('control', { op: 'action.send', id: uuid(15), kind: 'hug_back', replyTo });
    await flush();
    fake.reply('action.send', { ok: true, phase: 'accepted' });
    await flush();
    expect(fake.lastPublished.replied).toEqual([replyTo]);
    expect(fake.lastPublished.outbound?.id).toBe(uuid(15));
  });

  it('keeps the last 40 receipts and moves a re-sent id to the end', async () => {
    const { fake } = await startedManager();
    for (let i = 0; i <= RECEIPTS_KEPT; i++) {
      fake.emit('control', { op: 'action.send', id: uuid(100 + i), kind: 'pat' });
      await flush();
      fake.reply('action.send', { ok: true, phase: 'accepted' });
      await flush();
    }
    const s = fake.lastPublished;
    expect(s.receiptOrder).toHaveLength(RECEIPTS_KEPT);
    expect(s.receiptOrder[0]).toBe(uuid(101));
    expect(s.receipts).not.toHaveProperty(uuid(100));
    expect(Object.keys(s.receipts)).toHaveLength(RECEIPTS_KEPT);
    fake.emit('control', { op: 'action.send', id: uuid(105), kind: 'pat' });
    await flush();
    expect(fake.lastPublished.receiptOrder).toHaveLength(RECEIPTS_KEPT);
    expect(fake.lastPublished.receiptOrder.at(-1)).toBe(uuid(105));
    expect(fake.lastPublished.receiptOrder.filter((x) => x === uuid(105))).toHaveLength(1);
  });
});

describe('ui.read and ui.shown', () => {
  async function holding(kind: ActionKind, state: Record<string, unknown> = {}, fields: Record<string, unknown> = {}) {
    const started = await startedManager();
    const a = action(kind, fields);
    started.m.snapshot.actions = [a];
    if (Object.keys(state).length > 0) Object.assign(started.m.snapshot, state);
    return { ...started, a };
  }

  it('ui.read acknowledges "shown" and appends to reads, twice when read twice', async () => {
    const { fake, a } = await holding('note');
    for (let i = 0; i < 2; i++) {
      fake.emit('control', { op: 'ui.read', id: a.id });
      await flush();
      fake.reply('action.ack');
      await flush();
    }
    expect(fake.sentOps('action.ack').map((x) => [x.id, x.phase])).toEqual([
      [a.id, 'shown'],
      [a.id, 'shown'],
    ]);
    expect(fake.lastPublished.reads).toEqual([a.id, a.id]);
  });

  it('reads never hold more than 20 ids', async () => {
    const { m, fake, a } = await holding('card');
    m.snapshot.reads = Array.from({ length: 20 }, (_, i) => `r${i}`);
    fake.emit('control', { op: 'ui.read', id: a.id });
    await flush();
    fake.reply('action.ack');
    await flush();
    expect(fake.lastPublished.reads).toHaveLength(20);
    expect(fake.lastPublished.reads?.[0]).toBe('r1');
    expect(fake.lastPublished.reads?.at(-1)).toBe(a.id);
  });

  it('ui.shown acknowledges but leaves reads alone; a failed ack changes nothing', async () => {
    const { fake, a } = await holding('hug');
    fake.emit('control', { op: 'ui.shown', id: a.id });
    await flush();
    fake.reply('action.ack', { ok: false, error: 'EXPIRED' });
    await flush();
    expect(fake.lastPublished.error).toBe('事件已过期');
    expect(fake.lastPublished.reads).toEqual([]);
  });

  const skipped: Array<[string, ActionKind, Record<string, unknown>, Record<string, unknown>]> = [
    ['a gesture while do-not-disturb', 'hug', { dnd: true }, {}],
    ['a gesture while not receiving', 'hug', { receive: false }, {}],
    ['an expired gesture', 'hug', {}, { expires: NOW }],
    ['an expired letter', 'note', {}, { expires: NOW }],
  ];
  it.each(skipped)('skips %s: no acknowledgement, no publish', async (_, kind, state, fields) => {
    const { fake, a } = await holding(kind, state, fields);
    const published = fake.published.length;
    fake.emit('control', { op: 'ui.shown', id: a.id });
    fake.emit('control', { op: 'ui.read', id: 'not-held' });
    await flush();
    expect(fake.sentOps('action.ack')).toHaveLength(0);
    expect(fake.published).toHaveLength(published);
  });

  it('skips a gesture while the pet is hidden, but not a letter', async () => {
    const { m, fake } = await startedManager();
    const g = action('hug');
    const l = action('drawing');
    m.snapshot.actions = [l, g];
    m.hidden = true;
    fake.emit('control', { op: 'ui.shown', id: g.id });
    fake.emit('control', { op: 'ui.read', id: l.id });
    await flush();
    expect(fake.sentOps('action.ack').map((x) => x.id)).toEqual([l.id]);
  });
});

describe('native.toggle', () => {
  it('while disconnected hides the pet without any relay request', async () => {
    const { m, fake } = await startedManager({ connected: false });
    fake.emit('control', { op: 'native.toggle' });
    await flush();
    expect(fake.sent).toHaveLength(0);
    expect(fake.callsOf('pet_visible').at(-1)?.args).toEqual({ visible: false });
    expect(m.hidden).toBe(true);
    expect(fake.lastPublished).toMatchObject({ receive: false, notice: '桌宠已隐藏，暂停接收互动' });
  });

  it('while connected tells the relay first, then shows the pet again', async () => {
    const { m, fake } = await startedManager({ setup: (f) => (f.info.hidden = true) });
    fake.emit('control', { op: 'native.toggle' });
    await flush();
    expect(fake.sentOps('receive.set')).toEqual([{ op: 'receive.set', value: true, rid: expect.any(String) }]);
    expect(fake.callsOf('pet_visible')).toHaveLength(1);
    fake.reply('receive.set');
    await flush();
    expect(fake.callsOf('pet_visible').at(-1)?.args).toEqual({ visible: true });
    expect(m.hidden).toBe(false);
    expect(fake.lastPublished).toMatchObject({ receive: true, notice: '桌宠已显示' });
  });

  it('leaves everything as it was when receive.set fails', async () => {
    const { m, fake } = await startedManager();
    fake.emit('control', { op: 'native.toggle' });
    await flush();
    fake.reply('receive.set', { ok: false, error: 'RATE_LIMIT' });
    await flush();
    expect(fake.callsOf('pet_visible')).toHaveLength(1);
    expect(m.hidden).toBe(false);
    expect(fake.lastPublished).toMatchObject({ receive: true, error: '操作太频繁，请稍后再试' });
  });

  it('leaves the flag and receive alone when pet_visible fails', async () => {
    const { m, fake } = await startedManager({ connected: false });
    fake.fail('pet_visible', '桌宠窗口未找到');
    fake.emit('control', { op: 'native.toggle' });
    await flush();
    expect(m.hidden).toBe(false);
    expect(fake.lastPublished).toMatchObject({ receive: true, error: '桌宠窗口未找到' });
  });
});

describe('server.change', () => {
  it('is refused while paired or while a pairing request waits', async () => {
    for (const state of [{}, { paired: null }]) {
      const { m, fake } = await startedManager({ state });
      if (!m.snapshot.paired) m.snapshot.request = { id: 'r', role: 'requester', phrase: 'p' };
      fake.emit('control', { op: 'server.change', server: 'http://127.0.0.1:5000' });
      await flush();
      expect(fake.callsOf('set_server')).toHaveLength(0);
      expect(fake.lastPublished.error).toBe('请先取消配对请求或解除现有配对');
    }
  });

  it('keeps the connection when the address is refused', async () => {
    const { m, fake } = await startedManager({ state: { paired: null } });
    fake.fail('set_server', '服务地址格式错误');
    fake.emit('control', { op: 'server.change', server: 'ftp://x' });
    await flush();
    expect(fake.lastPublished).toMatchObject({ error: '服务地址格式错误', connected: true, server: SERVER });
    expect(fake.callsOf('socket_close')).toHaveLength(0);
    expect(m.snapshot.connected).toBe(true);
  });

  it('stores the address and reconnects with a fresh snapshot', async () => {
    const { m, fake } = await startedManager({ state: { paired: null } });
    m.snapshot.receiptOrder = ['x'];
    m.snapshot.notice = 'old';
    m.retryCount = 3;
    fake.answer('set_server', () => {
      fake.info.server = 'https://relay.example.org';
      return null;
    });
    fake.emit('control', { op: 'server.change', server: 'relay.example.org' });
    await flush();
    expect(fake.callsOf('set_server')[0].args).toEqual({ server: 'relay.example.org' });
    const order = fake.log.slice(fake.log.indexOf('set_server'));
    expect(order).toEqual(['set_server', 'socket_close', 'native_info', 'publish', 'socket_open']);
    expect(fake.lastPublished).toEqual({
      server: 'https://relay.example.org',
      connected: false,
      connecting: true,
      dnd: false,
      receive: true,
      actions: [],
      receipts: {},
      receiptOrder: [],
    });
    expect(m.retryCount).toBe(0);
  });

  it('during a running connection attempt connects to the new address at once', async () => {
    const { m, fake } = await startedManager({ connected: false, setup: (f) => f.fail('socket_open', 'NETWORK_ERROR') });
    const running: Array<(e: string) => void> = [];
    fake.answer('socket_open', () => new Promise((_, reject) => running.push(reject)));
    await vi.advanceTimersByTimeAsync(1_250);
    expect(running).toHaveLength(1);
    fake.answer('set_server', () => {
      fake.info.server = 'https://relay.example.org';
      return null;
    });
    fake.emit('control', { op: 'server.change', server: 'relay.example.org' });
    await flush();
    expect(fake.lastPublished).toMatchObject({ server: 'https://relay.example.org', connecting: true, connected: false });
    expect(fake.lastPublished).not.toHaveProperty('error');
    expect(running).toHaveLength(2);
    // The old attempt ends as the native side replaced it: it publishes and schedules nothing.
    const published = fake.published.length;
    running[0]('连接已更换');
    await flush();
    expect(fake.published).toHaveLength(published);
    expect(m.retryTimer).toBeNull();
    expect(fake.diagnostics().filter((d) => d.code === 'NETWORK_ERROR')).toHaveLength(1);
    // The new attempt's own outcome still counts.
    running[1]('NETWORK_ERROR');
    await flush();
    expect(fake.lastPublished).toMatchObject({ server: 'https://relay.example.org', error: '连接未完成，请检查服务并重试' });
    expect(m.retryTimer).not.toBeNull();
  });
});

describe('native.reconnect and native.diagnostics', () => {
  it('native.reconnect closes, rejects pending requests and connects again', async () => {
    const { m, fake } = await startedManager();
    fake.emit('control', { op: 'game.create' });
    await flush();
    m.snapshot.code = '12345678';
    fake.emit('control', { op: 'native.reconnect' });
    await flush();
    const published = fake.published;
    expect(fake.callsOf('socket_close')).toHaveLength(1);
    expect(fake.callsOf('socket_open')).toHaveLength(2);
    expect(published.some((s) => s.error === '连接已断开，未自动重发')).toBe(true);
    expect(m.snapshot).toMatchObject({ connected: false, connecting: true, paired: PAIR });
    expect(m.snapshot.code).toBeUndefined();
    fake.emit('wire', stateMessage());
    await flush();
    expect(m.snapshot.connected).toBe(true);
  });

  it('native.diagnostics names the saved file, or shows the export failure', async () => {
    const { fake } = await startedManager();
    fake.emit('control', { op: 'native.diagnostics' });
    await flush();
    expect(fake.lastPublished.notice).toBe('诊断文件已保存：/home/qa/Desktop/lumoth-diagnostics.json');
    fake.fail('diagnostic_export', '诊断文件保存失败');
    fake.emit('control', { op: 'native.diagnostics' });
    await flush();
    expect(fake.lastPublished).toMatchObject({ error: '诊断文件保存失败' });
    expect(fake.lastPublished.notice).toBeUndefined();
  });

  it('ui.client.error records the code and reports it while connected', async () => {
    const { fake } = await startedManager();
    fake.emit('control', { op: 'ui.client.error', code: 'UNHANDLED_REJECTION' });
    fake.emit('control', { op: 'ui.client.error', code: 'SOMETHING' });
    fake.emit('control', { op: 'ui.client.error' });
    await flush();
    expect(fake.diagnostics().map((d) => d.code)).toEqual(['UNHANDLED_REJECTION', 'CLIENT_ERROR', 'CLIENT_ERROR']);
    expect(fake.sentOps('telemetry.record').map((t) => t.code)).toEqual([
      'UNHANDLED_REJECTION',
      'CLIENT_ERROR',
      'CLIENT_ERROR',
    ]);
  });
});
