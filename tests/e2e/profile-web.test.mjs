// The web context of a profile's pages: its website data in a folder of the
// profile's own, started from what earlier versions kept in the one folder
// shared by every profile.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { after, before, describe, it } from 'node:test';
import { startApp, startDisplay, storedWebItems, waitFor, waitForPage, webDataFolder } from './harness.mjs';

// Earlier versions let WebKit name the shared folder after the program.
const SHARED = path.join('.local/share', 'lumoth-test');

const stored = (app) => app.door.eval('panel', 'return Object.fromEntries(Object.entries(localStorage))');
const quit = async (app) => {
  await app.door.chooseMenu('quit').catch(() => undefined);
  assert.deepEqual(await app.exited, { code: 0, signal: null });
};

describe('the pages of a profile', () => {
  let display;
  before(async () => {
    display = await startDisplay();
  });
  after(async () => {
    await display?.stop();
  });

  it('keeps what an earlier version stored in the folder shared by every profile, for each profile', async () => {
    const home = fs.mkdtempSync(path.join(os.tmpdir(), 'lumoth-web-'));
    const items = {
      'pet-auto-update': 'off',
      'note:https://relay.lumoth.app:pair-1:default': 'draft of default',
      'note:https://relay.lumoth.app:pair-2:qa-b': 'draft of qa-b',
    };
    // The shared store as WebKit keeps it: written by the program's own pages,
    // then put where the earlier versions had it.
    const writer = await startApp({ display, home });
    await waitForPage(writer.door, 'panel');
    // After the update bar has stored its switch as it starts.
    await waitFor(async () => (await stored(writer))['pet-auto-update'], { what: 'the update switch stored' });
    await writer.door.eval('panel', `for (const [k, v] of Object.entries(${JSON.stringify(items)})) localStorage.setItem(k, v); return true;`);
    await quit(writer);
    fs.renameSync(webDataFolder(home, 'default'), path.join(home, SHARED));
    assert.deepEqual(await storedWebItems(path.join(home, SHARED)), items);

    const rows = [
      { profile: 'default', args: [], draft: 'note:https://relay.lumoth.app:pair-1:default' },
      { profile: 'qa-b', args: ['--profile', 'qa-b'], draft: 'note:https://relay.lumoth.app:pair-2:qa-b' },
    ];
    for (const { profile, args, draft } of rows) {
      const app = await startApp({ display, home, args });
      try {
        await waitForPage(app.door, 'panel');
        const seen = await stored(app);
        assert.equal(seen[draft], items[draft], `${profile}: its draft`);
        assert.equal(seen['pet-auto-update'], 'off', `${profile}: the update switch`);
        // The update bar reads the switch as the user left it.
        const { checked } = await waitFor(
          async () => {
            const box = await app.door.eval('panel', `return document.querySelector('.update-auto input')?.checked ?? null`);
            return box === null ? null : { checked: box };
          },
          { what: `${profile}: the update switch` },
        );
        assert.equal(checked, false, `${profile}: the switch shows off`);
        // A change now goes to the profile's own store only.
        await app.door.eval('panel', `localStorage.setItem('changed-by', ${JSON.stringify(profile)}); return true;`);
      } finally {
        await quit(app);
      }
      assert.ok(fs.statSync(webDataFolder(home, profile)).isDirectory(), `${profile} has its own folder`);
    }
    // The shared folder stays as it was, and each profile keeps its own change.
    for (const { profile, args } of rows) {
      const app = await startApp({ display, home, args });
      try {
        await waitForPage(app.door, 'panel');
        assert.equal((await stored(app))['changed-by'], profile);
      } finally {
        await quit(app);
      }
    }
    assert.ok(fs.statSync(path.join(home, SHARED)).isDirectory());
  });
});
