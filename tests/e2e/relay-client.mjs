// A plain WebSocket client of the test relay, speaking as a copy would.
import assert from 'node:assert/strict';
import { createRequire } from 'node:module';
import path from 'node:path';
import { root, waitFor } from './harness.mjs';

const WebSocket = createRequire(path.join(root, 'web/package.json'))('ws');

export const AUTH = { op: 'auth', platform: 'macos-x86_64', protocol: 7, receive: true, rid: 'auth', version: '0.8.4' };

export class Client {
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
  /** The first message of that type (after index `from`) that passes `predicate`. */
  async next(type, predicate = () => true, from = 0) {
    const passes = (m) => {
      try {
        return m.type === type && predicate(m);
      } catch {
        return false; // a message of an earlier stage, without the member asked about
      }
    };
    return waitFor(() => this.messages.slice(from).find(passes), { what: type, timeout: 3000, interval: 10 });
  }
  /** The newest state received. */
  state() {
    return this.messages.findLast((m) => m.type === 'state');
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
  /** Settles when the connection has closed, whichever side closed it. */
  closed() {
    if (this.socket.readyState === this.socket.CLOSED) return Promise.resolve();
    return new Promise((resolve) => this.socket.once('close', resolve));
  }
}

/** Two clients paired through the relay's own pairing operations. */
export async function pairedClients(relay) {
  const a = await Client.open(relay);
  await a.next('state');
  const b = await Client.open(relay);
  await b.next('state');
  assert.equal((await a.request({ op: 'pair.create' })).ok, true);
  const { code } = await a.next('pair.code');
  assert.equal((await b.request({ op: 'pair.request', code })).ok, true);
  const pending = await a.next('pair.pending');
  assert.equal((await a.request({ op: 'pair.confirm', requestId: pending.request.id })).ok, true);
  await a.next('state', (m) => m.paired);
  await b.next('state', (m) => m.paired);
  return [a, b];
}
