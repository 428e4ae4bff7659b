import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { after, before, describe, it } from 'node:test';
import { promisify } from 'node:util';
import { clickAt, root, startApp, startDisplay, waitFor, waitForPage, windowGeometry, xWindows } from './harness.mjs';

const run = promisify(execFile);

async function xWindow(display, title) {
  return waitFor(async () => (await xWindows(display)).find((w) => w.title === title && w.state === 'IsViewable'), {
    what: `mapped window ${title}`,
  });
}

describe('native state, menus and window events', () => {
  let display, app;
  before(async () => {
    display = await startDisplay();
    app = await startApp({ display, args: ['--profile', 'qa-a'] });
    await waitForPage(app.door, 'panel');
  });
  after(async () => {
    await app?.stop();
    await display?.stop();
  });

  it('keeps settings in the profile folder and places the pet', async () => {
    assert.ok(fs.statSync(path.join(app.config, 'qa-a')).isDirectory());
    const info = await app.door.eval('panel', 'return await window.__LUMOTH_INTERNALS__.invoke("native_info", {})');
    assert.deepEqual(info, {
      hidden: false,
      interactive: true,
      opacity: 1,
      profile: 'qa-a',
      server: 'https://relay.lumoth.app',
    });
    // The set-up step leaves the pet hidden; the manager page shows it since `hidden` is false.
    const pet = await waitFor(async () => (await app.door.windows()).find((w) => w.label === 'pet' && w.visible), {
      what: 'the manager page to show the pet',
    });
    assert.equal(pet.acceptFocus, false);
    assert.equal(pet.x, 1280 - 270);
    assert.equal(pet.y, 800 - 310);
  });

  it('shows the application menu and the status icon menu', async () => {
    const menus = await app.door.menus();
    assert.deepEqual(menus.app.map((m) => m.text), ['Lumoth', '编辑']);
    assert.deepEqual(menus.status.map((m) => m.id), ['open', 'interact', 'visible', 'quit']);
    assert.equal(menus.statusIcon, true);
    assert.equal(menus.statusTitle, 'Lumoth · qa-a');
  });

  it('keeps the application menu in the title bar: the page has the panel’s whole height', async () => {
    assert.equal(await app.door.eval('panel', 'return window.innerHeight'), 770);
    // The menu opens from the title bar's button with a real click, and its
    // entries work from the keyboard: "隐藏 / 显示桌宠" hides the pet.
    await waitFor(async () => (await app.door.windows()).find((w) => w.label === 'pet').visible, { what: 'the pet' });
    const { appMenuButton: button } = await app.door.menus();
    const panel = await xWindow(display, 'Lumoth');
    await clickAt(display, panel.id, button.x + button.width / 2, button.y + button.height / 2);
    await waitFor(async () => (await app.door.menus()).appMenuShown, { what: 'the application menu to open' });
    for (const key of ['Down', 'Right', 'Down', 'Down', 'Return']) {
      await run('xdotool', ['key', key], { env: { ...process.env, DISPLAY: display.name } });
    }
    await waitFor(async () => !(await app.door.windows()).find((w) => w.label === 'pet').visible, {
      what: 'the menu entry to hide the pet',
    });
    await app.door.chooseMenu('app-visible');
    await waitFor(async () => (await app.door.windows()).find((w) => w.label === 'pet').visible, { what: 'the pet back' });
  });

  it('puts its key marker behind every key typed before the click that asks for it, however slow the page', async () => {
    const env = { ...process.env, DISPLAY: display.name };
    // A field and a button of the test's own at the top of the panel; the button asks for a
    // marker as the chat's "发送" does, and the page takes 30 ms over each key, so keys queue up.
    const box = await app.door.eval(
      'panel',
      `const f = document.createElement('input');
      const b = document.createElement('button');
      b.textContent = 'mark';
      b.style.cssText = 'position: fixed; left: 0; top: 0; width: 120px; height: 40px; z-index: 99';
      b.addEventListener('mousedown', (e) => e.preventDefault());
      b.addEventListener('click', () => void window.__LUMOTH_INTERNALS__.builtin('window_key_marker', { key: 'F17' }));
      window.__keys = [];
      window.__slowKeys = (e) => {
        window.__keys.push(e.ctrlKey && e.altKey && e.shiftKey ? 'marker ' + e.key : e.key);
        const end = performance.now() + 30;
        while (performance.now() < end);
      };
      addEventListener('keydown', window.__slowKeys, true);
      document.body.prepend(f, b);
      f.focus();
      return { inner: innerHeight };`,
    );
    const panel = await xWindow(display, 'Lumoth');
    const { height } = await windowGeometry(display, panel.id);
    await run('xdotool', ['windowfocus', '--sync', panel.id], { env });
    await run('xdotool', ['type', '--delay', '5', 'abcdefghijkl'], { env });
    await clickAt(display, panel.id, 60, height - box.inner + 20);
    const keys = await waitFor(
      async () => {
        const seen = await app.door.eval('panel', 'return window.__keys');
        return seen.some((k) => k.startsWith('marker')) ? seen : null;
      },
      { what: 'the marker in the panel' },
    );
    assert.deepEqual(keys, [...'abcdefghijkl', 'marker F17']);
    await app.door.eval('panel', `removeEventListener('keydown', window.__slowKeys, true); document.body.firstChild.remove(); document.body.firstChild.remove(); return true;`);
  });

  it('gives the page each marker key it names, as that key, and refuses any other name', async () => {
    const names = ['F13', 'F14', 'F15', 'F16', 'F17', 'F18', 'F19', 'F20'];
    // F21 to F24 too: the page would hear them as "Unidentified".
    const refused = [{ key: 'F12' }, { key: 'F21' }, { key: 'F24' }, { key: 'f13' }, { key: 'Return' }, { key: 13 }, {}];
    const answers = await app.door.eval(
      'panel',
      `window.__markers = [];
      window.__hearMarkers = (e) => {
        e.preventDefault();
        window.__markers.push(e.type + ' ' + (e.ctrlKey && e.altKey && e.shiftKey ? 'Control+Alt+Shift+' : '') + e.key);
      };
      addEventListener('keydown', window.__hearMarkers, true);
      addEventListener('keyup', window.__hearMarkers, true);
      const ask = (args) => window.__LUMOTH_INTERNALS__.builtin('window_key_marker', args).then(() => 'queued', (e) => String(e));
      const answers = [];
      for (const key of ${JSON.stringify(names)}) answers.push(await ask({ key }));
      for (const args of ${JSON.stringify(refused)}) answers.push(await ask(args));
      return answers;`,
    );
    const refusal = 'window_key_marker: the key must be one of F13 to F20';
    assert.deepEqual(answers, [...names.map(() => 'queued'), ...refused.map(() => refusal)]);
    const markers = () => app.door.eval('panel', 'return window.__markers');
    // What came by then, when not all: the comparison below names what is missing.
    const heard = await waitFor(async () => ((await markers()).length >= 2 * names.length ? markers() : null), {
      what: 'every marker in the panel',
    }).catch(markers);
    assert.deepEqual(
      heard,
      names.flatMap((key) => [`keydown Control+Alt+Shift+${key}`, `keyup Control+Alt+Shift+${key}`]),
    );
    await app.door.eval('panel', `removeEventListener('keydown', window.__hearMarkers, true); removeEventListener('keyup', window.__hearMarkers, true); return true;`);
  });

  it('toggles click-through with Control+Shift+I and saves it', async () => {
    const panel = await xWindow(display, 'Lumoth');
    await run('xdotool', ['windowfocus', '--sync', panel.id], { env: { ...process.env, DISPLAY: display.name } });
    await run('xdotool', ['key', '--clearmodifiers', 'ctrl+shift+i'], { env: { ...process.env, DISPLAY: display.name } });
    const settings = path.join(app.config, 'qa-a', 'settings.json');
    await waitFor(() => fs.existsSync(settings), { what: 'settings.json' });
    assert.equal(
      fs.readFileSync(settings, 'utf8'),
      '{"server":"https://relay.lumoth.app","hidden":false,"opacity":1.0,"interactive":false}',
    );
    const pet = (await app.door.windows()).find((w) => w.label === 'pet');
    assert.equal(pet.ignorePointer, true);
  });

  it('hides the panel on a close request and keeps running', async () => {
    const panel = await xWindow(display, 'Lumoth');
    await run('python3', [path.join(root, 'tools/x11_close.py'), display.name, panel.id]);
    await waitFor(async () => !(await app.door.windows()).find((w) => w.label === 'panel').visible, {
      what: 'the panel to hide',
    });
    assert.equal(app.proc.exitCode, null);
    await app.door.chooseMenu('open');
    await waitFor(async () => (await app.door.windows()).find((w) => w.label === 'panel').visible, {
      what: 'the panel to come back',
    });
  });

  // A closed panel costs nothing while the pet idles: its page is hidden, so WebKit holds its animation clock
  // (the characters it shows stop) until the panel comes back.
  it('holds the closed panel’s page still while the pet’s moves on', async () => {
    const clock = (label) =>
      app.door.eval(
        label,
        `const from = document.timeline.currentTime;
         await new Promise((r) => setTimeout(r, 500));
         return { state: document.visibilityState, moved: document.timeline.currentTime - from };`,
      );
    const panelShown = async (shown) =>
      waitFor(async () => (await app.door.windows()).find((w) => w.label === 'panel').visible === shown, {
        what: `the panel to be ${shown ? 'shown' : 'hidden'}`,
      });
    await waitForPage(app.door, 'pet');
    const panel = await xWindow(display, 'Lumoth');
    await run('python3', [path.join(root, 'tools/x11_close.py'), display.name, panel.id]);
    await panelShown(false);
    await waitFor(async () => (await clock('panel')).state === 'hidden', { what: 'the panel’s page to be hidden' });
    const rows = [
      { label: 'panel', state: 'hidden', moves: false },
      { label: 'pet', state: 'visible', moves: true },
    ];
    for (const { label, state, moves } of rows) {
      const seen = await clock(label);
      assert.equal(seen.state, state, label);
      assert.equal(seen.moved > 0, moves, `${label}'s animation clock moved ${seen.moved} ms`);
    }
    await app.door.chooseMenu('open');
    await panelShown(true);
    await waitFor(async () => (await clock('panel')).moved > 0, { what: 'the panel’s animation clock to run again' });
  });

  it('answers a test-door request with a member of the wrong type with an error, and keeps serving', async () => {
    const cases = [
      { op: 'eval', label: 5, js: 'return 1', error: 'label must be a string' },
      { op: 'eval', label: 'panel', js: 1, error: 'js must be a string' },
      { op: 'snapshot', label: null, png: '/tmp/x.png', error: 'label must be a string' },
      { op: 'snapshot', label: 'panel', png: {}, error: 'png must be a string' },
      { op: 'menu', id: ['quit'], error: 'id must be a string' },
      { op: 7, error: 'op must be a string' },
    ];
    for (const { error, ...request } of cases) {
      assert.deepEqual(await app.door.request(request), { ok: false, error }, JSON.stringify(request));
    }
    assert.equal(app.proc.exitCode, null);
    assert.equal(await app.door.eval('panel', 'return 6 * 7'), 42);
  });

  it('quits with status 0 from the quit entry', async () => {
    await app.door.chooseMenu('quit').catch(() => undefined);
    const { code } = await app.exited;
    app = null;
    assert.equal(code, 0);
  });
});

