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

  it('shows the version and, once its first automatic check finds no update channel, neither an error nor a check button', async () => {
    // The check button goes when the first check has answered.
    const bar = await waitFor(
      async () => {
        const text = await app.door.eval('panel', 'return document.querySelector("aside.app-updater")?.textContent ?? null');
        return text && !text.includes('检查更新') ? text : null;
      },
      { what: 'the automatic check answered', timeout: 20000 },
    );
    assert.match(bar, /^版本 0\.8\.4应用更新更新设置/);
    assert.equal(await app.door.eval('panel', 'return document.querySelector("aside.app-updater .update-error, aside.app-updater.has-update")'), null);
    const stored = await app.door.eval('panel', 'return localStorage.getItem("pet-auto-update")');
    assert.equal(stored, 'on');
    // Its settings say so, and the automatic switch, which would do nothing here, is off and disabled.
    const fold = await app.door.eval(
      'panel',
      'const d = document.querySelector("aside.app-updater details"); const box = d.querySelector(".update-auto input"); return [box.checked, box.disabled, d.querySelector("p").textContent];',
    );
    assert.deepEqual(fold, [false, true, '此版本没有更新渠道，不会检查或下载新版本。']);
  });

  it('answers the panel through the update component', async () => {
    assert.deepEqual(await app.door.eval('panel', builtin('app_version', {})), { ok: '0.8.4' });
    assert.deepEqual(await app.door.eval('panel', builtin('resource_close', { id: 1 })), { error: 'no such resource' });
    assert.deepEqual(await app.door.eval('panel', builtin('update_install', { id: 7 })), { error: 'no such update' });
    const check = await app.door.eval('panel', builtin('update_check', { timeout: 5000 }));
    assert.deepEqual(check, { error: 'NO_UPDATE_CHANNEL' });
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

  it('fetches nothing and shows no failure: the build has no update channel', async () => {
    const checkButton = () =>
      app.door.eval('panel', 'return [...document.querySelectorAll("aside.app-updater button")].some((b) => b.textContent === "检查更新")');
    await waitFor(async () => (await checkButton()) === false, { what: 'the automatic check answered', timeout: 20000 });
    assert.equal(await app.door.eval('panel', 'return document.querySelector("aside.app-updater .update-error")'), null);
    const check = await app.door.eval('panel', builtin('update_check', { timeout: 5000 }));
    assert.deepEqual(check, { error: 'NO_UPDATE_CHANNEL' });
    assert.deepEqual(connections, []);
  });
});
