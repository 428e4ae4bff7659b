// The web context of a profile's pages: its website data in a folder of the
// profile's own, started from what earlier versions kept in the one folder
// shared by every profile; the page's language whatever the process locale;
// emoji drawn in colour in the real panel window.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { after, before, describe, it } from 'node:test';
import { capture, descendants, readPixels, startApp, startDisplay, storedWebItems, waitFor, waitForPage, webDataFolder, windowGeometry, xWindows } from './harness.mjs';

// Earlier versions let WebKit name the shared folder after the program.
const SHARED = path.join('.local/share', 'lumoth-test');

const stored = (app) => app.door.eval('panel', 'return Object.fromEntries(Object.entries(localStorage))');
/** Whether process `pid` has ended (a zombie nobody has reaped yet counts). */
const ended = (pid) => {
  try {
    return fs.readFileSync(`/proc/${pid}/stat`, 'utf8').split(') ')[1].startsWith('Z');
  } catch {
    return true;
  }
};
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

  const items = {
    'pet-auto-update': 'off',
    'note:https://relay.lumoth.app:pair-1:default': 'draft of default',
    'note:https://relay.lumoth.app:pair-2:qa-b': 'draft of qa-b',
  };

  /** A new home holding `items` in the store that earlier versions shared between all profiles. */
  async function homeWithSharedStore() {
    const home = fs.mkdtempSync(path.join(os.tmpdir(), 'lumoth-web-'));
    // The store as WebKit keeps it: written by the program's own pages, then
    // put where the earlier versions had it.
    const writer = await startApp({ display, home });
    await waitForPage(writer.door, 'panel');
    // After the update bar has stored its switch as it starts.
    await waitFor(async () => (await stored(writer))['pet-auto-update'], { what: 'the update switch stored' });
    await writer.door.eval('panel', `for (const [k, v] of Object.entries(${JSON.stringify(items)})) localStorage.setItem(k, v); return true;`);
    const helpers = descendants(writer.proc.pid).slice(1);
    await quit(writer);
    // WebKit's helper processes outlive the program for a moment and may
    // still write into its folder, which would then be made again.
    await waitFor(() => helpers.every(ended) || null, { what: "the writer's WebKit processes ended" });
    fs.renameSync(webDataFolder(home, 'default'), path.join(home, SHARED));
    assert.deepEqual(await storedWebItems(path.join(home, SHARED)), items);
    return home;
  }

  it('keeps what an earlier version stored in the folder shared by every profile, for each profile', async () => {
    const home = await homeWithSharedStore();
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

  it('keeps using the shared folder for a run whose profile folder cannot be made, and copies it at the next start', async () => {
    const home = await homeWithSharedStore();
    const blocker = path.dirname(webDataFolder(home, 'default'));
    fs.rmSync(blocker, { recursive: true });
    fs.writeFileSync(blocker, 'a file where the profiles\' data folder goes');
    const draft = 'note:https://relay.lumoth.app:pair-1:default';
    const app = await startApp({ display, home });
    try {
      await waitForPage(app.door, 'panel');
      assert.equal((await stored(app))[draft], items[draft]);
      assert.match(app.output(), /could not be copied .* this run keeps using .*lumoth-test/);
    } finally {
      await quit(app);
    }
    fs.rmSync(blocker);
    const again = await startApp({ display, home });
    try {
      await waitForPage(again.door, 'panel');
      assert.equal((await stored(again))[draft], items[draft]);
    } finally {
      await quit(again);
    }
    assert.ok(fs.statSync(webDataFolder(home, 'default')).isDirectory());
  });

  it('copies a shared folder that holds a FIFO and links, once, into a folder of the user alone', async () => {
    const home = await homeWithSharedStore();
    const shared = path.join(home, SHARED);
    execFileSync('mkfifo', [path.join(shared, 'pipe')]);
    fs.symlinkSync(path.join(shared, 'storage'), path.join(shared, 'linked-storage'));
    fs.symlinkSync(os.tmpdir(), path.join(shared, 'linked-away'));
    const draft = 'note:https://relay.lumoth.app:pair-1:default';
    const own = webDataFolder(home, 'default');
    const notCopied = /pipe was not copied/g;
    for (const start of [1, 2]) {
      const app = await startApp({ display, home });
      try {
        await waitForPage(app.door, 'panel');
        assert.equal((await stored(app))[draft], items[draft], `start ${start}: the draft`);
      } finally {
        await quit(app);
      }
      assert.doesNotMatch(app.output(), /could not be copied/, `start ${start}`);
      assert.equal(app.output().match(notCopied)?.length ?? 0, start === 1 ? 1 : 0, `start ${start}: ${app.output()}`);
    }
    assert.equal(fs.statSync(own).mode & 0o777, 0o700);
    assert.equal(fs.readlinkSync(path.join(own, 'linked-storage')), 'storage');
    for (const name of ['pipe', 'linked-away']) assert.ok(!fs.readdirSync(own).includes(name), name);
  });

  it("keeps a profile's website data from other users, made anew or left open by an earlier version", async () => {
    const home = fs.mkdtempSync(path.join(os.tmpdir(), 'lumoth-web-'));
    const own = webDataFolder(home, 'qa-a');
    for (const earlier of ['none', 'open to all']) {
      const app = await startApp({ display, home, args: ['--profile', 'qa-a'] });
      try {
        await waitForPage(app.door, 'panel');
        await app.door.eval('panel', `localStorage.setItem('k', 'v'); return true;`);
      } finally {
        await quit(app);
      }
      assert.equal(fs.statSync(own).mode & 0o777, 0o700, `earlier: ${earlier}`);
      fs.chmodSync(own, 0o755);
    }
  });

  it('speaks zh-CN under LANG=C.UTF-8 and draws emoji in colour', async () => {
    const app = await startApp({ display, env: { LANG: 'C.UTF-8', LC_ALL: undefined, LANGUAGE: undefined, LC_TIME: undefined } });
    try {
      await waitForPage(app.door, 'panel');
      const language = await app.door.eval(
        'panel',
        `return { language: navigator.language, languages: [...navigator.languages],
                  date: new Date(2026, 11, 15).toLocaleDateString(), locale: new Intl.DateTimeFormat().resolvedOptions().locale };`,
      );
      assert.deepEqual(language, { language: 'zh-CN', languages: ['zh-CN'], date: '2026/12/15', locale: 'zh-CN' });

      // Emoji in a field of the panel, captured from the real window. The
      // field takes the relay address from each new snapshot: set it until it stays.
      await waitFor(() => app.door.eval('panel', 'return await window.__LUMOTH_INTERNALS__.invoke("get_snapshot", {})'), {
        what: 'the first snapshot',
      });
      const emoji = '🌙🌙🌙🌙';
      const field = 'input[aria-label="联机服务地址"]';
      await waitFor(
        () =>
          app.door.eval(
            'panel',
            `const gear = document.querySelector('button[aria-label="设置"]');
             if (!gear) return null;
             if (!document.querySelector(${JSON.stringify(field)})) gear.click();
             await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
             const el = document.querySelector(${JSON.stringify(field)});
             if (!el) return null;
             if (el.value !== ${JSON.stringify(emoji)}) {
               Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set.call(el, ${JSON.stringify(emoji)});
               el.dispatchEvent(new Event('input', { bubbles: true }));
               return null;
             }
             el.scrollIntoView({ block: 'center' });
             return true;`,
          ),
        { what: 'the emoji in the relay address field' },
      );
      const win = await waitFor(async () => (await xWindows(display)).find((w) => w.title === 'Lumoth' && w.state === 'IsViewable'), {
        what: 'the panel window',
      });
      // Where the field is once what the page holds has been painted.
      const where = `await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
        const el = document.querySelector(${JSON.stringify(field)});
        const r = el.getBoundingClientRect();
        return { value: el.value, x: r.x, y: r.y, w: r.width, h: r.height, inner: innerHeight };`;
      const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'lumoth-emoji-'));
      // The panel may move under the field while it is captured (the update bar
      // growing its line, a snapshot): capture until the field stood still.
      const { shot, file, box } = await waitFor(async () => {
        const before = await app.door.eval('panel', where);
        const file = await capture(display, path.join(folder, 'panel.png'), { id: win.id });
        const box = await app.door.eval('panel', where);
        return box.value === emoji && JSON.stringify(before) === JSON.stringify(box) ? { shot: await readPixels(file), file, box } : null;
      }, { what: 'a capture of the field standing still' });
      // The web view fills the window below its title bar; the window may reach below the screen.
      const top = (await windowGeometry(display, win.id)).height - box.inner;
      // The colour emoji's moon is yellow; the field's own text and border are brown and grey.
      let yellow = 0;
      for (let y = Math.round(top + box.y); y < Math.round(top + box.y + box.h); y++) {
        for (let x = Math.round(box.x); x < Math.round(box.x + box.w); x++) {
          const [r, g, b] = shot.at(x, y);
          if (r > 200 && g > 150 && b < 90) yellow++;
        }
      }
      assert.ok(yellow > 40, `${yellow} yellow pixels in the field ${JSON.stringify(box)} of ${shot.width}x${shot.height} (${file})`);
    } finally {
      await quit(app);
    }
  });
});
