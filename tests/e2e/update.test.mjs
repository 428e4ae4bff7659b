import assert from 'node:assert/strict';
import net from 'node:net';
import { after, before, describe, it } from 'node:test';
import { startApp, startDisplay, waitFor, waitForPage } from './harness.mjs';

const builtin = (name, args) =>
  `try { return { ok: await window.__LUMOTH_INTERNALS__.builtin(${JSON.stringify(name)}, ${JSON.stringify(args)}) }; }` +
  ' catch (e) { return { error: String(e) }; }';

describe('the update bar and the update built-ins', () => {
  let display, app;
  before(async () => {
    display = await startDisplay();
    app = await startApp({ display });
    await waitForPage(app.door, 'panel');
  });
  after(async () => {
    await app?.stop();
    await display?.stop();
  });

  it('shows the version and, after its first automatic check fails, the check error', async () => {
    const bar = await waitFor(
      async () => {
        const text = await app.door.eval('panel', 'return document.querySelector("aside.app-updater")?.textContent ?? null');
        return text && text.includes('暂时无法检查更新') ? text : null;
      },
      { what: 'the failed automatic check', timeout: 20000 },
    );
    assert.match(bar, /^版本 0\.8\.4更新暂未完成检查更新暂时无法检查更新，请检查网络后重试。/);
    const stored = await app.door.eval('panel', 'return localStorage.getItem("pet-auto-update")');
    assert.equal(stored, 'on');
  });

  it('answers the panel through the update component', async () => {
    assert.deepEqual(await app.door.eval('panel', builtin('app_version', {})), { ok: '0.8.4' });
    assert.deepEqual(await app.door.eval('panel', builtin('resource_close', { id: 1 })), { error: 'no such resource' });
    assert.deepEqual(await app.door.eval('panel', builtin('update_install', { id: 7 })), { error: 'no such update' });
    const check = await app.door.eval('panel', builtin('update_check', { timeout: 5000 }));
    assert.match(check.error, /^update check failed: /);
  });

  it('refuses the update and relaunch built-ins to the other windows', async () => {
    await waitForPage(app.door, 'pet');
    for (const name of ['update_check', 'update_download', 'resource_close', 'process_restart', 'app_version']) {
      const answer = await app.door.eval('pet', builtin(name, { id: 1 }));
      assert.equal(answer.error, `${name} not allowed on window pet`);
    }
  });
});

describe('the update check with the built-in placeholder key', () => {
  let display, app, server;
  const connections = [];
  before(async () => {
    // A loopback server where the manifest would be read: it counts every connection.
    server = net.createServer((socket) => {
      connections.push(socket.remoteAddress);
      socket.destroy();
    });
    await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
    display = await startDisplay();
    app = await startApp({
      display,
      env: { LUMOTH_TEST_UPDATE_ENDPOINT: `https://127.0.0.1:${server.address().port}/downloads/updates/stable.json` },
    });
    await waitForPage(app.door, 'panel');
  });
  after(async () => {
    await app?.stop();
    await display?.stop();
    server?.close();
  });

  it('fetches nothing: the automatic check and a click both fail at once with the check text', async () => {
    const failed = () =>
      app.door.eval('panel', 'return document.querySelector("aside.app-updater .update-error")?.textContent ?? null');
    await waitFor(async () => (await failed()) === '暂时无法检查更新，请检查网络后重试。', { what: 'the failed automatic check' });
    const check = await app.door.eval('panel', builtin('update_check', { timeout: 5000 }));
    assert.match(check.error, /^update check failed: no usable update key/);
    assert.deepEqual(connections, []);
  });
});
