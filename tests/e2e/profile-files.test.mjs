// Broken or hostile files in the profile folder never stop, block or crash
// the start, and what could not be read is kept beside.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { after, before, describe, it } from 'node:test';
import { freePort, startApp, startDisplay, waitFor, waitForPage } from './harness.mjs';

const APP_ID = 'app.lumoth.desktop';

/** A home whose default profile holds `files`: name -> text, or null for a FIFO. */
function homeWith(files) {
  const home = fs.mkdtempSync(path.join(os.tmpdir(), 'lumoth-files-'));
  const folder = path.join(home, 'config', APP_ID, 'default');
  fs.mkdirSync(folder, { recursive: true });
  for (const [name, text] of Object.entries(files)) {
    if (text === null) execFileSync('mkfifo', [path.join(folder, name)]);
    else fs.writeFileSync(path.join(folder, name), text);
  }
  return { home, folder };
}

/** Settings that point the relay at a loopback port nothing listens on. */
async function loopbackSettings(extra = '') {
  const server = `http://127.0.0.1:${await freePort()}`;
  return { server, text: `{"server":"${server}","hidden":false${extra}}` };
}

const nativeInfo = (app) => app.door.eval('panel', 'return await window.__LUMOTH_INTERNALS__.invoke("native_info", {})');

describe('profile files at start', () => {
  let display;
  before(async () => {
    display = await startDisplay();
  });
  after(async () => {
    await display?.stop();
  });

  it('starts with a log entry nested 100,000 levels deep, keeps that log beside and starts a new one', async () => {
    const settings = await loopbackSettings();
    const deep = `[{"at":${Date.now()},"code":"APP_START","x":${'['.repeat(100_000)}${']'.repeat(100_000)}}]`;
    const { home, folder } = homeWith({ 'settings.json': settings.text, 'diagnostics.json': deep });
    for (let start = 0; start < 2; start++) {
      const app = await startApp({ display, home });
      try {
        await waitForPage(app.door, 'panel');
        assert.equal((await nativeInfo(app)).server, settings.server);
      } finally {
        const { code, signal } = await app.stop();
        assert.deepEqual({ code, signal }, { code: 0, signal: null });
      }
    }
    const kept = fs.readdirSync(folder).filter((n) => n.startsWith('diagnostics.json.invalid-'));
    assert.equal(kept.length, 1);
    assert.equal(fs.readFileSync(path.join(folder, kept[0]), 'utf8'), deep);
    const log = JSON.parse(fs.readFileSync(path.join(folder, 'diagnostics.json'), 'utf8'));
    assert.deepEqual(log.map((e) => e.code), ['APP_START', 'APP_START']);
  });

  it('keeps the stored relay address when an unknown member holds a number too large for a double', async () => {
    const settings = await loopbackSettings(',"later":1e400,"deep":[[{"n":-1e999}]]');
    const { home, folder } = homeWith({ 'settings.json': settings.text });
    const app = await startApp({ display, home });
    try {
      await waitForPage(app.door, 'panel');
      assert.equal((await nativeInfo(app)).server, settings.server);
    } finally {
      await app.stop();
    }
    assert.deepEqual(fs.readdirSync(folder).filter((n) => n.includes('.invalid-')), []);
  });

  it('starts when diagnostics.json is a FIFO, without waiting for a writer', async () => {
    const settings = await loopbackSettings();
    const { home, folder } = homeWith({ 'settings.json': settings.text, 'diagnostics.json': null });
    const app = await startApp({ display, home });
    try {
      await waitForPage(app.door, 'panel');
      // The log went back to a regular file with this start's entry.
      await waitFor(() => fs.statSync(path.join(folder, 'diagnostics.json')).isFile(), { what: 'a regular log' });
      const log = JSON.parse(fs.readFileSync(path.join(folder, 'diagnostics.json'), 'utf8'));
      assert.equal(log[0].code, 'APP_START');
    } finally {
      await app.stop();
    }
  });
});
