// Settings saves that queue up behind a slow disk (a dragged opacity slider
// makes dozens) are written together: few writes of the newest settings,
// every command answered once its change is on disk, and a terminating
// signal does not wait for one write per save.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { after, before, describe, it } from 'node:test';
import { fileWrites, queueOpacitySaves, slowDiskEnv, startApp, startDisplay, waitForPage } from './harness.mjs';

const SAVES = 60;
// Far below one write per save: the first save is under way when the others come, and they
// all wait for the next write. The margin is for a loaded machine that hands the calls over slowly.
const MOST_WRITES = 10;
const values = Array.from({ length: SAVES }, (_, i) => (31 + i) / 100);

const storedSettings = (app) => JSON.parse(fs.readFileSync(path.join(app.config, 'default', 'settings.json'), 'utf8'));

describe('queued settings saves', () => {
  let display;
  let fsyncLog;
  let app;
  before(async () => {
    display = await startDisplay();
  });
  after(async () => {
    await display?.stop();
  });

  async function startOnSlowDisk() {
    fsyncLog = path.join(fs.mkdtempSync(path.join(os.tmpdir(), 'lumoth-fsyncs-')), 'fsyncs');
    app = await startApp({ display, env: slowDiskEnv({ fsyncLog }) });
    await waitForPage(app.door, 'panel');
  }

  it(`${SAVES} saves at once are each answered, with few writes of the newest settings`, async () => {
    await startOnSlowDisk();
    try {
      const answers = await queueOpacitySaves(app.door, values, { answers: true });
      assert.deepEqual(answers, values.map(() => 'ok'));
      assert.equal(storedSettings(app).opacity, values.at(-1));
      const writes = fileWrites(fsyncLog, 'settings.json');
      assert.ok(writes >= 1 && writes <= MOST_WRITES, `${writes} writes of settings.json for ${SAVES} saves`);
    } finally {
      await app.stop();
    }
  });

  it(`SIGTERM with ${SAVES} saves queued ends after few writes, the newest settings on disk`, async () => {
    await startOnSlowDisk();
    let ended;
    try {
      await queueOpacitySaves(app.door, values);
    } finally {
      ended = await app.stop('SIGTERM');
    }
    assert.deepEqual({ code: ended.code, signal: ended.signal }, { code: 0, signal: null });
    assert.equal(storedSettings(app).opacity, values.at(-1));
    const writes = fileWrites(fsyncLog, 'settings.json');
    assert.ok(writes >= 1 && writes <= MOST_WRITES, `${writes} writes of settings.json for ${SAVES} saves`);
  });
});
