// Two real copies of the program (profiles qa-a and qa-b) talking through the
// test relay on loopback: they connect, pair, exchange a gesture and a letter
// with receipts, and recover from a dropped connection, a refused auth and a
// withheld result; and a change of server while an attempt hangs.
import assert from 'node:assert/strict';
import { randomUUID } from 'node:crypto';
import fs from 'node:fs';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';
import { after, before, describe, it } from 'node:test';
import { startApp, startDisplay, waitFor, waitForPage } from './harness.mjs';
import { Copy as PairCopy } from './pair.mjs';
import { startTestRelay } from '../../tools/test-relay.mjs';

const APP_ID = 'app.lumoth.desktop';

function homeWithSettings(profile, server) {
  const home = fs.mkdtempSync(path.join(os.tmpdir(), `lumoth-${profile}-`));
  const folder = path.join(home, 'config', APP_ID, profile);
  fs.mkdirSync(folder, { recursive: true });
  fs.writeFileSync(
    path.join(folder, 'settings.json'),
    JSON.stringify({ server, hidden: false, opacity: 1.0, interactive: true }),
  );
  return home;
}

/** A paired-suite copy that also reads the diagnostics log. */
class Copy extends PairCopy {
  diagnostics() {
    const file = path.join(this.app.config, this.profile, 'diagnostics.json');
    return fs.existsSync(file) ? JSON.parse(fs.readFileSync(file, 'utf8')) : [];
  }
  async diagnostic(code, timeout = 5000) {
    return waitFor(() => this.diagnostics().find((e) => e.code === code), { what: `${this.profile}: ${code}`, timeout });
  }
}

