// Broken or hostile files in the profile folder never stop, block or crash
// the start, and what could not be read is kept beside.
import assert from 'node:assert/strict';
import { execFileSync, spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { after, before, describe, it } from 'node:test';
import { freePort, runToEnd, startApp, startDisplay, waitFor, waitForPage } from './harness.mjs';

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

  // Sparse files: a gibibyte costs nothing on disk. Before the limits, the start read and
  // tokenised them on the main loop, where the panel and the signal handler wait too.
  for (const [name, head] of [
    ['a gibibyte of NUL bytes', ''],
    ['a gibibyte-long string', '{"server":"https://'],
  ]) {
    it(`starts at once with ${name} as settings.json and a 300 MB log, keeps both, and ends on SIGTERM`, async () => {
      const { home, folder } = homeWith({ 'settings.json': head, 'diagnostics.json': '[' });
      fs.truncateSync(path.join(folder, 'settings.json'), 2 ** 30);
      fs.truncateSync(path.join(folder, 'diagnostics.json'), 300_000_000);
      const app = await startApp({ display, home });
      try {
        await waitForPage(app.door, 'panel');
        assert.equal((await nativeInfo(app)).server, 'https://relay.lumoth.app');
        // The start's record has kept the log beside and begun a new one.
        await waitFor(() => fs.readdirSync(folder).some((n) => n.startsWith('diagnostics.json.invalid-')), { what: 'the log kept beside' });
      } finally {
        const { code, signal } = await app.stop('SIGTERM');
        assert.deepEqual({ code, signal }, { code: 0, signal: null });
      }
      const kept = fs.readdirSync(folder).find((n) => n.startsWith('diagnostics.json.invalid-'));
      assert.equal(fs.statSync(path.join(folder, kept)).size, 300_000_000);
      assert.deepEqual(JSON.parse(fs.readFileSync(path.join(folder, 'diagnostics.json'), 'utf8')).map((e) => e.code), ['APP_START']);
      // Nothing saved the settings, so the file is as it was.
      assert.equal(fs.statSync(path.join(folder, 'settings.json')).size, 2 ** 30);
    });
  }

  it('saves through a linked settings.json into the file it leads to, and the link stays', async () => {
    const settings = await loopbackSettings();
    const { home, folder } = homeWith({});
    const elsewhere = fs.mkdtempSync(path.join(os.tmpdir(), 'lumoth-linked-'));
    fs.writeFileSync(path.join(elsewhere, 'real.json'), settings.text);
    fs.symlinkSync(path.join(elsewhere, 'real.json'), path.join(folder, 'settings.json'));
    const app = await startApp({ display, home });
    try {
      await waitForPage(app.door, 'panel');
      await app.door.eval('panel', 'await window.__LUMOTH_INTERNALS__.invoke("interaction", { enabled: false })');
    } finally {
      await app.stop();
    }
    assert.equal(fs.readlinkSync(path.join(folder, 'settings.json')), path.join(elsewhere, 'real.json'));
    assert.deepEqual(JSON.parse(fs.readFileSync(path.join(elsewhere, 'real.json'), 'utf8')), {
      server: settings.server,
      hidden: false,
      opacity: 1.0,
      interactive: false,
    });
    assert.deepEqual(fs.readdirSync(elsewhere), ['real.json']);
  });

  it('removes the temporary files of saves that a killed copy left, and only those', async () => {
    const settings = await loopbackSettings();
    const { home, folder } = homeWith({ 'settings.json': settings.text });
    // A process that has ended, and one that runs (this test).
    const ended = spawnSync('true').pid;
    const left = [`settings.json.tmp-${ended}-42`, `diagnostics.json.tmp-${ended}-7`];
    const kept = [`settings.json.tmp-${process.pid}-1`, `notes.txt.tmp-${ended}-1`];
    for (const name of [...left, ...kept]) fs.writeFileSync(path.join(folder, name), '{"server":');
    const app = await startApp({ display, home });
    try {
      await waitForPage(app.door, 'panel');
      const names = fs.readdirSync(folder);
      for (const name of left) assert.ok(!names.includes(name), name);
      for (const name of kept) assert.ok(names.includes(name), name);
    } finally {
      await app.stop();
    }
  });

  for (const { name, file, args } of [
    { name: 'the configuration folder is a file', file: APP_ID, args: [] },
    { name: 'a file stands where the profile folder goes', file: path.join(APP_ID, 'qa-b'), args: ['--profile', 'qa-b'] },
  ]) {
    // A limit only so that a program that never ends fails the test instead of hanging the run.
    it(`ends the start with the start failure naming the profile folder when ${name}`, { timeout: 120000 }, async () => {
      const home = fs.mkdtempSync(path.join(os.tmpdir(), 'lumoth-files-'));
      fs.mkdirSync(path.join(home, 'config', path.dirname(file)), { recursive: true });
      fs.writeFileSync(path.join(home, 'config', file), 'not a folder');
      const { code, output } = await runToEnd({ display, home, args });
      assert.equal(code, 101, output);
      const folder = path.join(home, 'config', APP_ID, args[1] ?? 'default');
      const line = output.split('\n').find((l) => l.startsWith('运行桌宠失败: '));
      assert.ok(line?.includes(folder), output);
    });
  }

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
