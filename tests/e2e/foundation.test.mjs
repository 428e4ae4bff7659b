import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import fs from 'node:fs';
import path from 'node:path';
import { isDeepStrictEqual } from 'node:util';
import { root, startApp, startDisplay, waitForPage, xWindows, waitFor } from './harness.mjs';

/** One of the sprite images the program was built with. */
function spriteSheet() {
  return fs.readdirSync(path.join(root, 'dist/assets')).find((f) => f.endsWith('.png'));
}

describe('the program starts its three windows', () => {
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

  it('creates the windows of the window table: the panel mapped, the manager never, the pet once the manager shows it', async () => {
    const windows = await waitFor(async () => {
      const rows = await xWindows(display);
      const byTitle = (t) => rows.filter((w) => w.title === t);
      return byTitle('联机管理').length && byTitle('Lumoth').length && byTitle('桌宠').length ? rows : null;
    }, { what: 'three titled windows' });
    const find = (title) => windows.filter((w) => w.title === title);
    assert.ok(find('联机管理').every((w) => w.state !== 'IsViewable'));
    // The set-up step hides the pet; the manager page shows it (not hidden by the user).
    await waitFor(async () => (await xWindows(display)).some((w) => w.title === '桌宠' && w.state === 'IsViewable'), {
      what: 'the pet shown by the manager page',
    });
    const panel = find('Lumoth').find((w) => w.state === 'IsViewable');
    assert.ok(panel, 'panel window is mapped');
    // 570 by 770 is the page's area; the panel's own title bar and frame come on top.
    assert.deepEqual(await app.door.eval('panel', 'return [window.innerWidth, window.innerHeight]'), [570, 770]);
    assert.ok(panel.width >= 570 && panel.height > 770, `${panel.width}x${panel.height}`);
  });

  it('gives each page the role its view names', async () => {
    assert.equal(await app.door.eval('panel', 'return document.body.className'), 'panel-page');
    assert.equal(await app.door.eval('pet', 'return document.body.className'), 'pet-page');
    assert.equal(await app.door.eval('panel', 'return !!document.querySelector("#root main.panel .peer-card")'), true);
    assert.equal(await app.door.eval('manager', 'return document.getElementById("root").innerHTML'), '');
    assert.equal(await app.door.eval('panel', 'return location.search'), '?view=panel');
  });

  it('serves HTML under the content-security policy', async () => {
    const policy = await app.door.eval('panel', 'return (await fetch("/index.html")).headers.get("content-security-policy")');
    assert.equal(
      policy,
      "default-src 'self'; script-src 'self'; style-src 'self' 'unsafe-inline'; img-src 'self' data:; " +
        "connect-src lumoth: http://127.0.0.1:1420 ws://127.0.0.1:1420; object-src 'none'; base-uri 'none'; frame-src 'none'",
    );
    const evalResult = await app.door.eval('panel', 'try { eval("1"); return "ran"; } catch (e) { return e.name; }');
    assert.equal(evalResult, 'EvalError');
    const inline = await app.door.eval(
      'panel',
      `window.__inlineRan = false;
       const s = document.createElement('script');
       s.textContent = 'window.__inlineRan = true';
       document.head.appendChild(s);
       await new Promise((r) => setTimeout(r, 100));
       return window.__inlineRan;`,
    );
    assert.equal(inline, false);
    assert.equal(await app.door.eval('panel', 'return (await fetch("/nothing-here.js")).status'), 404);
  });

  it('lets the pages cache the built files but never a document', async () => {
    // Cached, the three pages share one load and one decoded copy of each image.
    const cacheControl = await app.door.eval(
      'panel',
      `const sheet = performance.getEntriesByType('resource').map((e) => e.name).find((n) => n.endsWith('.css'))
         ?? document.querySelector('link[rel=stylesheet]').href;
       const files = {
         document: '/index.html',
         'document with a query': '/index.html?view=pet',
         script: document.querySelector('script[type=module]').src,
         'style sheet': sheet,
         image: '/assets/' + ${JSON.stringify(path.basename(spriteSheet()))},
         missing: '/assets/nothing-here.js',
       };
       const out = {};
       for (const [kind, url] of Object.entries(files)) out[kind] = (await fetch(url)).headers.get('cache-control');
       return out;`,
    );
    const immutable = 'max-age=31536000, immutable';
    assert.deepEqual(cacheControl, {
      document: 'no-store',
      'document with a query': 'no-store',
      script: immutable,
      'style sheet': immutable,
      image: immutable,
      missing: 'no-store',
    });
  });

  it('checks built-in shell commands against the access table', async () => {
    const call = (label) =>
      app.door.eval(label, 'return await window.__LUMOTH_INTERNALS__.builtin("app_version", {}).then((v) => "ok " + v, (e) => "refused")');
    assert.equal(await call('panel'), 'ok 0.8.4');
    assert.equal(await call('pet'), 'refused');
    assert.equal(await call('manager'), 'refused');
  });

  it('takes native command arguments that are not an object as an object without keys', async () => {
    const invoke = (name, args) =>
      app.door.eval(
        'panel',
        `return await window.__LUMOTH_INTERNALS__.invoke(${JSON.stringify(name)}, ${JSON.stringify(args)}).then((v) => ({ ok: v }), (e) => ({ error: String(e) }))`,
      );
    for (const args of [[1, 2], 'x', 5, true]) {
      const menu = await invoke('pet_menu', args);
      assert.match(menu.error ?? '', /`x`.*`pet_menu`.*missing/, JSON.stringify(args));
      const section = await invoke('open_section', args);
      assert.match(section.error ?? '', /`section`.*`open_section`/, JSON.stringify(args));
      const info = await invoke('native_info', args);
      assert.equal(info.ok?.profile, 'default', JSON.stringify(args));
    }
  });

  it('carries every kind of text through a command and back in an event unchanged, a large one too', async () => {
    const received = await app.door.eval(
      'pet',
      `const tricky = ['"quoted" \\\\ back\\\\slash', '</script><script>', '\\u2028\\u2029', '换行\\n制表\\t', 'ü😀', '\\')\\"));x(('];
       // Keys in alphabetical order: the native side keeps objects sorted.
       const payload = { big: Array.from({ length: 20000 }, (_, i) => ({ i, text: tricky[i % tricky.length] })), tricky };
       const seen = new Promise((resolve) => window.__LUMOTH_INTERNALS__.listen('echo-check', resolve));
       await window.__LUMOTH_INTERNALS__.builtin('event_emit_to', { label: 'pet', event: 'echo-check', payload });
       const back = await seen;
       return JSON.stringify(back) === JSON.stringify(payload) ? 'same' : JSON.stringify(back.tricky);`,
    );
    assert.equal(received, 'same');
  });

  it('delivers every event of a batch when one of them has a quote in its name', async () => {
    await waitForPage(app.door, 'pet');
    // Emitted in one go: the first dispatch keeps the lane busy, the others wait and go out as one batch.
    await app.door.eval(
      'pet',
      `const lumoth = window.__LUMOTH_INTERNALS__;
       const seen = (window.__laneSeen = []);
       for (const name of ['lane-check', 'bad"name']) lumoth.listen(name, (n) => seen.push(name + ' ' + n));
       const sent = [];
       for (let n = 0; n < 51; n++)
         sent.push(lumoth.builtin('event_emit_to', { label: 'pet', event: n === 25 ? 'bad"name' : 'lane-check', payload: n }));
       await Promise.all(sent);
       return true;`,
    );
    const seen = await waitFor(
      async () => {
        const s = await app.door.eval('pet', 'return window.__laneSeen');
        return s.length >= 51 && s;
      },
      { what: 'all 51 events in the pet' },
    );
    assert.deepEqual(
      seen,
      Array.from({ length: 51 }, (_, n) => `${n === 25 ? 'bad"name' : 'lane-check'} ${n}`),
    );
  });

  it('hands a published snapshot to the panel and the pet as the manager wrote it, and answers it to get_snapshot', async () => {
    const listen = `window.__seenSnapshots = [];
       window.__snapshotListener ??= window.__LUMOTH_INTERNALS__.listen('snapshot', (s) => window.__seenSnapshots.push(JSON.stringify(s)));
       return true;`;
    for (const label of ['panel', 'pet']) await app.door.eval(label, listen);
    // The manager publishes too, whenever a connection attempt ends: a round
    // that one of those overtook is tried again.
    for (let round = 1; ; round++) {
      // Keys out of alphabetical order, escapes, every length of UTF-8 and number forms.
      const written = await app.door.eval(
        'manager',
        `const base = await window.__LUMOTH_INTERNALS__.invoke('get_snapshot', {});
         const snapshot = { ...base, zz: { b: 1, a: ['é', '😀', '\\u2028"\\\\', 1.5, 1e-7, null, { y: [], x: {} }] } };
         await window.__LUMOTH_INTERNALS__.invoke('publish', { snapshot });
         return JSON.stringify(snapshot);`,
      );
      for (const label of ['panel', 'pet']) {
        await waitFor(async () => (await app.door.eval(label, 'return window.__seenSnapshots')).includes(written), {
          what: `the ${label} to get the snapshot as written`,
        });
      }
      const answered = await app.door.eval('pet', `return JSON.stringify(await window.__LUMOTH_INTERNALS__.invoke('get_snapshot', {}))`);
      const seen = await app.door.eval('pet', 'return window.__seenSnapshots');
      const overtaken = seen.indexOf(written) < seen.length - 1 || !isDeepStrictEqual(JSON.parse(answered), JSON.parse(written));
      if (overtaken && round < 3) continue;
      assert.deepEqual(JSON.parse(answered), JSON.parse(written));
      break;
    }
  });

  it('ends with status 0 on SIGTERM', async () => {
    const { code } = await app.stop('SIGTERM');
    app = null;
    assert.equal(code, 0);
  });
});