describe('two copies through the test relay', () => {
  let relay, display, a, b, idA, idB;

  async function startCopy(profile) {
    const before = new Set(relay.users.filter((u) => u.socket).map((u) => u.id));
    const app = await startApp({ display, args: ['--profile', profile], home: homeWithSettings(profile, relay.url) });
    await waitForPage(app.door, 'panel');
    const user = await waitFor(() => relay.users.find((u) => u.socket && !before.has(u.id)), {
      what: `${profile} on the relay`,
      timeout: 20000,
    });
    return [new Copy(app, profile), user.id];
  }

  before(async () => {
    relay = await startTestRelay({ port: 0 });
    display = await startDisplay();
    [a, idA] = await startCopy('qa-a');
    [b, idB] = await startCopy('qa-b');
  });

  after(async () => {
    await a?.app.stop();
    await b?.app.stop();
    await display?.stop();
    await relay?.close();
  });

  it('both copies connect with the expected opening message', async () => {
    for (const [copy, id] of [
      [a, idA],
      [b, idB],
    ]) {
      const s = await copy.until((x) => x.connected, 'connected');
      assert.equal(s.server, relay.url);
      assert.equal(s.connecting, false);
      assert.match(relay.user(id).auth.platform, /^[a-z]+-x86_64$/);
      assert.deepEqual(relay.user(id).auth, {
        op: 'auth',
        platform: relay.user(id).auth.platform,
        protocol: 7,
        receive: true,
        rid: 'auth',
        version: '0.8.4',
      });
    }
  });

  it('pairs through control messages', async () => {
    await a.control({ op: 'pair.create' });
    const { code } = await a.until((s) => s.code, 'a pairing code');
    assert.match(code, /^\d{8}$/);
    await b.control({ op: 'pair.request', code });
    const { request } = await a.until((s) => s.request?.role === 'owner', 'the pending request');
    await b.until((s) => s.request?.role === 'requester', 'its own request');
    await a.control({ op: 'pair.confirm', requestId: request.id });
    const sa = await a.until((s) => s.paired && s.peerOnline, 'paired');
    const sb = await b.until((s) => s.paired && s.peerOnline, 'paired');
    assert.equal(sa.paired.id, sb.paired.id);
    assert.equal(sa.paired.peerId, idB);
    assert.equal(sb.paired.peerId, idA);
    // The pairing's own fields are gone with the change of pairing.
    assert.equal(sa.code, undefined);
    assert.equal(sa.request, undefined);
  });

  it('carries a gesture from A to B, with receipts back to A', async () => {
    const id = randomUUID();
    await a.control({ op: 'action.send', id, kind: 'hug' });
    const received = await b.until((s) => s.actions.some((x) => x.id === id), 'the gesture');
    assert.equal(received.actions.find((x) => x.id === id).kind, 'hug');
    // B's pet page shows the gesture at once and reports it, so "shown" follows "received".
    const sa = await a.until((s) => s.receipts[id] === 'shown', 'the "shown" receipt');
    assert.equal(sa.receiptOrder.at(-1), id);
    assert.equal(sa.outbound.id, id);
    assert.equal(sa.notice, '互动已发送');
    const acks = relay.log.filter((e) => e.user === idB && e.message.op === 'action.ack' && e.message.id === id);
    assert.deepEqual(
      acks.map((e) => e.message.phase),
      ['received', 'shown'],
    );
  });

  it('acknowledges a gesture that the relay pushes as "received"', async () => {
    const { paired } = await b.snapshot();
    const action = { id: randomUUID(), pairId: paired.id, kind: 'pat', at: Date.now(), expires: Date.now() + 60_000 };
    relay.push(idB, { type: 'action.received', action });
    await waitFor(
      () => relay.log.find((e) => e.user === idB && e.message.op === 'action.ack' && e.message.id === action.id),
      { what: 'the acknowledgement' },
    );
    const ack = relay.log.find((e) => e.message.id === action.id).message;
    assert.equal(ack.phase, 'received');
    assert.match(ack.rid, /^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/);
  });

  it('drops a malformed gesture and letter and delivers the valid ones after them', async () => {
    const { paired } = await b.snapshot();
    const now = Date.now();
    const base = { pairId: paired.id, at: now, expires: now + 60_000 };
    const poisoned = [randomUUID(), randomUUID()];
    relay.push(idB, { type: 'action.received', action: { ...base, id: poisoned[0], kind: null } });
    relay.push(idB, { type: 'letters.sync', actions: [{ ...base, id: poisoned[1], text: '没有种类' }], reads: [] });
    const hug = { ...base, id: randomUUID(), kind: 'hug' };
    const letter = { ...base, id: randomUUID(), kind: 'note', text: '晚安' };
    relay.push(idB, { type: 'action.received', action: hug });
    relay.push(idB, { type: 'letters.sync', actions: [letter], reads: [] });
    const sb = await b.until(
      (s) => s.actions.some((x) => x.id === hug.id) && s.actions.some((x) => x.id === letter.id),
      'the valid gesture and letter',
    );
    assert.equal(sb.actions.some((x) => poisoned.includes(x.id)), false);
    const acked = () => relay.log.filter((e) => e.user === idB && e.message.op === 'action.ack').map((e) => e.message.id);
    await waitFor(() => acked().includes(hug.id) && acked().includes(letter.id), { what: 'both acknowledged' });
    assert.equal(acked().some((id) => poisoned.includes(id)), false);
    assert.equal(b.diagnostics().some((e) => e.code === 'UNHANDLED_REJECTION' || e.code === 'CLIENT_ERROR'), false);
  });

  it('acknowledges every letter of a sync larger than the request table, and still sends the user\'s own', async () => {
    const { paired } = await b.snapshot();
    const now = Date.now();
    // More than the 32 requests that may wait for their results at once.
    const letters = Array.from({ length: 80 }, (_, i) => ({
      id: randomUUID(),
      pairId: paired.id,
      kind: 'note',
      text: `第 ${i} 封`,
      at: now,
      expires: now + 600_000,
    }));
    relay.push(idB, { type: 'letters.sync', actions: letters, reads: [] });
    const gesture = randomUUID();
    await b.until((s) => letters.every((l) => s.actions.some((x) => x.id === l.id)), 'the 80 letters');
    await b.control({ op: 'action.send', id: gesture, kind: 'hug' });
    const acked = () =>
      relay.log.filter((e) => e.user === idB && e.message.op === 'action.ack' && e.message.phase === 'received').map((e) => e.message.id);
    await waitFor(() => letters.every((l) => acked().includes(l.id)), { what: 'all 80 acknowledged' });
    assert.deepEqual(
      acked().filter((id) => letters.some((l) => l.id === id)),
      letters.map((l) => l.id),
    );
    const sb = await b.until((s) => s.receipts[gesture] && s.receipts[gesture] !== 'sending', 'the hug sent');
    assert.notEqual(sb.receipts[gesture], 'failed');
  });

  it('carries a letter from A to B, delivered, read and receipted', async () => {
    const id = randomUUID();
    await a.control({ op: 'action.send', id, kind: 'note', text: '今晚早点睡' });
    const sb = await b.until((s) => s.actions.some((x) => x.id === id), 'the letter');
    assert.equal(sb.actions.find((x) => x.id === id).text, '今晚早点睡');
    assert.equal(sb.delivery.count, 1);
    await a.until((s) => s.receipts[id] === 'received', 'the "received" receipt');

    await b.control({ op: 'ui.read', id });
    await b.until((s) => s.reads?.includes(id), 'the read');
    await a.until((s) => s.receipts[id] === 'shown', 'the "shown" receipt');
  });

  it('reconnects about a second after the relay drops the connection', async () => {
    // Counted first: an earlier transport error must not pass for this one.
    const errors = () => b.diagnostics().filter((e) => e.code === 'TRANSPORT_ERROR').length;
    const earlier = errors();
    const dropped = Date.now();
    relay.drop(idB);
    await waitFor(() => !relay.online(idB), { what: 'B off the relay', interval: 10 });
    await waitFor(() => errors() > earlier, { what: 'B: a new TRANSPORT_ERROR' });
    await waitFor(() => relay.online(idB), { what: 'B back on the relay' });
    const back = Date.now() - dropped;
    assert.ok(back >= 900 && back < 4000, `reconnected after ${back} ms`);
    // The letters come back with the next letters.sync, without a new delivery;
    // that sync may come after the snapshot that first shows the link again.
    await b.until((s) => s.connected && s.paired && s.actions.some((x) => x.kind === 'note'), 'connected again, the letter back');
    await a.until((s) => s.peerOnline, 'the partner online again');
  });

  it('shows and records a refused auth with the relay trace id', async () => {
    const traceId = randomUUID();
    relay.refuseAuth({ error: 'UNAUTHORIZED', traceId });
    relay.drop(idB);
    const sb = await b.until((s) => s.error === '身份验证失败', 'the auth error');
    assert.equal(sb.traceId, traceId);
    const entry = await b.diagnostic('AUTH_ERROR');
    assert.equal(entry.traceId, traceId);
    // No state follows: the watchdog closes and retries, and the next auth is accepted.
    await b.until((s) => s.connected && s.paired, 'connected after the watchdog', 30000);
  });

  it('refuses a gesture to an absent partner and keeps a letter for its return', async () => {
    // B's next auth is refused, so B stays away until its watchdog retries.
    relay.refuseAuth({ error: 'UNAUTHORIZED', traceId: randomUUID() });
    relay.drop(idB);
    await a.until((s) => !s.peerOnline, 'the partner away');
    const hug = randomUUID();
    await a.control({ op: 'action.send', id: hug, kind: 'hug' });
    const sa = await a.until((s) => s.receipts[hug] === 'failed', 'the refused gesture');
    assert.equal(sa.error, '对方离线，未发送');
    const note = randomUUID();
    await a.control({ op: 'action.send', id: note, kind: 'note', text: '等你回来' });
    const stored = await a.until((s) => s.receipts[note] === 'stored', 'the stored letter');
    assert.equal(stored.notice, '心意已存入信箱，对方离线也能领取（最多 7 天）');
    const sb = await b.until((s) => s.connected && s.actions.some((x) => x.id === note), 'the letter after the return', 30000);
    assert.equal(sb.actions.some((x) => x.id === hug), false);
    await a.until((s) => s.receipts[note] === 'received', 'the "received" receipt');
  });

  it('records TIMEOUT when the relay withholds a result', async () => {
    relay.withhold('dnd.set');
    await a.control({ op: 'dnd.set', value: true });
    const sa = await a.until((s) => s.error === '未收到确认，请核实后再操作', 'the time-out', 15000);
    assert.equal(sa.dnd, true); // the change itself happened on the relay
    await a.diagnostic('TIMEOUT');
  });
});

