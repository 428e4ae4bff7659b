// A terminating signal ends the program the clean way: exit status 0, and a
// settings save still under way on a slow disk is on disk first.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { after, before, describe, it } from 'node:test';
import { slowDiskEnv, startApp, startDisplay, waitForPage } from './harness.mjs';

describe('terminating signals', () => {
  let display;
  before(async () => {
    display = await startDisplay();
  });
  after(async () => {
    await display?.stop();
  });

  for (const signal of ['SIGTERM', 'SIGINT', 'SIGHUP']) {
    it(`${signal} ends with status 0 after the pending save is written`, async () => {
      const app = await startApp({ display, env: slowDiskEnv() });
      let ended;
      try {
        await waitForPage(app.door, 'panel');
        // The menu choice has run, and handed its save to the writer, when the door answers;
        // the slowed fsyncs keep that write under way when the signal comes.
        await app.door.chooseMenu('interact');
      } finally {
        ended = await app.stop(signal);
      }
      assert.deepEqual({ code: ended.code, signal: ended.signal }, { code: 0, signal: null });
      const stored = JSON.parse(fs.readFileSync(path.join(app.config, 'default', 'settings.json'), 'utf8'));
      assert.equal(stored.interactive, false);
    });
  }
});
