// The test relay itself, spoken to by plain WebSocket clients: the opening
// exchange, pairing, a gesture with its acknowledgement and a letter.
import assert from 'node:assert/strict';
import { createRequire } from 'node:module';
import path from 'node:path';
import { after, before, describe, it } from 'node:test';
import { root, waitFor } from './harness.mjs';
import { startTestRelay } from '../../tools/test-relay.mjs';

const WebSocket = createRequire(path.join(root, 'web/package.json'))('ws');

const AUTH = { op: 'auth', platform: 'macos-x86_64', protocol: 7, receive: true, rid: 'auth', version: '0.8.4' };

class Client {
  static async open(relay, auth = AUTH) {
    const c = new Client();
    c.socket = new WebSocket(`ws://127.0.0.1:${relay.port}/ws`);
    c.messages = [];
    c.socket.on('message', (d) => c.messages.push(JSON.parse(d.toString())));
    await waitFor(() => c.messages.length > 0, { what: 'the greeting' });
    assert.equal(c.messages[0].type, 'auth.challenge');
    c.socket.send(JSON.stringify(auth));
    return c;
  }
  async next(type, predicate = () => true) {
    return waitFor(() => this.messages.find((m) => m.type === type && predicate(m)), { what: type, timeout: 3000 });
  }
  async request(message) {
    const rid = `rid-${Math.random()}`;
    this.socket.send(JSON.stringify({ ...message, rid }));
    return this.next('result', (m) => m.rid === rid);
  }
  forget() {
    this.messages = [];
  }
  close() {
    this.socket.close();
  }
}

describe('test relay', () => {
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
    await new Promise((r) => setTimeout(r, 100));
    assert.equal(c.messages.some((m) => m.type === 'state'), false);
    c.close();
  });

  it('pairs two clients and carries a gesture and a letter', async () => {
    const a = await Client.open(relay);
    assert.equal((await a.next('result')).ok, true);
    assert.equal((await a.next('state')).paired, null);
    const b = await Client.open(relay);
    await b.next('state');
    const bId = relay.users.at(-1).id;

    assert.equal((await a.request({ op: 'pair.create' })).ok, true);
    const { code } = await a.next('pair.code');
    assert.match(code, /^\d{8}$/);
    assert.equal((await b.request({ op: 'pair.request', code })).ok, true);
    const pending = await a.next('pair.pending');
    assert.equal(pending.request.role, 'owner');
    a.forget();
    b.forget();
    assert.equal((await a.request({ op: 'pair.confirm', requestId: pending.request.id })).ok, true);
    const stateA = await a.next('state', (m) => m.paired);
    const stateB = await b.next('state', (m) => m.paired);
    assert.equal(stateA.paired.id, stateB.paired.id);
    assert.equal(stateA.peerOnline, true);
    assert.equal(stateA.peerAvailable, true);

    const gesture = { op: 'action.send', id: '30000000-0000-4000-8000-000000000001', kind: 'hug' };
    assert.equal((await a.request(gesture)).phase, 'accepted');
    const received = await b.next('action.received');
    assert.equal(received.action.kind, 'hug');
    assert.equal(received.action.pairId, stateB.paired.id);
    await b.request({ op: 'action.ack', id: gesture.id, phase: 'received' });
    assert.deepEqual(await a.next('action.ack'), { type: 'action.ack', id: gesture.id, phase: 'received' });

    const letter = { op: 'action.send', id: '30000000-0000-4000-8000-000000000002', kind: 'note', text: '晚安' };
    await a.request(letter);
    const sync = await b.next('letters.sync', (m) => m.actions.length > 0);
    assert.deepEqual(sync.actions.map((x) => [x.id, x.text]), [[letter.id, '晚安']]);

    // B goes away: a gesture is stored for it and arrives when it is back.
    b.close();
    await waitFor(() => !relay.online(bId), { what: 'B offline' });
    const later = { op: 'action.send', id: '30000000-0000-4000-8000-000000000003', kind: 'pat' };
    assert.equal((await a.request(later)).phase, 'stored');
    const b2 = await Client.open(relay);
    assert.equal((await b2.next('state')).paired.id, stateB.paired.id);
    assert.equal((await b2.next('action.received')).action.id, later.id);
    assert.equal((await b2.next('letters.sync')).actions.length, 1);
    a.close();
    b2.close();
  });

  it('withholds a result on demand', async () => {
    const c = await Client.open(relay);
    await c.next('state');
    relay.withhold('diagnostic.report');
    c.socket.send(JSON.stringify({ op: 'diagnostic.report', category: 'other', rid: 'r1' }));
    await new Promise((r) => setTimeout(r, 200));
    assert.equal(c.messages.some((m) => m.rid === 'r1'), false);
    assert.ok((await c.request({ op: 'diagnostic.report', category: 'other' })).ticket);
    c.close();
  });
});