describe('a change of server while a connection attempt hangs', () => {
  let relay, hole, display, copy;
  const held = [];

  before(async () => {
    relay = await startTestRelay({ port: 0 });
    // Takes the connection and never answers: the attempt waits for its own time limit.
    hole = net.createServer((socket) => held.push(socket));
    await new Promise((resolve) => hole.listen(0, '127.0.0.1', resolve));
    display = await startDisplay();
    const app = await startApp({
      display,
      args: ['--profile', 'dev-a'],
      home: homeWithSettings('dev-a', `http://127.0.0.1:${hole.address().port}`),
    });
    await waitForPage(app.door, 'panel');
    copy = new Copy(app, 'dev-a');
  });

  after(async () => {
    await copy?.app.stop();
    await display?.stop();
    for (const socket of held) socket.destroy();
    hole?.close();
    await relay?.close();
  });

  it('shows the new address at once and connects to it without waiting for the old attempt', async () => {
    await waitFor(() => held.length > 0, { what: 'the attempt on the silent server' });
    // The old attempt gives up at its own connect limit and lets go of its
    // socket (read on, so that its end is seen).
    const oldAttemptEnded = new Promise((resolve) => held[0].once('close', resolve));
    held[0].resume();
    await copy.until((s) => s.connecting && !s.connected, 'connecting');
    const asked = Date.now();
    await copy.control({ op: 'server.change', server: relay.url });
    await copy.until((s) => s.server === relay.url, 'the new address', 2000);
    const s = await copy.until((x) => x.connected, 'connected to the new address', 5000);
    assert.ok(Date.now() - asked < 5000, `connected after ${Date.now() - asked} ms`);
    assert.equal(s.server, relay.url);
    // The old attempt ends later on its own; it leaves no error on the new address.
    await oldAttemptEnded;
    // Its answer went to the manager page right after the socket: a round
    // trip through that page comes after it.
    await copy.app.door.eval('manager', 'return true');
    const later = await copy.snapshot();
    assert.equal(later.connected, true);
    assert.equal(later.error, undefined);
  });
});