describe('diagnostics at start', () => {
  it('records APP_START at every start in a file only its owner can read', async () => {
    const display = await startDisplay();
    const home = fs.mkdtempSync(path.join(os.tmpdir(), 'lumoth-e2e-'));
    try {
      for (let i = 0; i < 2; i++) {
        const app = await startApp({ display, home, args: ['--profile', 'dev-b'] });
        await waitForPage(app.door, 'panel');
        await app.stop();
      }
      const file = path.join(home, 'config', 'app.lumoth.desktop', 'dev-b', 'diagnostics.json');
      const log = JSON.parse(fs.readFileSync(file, 'utf8'));
      assert.deepEqual(log.map((e) => e.code), ['APP_START', 'APP_START']);
      assert.equal(fs.statSync(file).mode & 0o777, 0o600);
    } finally {
      await display.stop();
    }
  });
});

describe('stored settings at start', () => {
  it('clamps a stored opacity of 0.1 in memory; the file keeps it until a command saves', async () => {
    const display = await startDisplay();
    const home = fs.mkdtempSync(path.join(os.tmpdir(), 'lumoth-e2e-'));
    const folder = path.join(home, 'config', 'app.lumoth.desktop', 'default');
    fs.mkdirSync(folder, { recursive: true });
    const stored = '{"server":"https://relay.lumoth.app","hidden":false,"opacity":0.1,"interactive":true}';
    fs.writeFileSync(path.join(folder, 'settings.json'), stored);
    const app = await startApp({ display, home });
    try {
      // The pet's page loads once the panel has painted.
      await waitForPage(app.door, 'pet');
      const info = await app.door.eval('pet', 'return await window.__LUMOTH_INTERNALS__.invoke("native_info", {})');
      assert.equal(info.opacity, 0.3);
      // The manager page's start shows the pet through `pet_visible`, which saves the settings.
      const saved = stored.replace('0.1', '0.3');
      await waitFor(() => fs.readFileSync(path.join(folder, 'settings.json'), 'utf8') === saved, {
        what: 'the settings saved by pet_visible',
      });
    } finally {
      await app.stop();
      await display.stop();
    }
  });
});
