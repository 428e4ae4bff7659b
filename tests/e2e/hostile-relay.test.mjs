// The real program against a scripted relay on loopback that misbehaves:
// it closes in place of the greeting, or ignores the program's close frame.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import { createRequire } from 'node:module';
import os from 'node:os';
import path from 'node:path';
import { after, before, describe, it } from 'node:test';
import { root, startApp, startDisplay, waitFor, waitForPage } from './harness.mjs';

const { WebSocketServer } = createRequire(path.join(root, 'web/package.json'))('ws');
const APP_ID = 'app.lumoth.desktop';

/** A WebSocket server on loopback that hands every connection to `script`. */
async function scriptedRelay(script) {
  const server = new WebSocketServer({ host: '127.0.0.1', port: 0, path: '/ws' });
  await new Promise((resolve) => server.once('listening', resolve));
  const connections = [];
  server.on('connection', (socket) => {
    connections.push({ socket, at: Date.now() });
    script(socket, connections.length);
  });
  return {
    url: `http://127.0.0.1:${server.address().port}`,
    connections,
    close: () =>
      new Promise((resolve) => {
        for (const client of server.clients) client.terminate();
        server.close(resolve);
      }),
  };
}

async function startWithRelay(display, relay) {
  const home = fs.mkdtempSync(path.join(os.tmpdir(), 'lumoth-hostile-'));
  const folder = path.join(home, 'config', APP_ID, 'default');
  fs.mkdirSync(folder, { recursive: true });
  fs.writeFileSync(path.join(folder, 'settings.json'), JSON.stringify({ server: relay.url, hidden: false }));
  const app = await startApp({ display, home });
  await waitForPage(app.door, 'panel');
  const diagnostics = () => JSON.parse(fs.readFileSync(path.join(folder, 'diagnostics.json'), 'utf8'));
  return { app, diagnostics };
}

const snapshot = (app) => app.door.eval('panel', 'return await window.__LUMOTH_INTERNALS__.invoke("get_snapshot", {})');

describe('a misbehaving relay', () => {
  let display;
  before(async () => {
    display = await startDisplay();
  });
  after(async () => {
    await display?.stop();
  });

  it('shows a close frame in place of the greeting as a failed connection, not as a needed update', async () => {
    const relay = await scriptedRelay((socket) => socket.close(1001, 'going away'));
    const { app } = await startWithRelay(display, relay);
    try {
      const s = await waitFor(async () => (await snapshot(app))?.error && (await snapshot(app)), {
        what: 'the failed connection',
      });
      assert.equal(s.error, '连接未完成，请检查服务并重试');
      assert.equal(s.connected, false);
    } finally {
      await app.stop();
      await relay.close();
    }
  });

  it('learns of an ended connection at once when the relay never answers the close frame', async () => {
    let sentAt = 0;
    const relay = await scriptedRelay((socket, n) => {
      socket.send(JSON.stringify({ type: 'auth.challenge' }));
      if (n > 1) return;
      socket.once('message', () => {
        // Read nothing more (the close frame included), then send a text
        // over the limit, which makes the program end the connection.
        socket._socket.pause();
        sentAt = Date.now();
        socket.send(JSON.stringify('a'.repeat(4 * 1024 * 1024)));
      });
    });
    const { app, diagnostics } = await startWithRelay(display, relay);
    try {
      await waitFor(() => sentAt > 0, { what: 'the oversized text' });
      await waitFor(() => diagnostics().some((e) => e.code === 'TRANSPORT_ERROR'), {
        what: 'TRANSPORT_ERROR',
        interval: 50,
      });
      const learned = Date.now() - sentAt;
      assert.ok(learned < 2500, `the page learned of the end after ${learned} ms`);
      // The usual retry follows: a new connection arrives.
      await waitFor(() => relay.connections.length >= 2, { what: 'the reconnection' });
    } finally {
      await app.stop();
      await relay.close();
    }
  });
});
