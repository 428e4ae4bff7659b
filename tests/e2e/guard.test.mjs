// The panel keeps its page and the bridge answers only the program's own
// pages: dropped files, foreign pages and web links.
import assert from 'node:assert/strict';
import { execFile, spawn } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import readline from 'node:readline';
import { after, before, describe, it } from 'node:test';
import { promisify } from 'node:util';
import { clickAt, root, startApp, startDisplay, waitFor, waitForPage, windowGeometry, xWindows } from './harness.mjs';

const run = promisify(execFile);
const PAGE = /^lumoth:\/\/localhost\/index\.html\?view=panel$/;

async function panelUri(door) {
  return (await door.windows()).find((w) => w.label === 'panel').uri;
}

function xdotool(display, ...args) {
  return run('xdotool', args, { env: { ...process.env, DISPLAY: display.name } });
}

/** A drag source window offering `file`, at (x, y); resolves once it is on screen. */
async function dragSource(display, file, x, y) {
  const proc = spawn('/usr/bin/python3', [path.join(root, 'tools/drag_source.py'), file, String(x), String(y)], {
    env: { ...process.env, DISPLAY: display.name },
    stdio: ['ignore', 'pipe', 'inherit'],
  });
  const lines = [];
  readline.createInterface({ input: proc.stdout }).on('line', (l) => lines.push(l));
  await waitFor(() => lines.includes('ready'), { what: 'the drag source' });
  return { proc, lines };
}

/** A loopback web server whose page is another origin. */
async function foreignSite() {
  const requests = [];
  const server = http.createServer((req, res) => {
    requests.push(req.url);
    res.writeHead(200, { 'content-type': 'text/html' });
    res.end('<!doctype html><title>foreign</title><p>foreign page</p>');
  });
  await new Promise((r) => server.listen(0, '127.0.0.1', r));
  return {
    url: `http://127.0.0.1:${server.address().port}/`,
    requests,
    close: () => new Promise((r) => server.close(r)),
  };
}

/**
 * Drags `file` from a drag source with the real pointer onto the panel at
 * (x, y) and drops it there once the page has seen the drag. Resolves with
 * the types that the page saw.
 */
async function dropOntoPanel(display, door, file, [x, y]) {
  await door.eval(
    'panel',
    `window.__drag = [];
     document.addEventListener('dragover', (e) => window.__drag.push([...e.dataTransfer.types].join()));
     return true`,
  );
  const source = await dragSource(display, file, 1150, 20);
  try {
    await xdotool(display, 'mousemove', '1190', '60');
    await xdotool(display, 'mousedown', '1');
    for (const [mx, my] of [[1170, 70], [1100, 120], [800, 200]]) await xdotool(display, 'mousemove', String(mx), String(my));
    await waitFor(
      async () => {
        await xdotool(display, 'mousemove', String(x), String(y + Math.round(Math.random() * 4)));
        return (await door.eval('panel', 'return window.__drag.length')) > 0;
      },
      { what: 'the drag to reach the panel page' },
    );
    await xdotool(display, 'mouseup', '1');
    await waitFor(() => source.lines.includes('drag-end'), { what: 'the drop to end' });
    return door.eval('panel', 'return window.__drag.join(";")');
  } finally {
    await xdotool(display, 'mouseup', '1').catch(() => undefined);
    source.proc.kill();
  }
}

describe('dropped files', () => {
  let display, app, panel;
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'lumoth-drop-'));
  before(async () => {
    display = await startDisplay();
    app = await startApp({ display });
    await waitForPage(app.door, 'panel');
    panel = (await app.door.windows()).find((w) => w.label === 'panel');
  });
  after(async () => {
    await app?.stop();
    await display?.stop();
  });
  const middle = () => [panel.x + Math.round(panel.width / 2), panel.y + Math.round(panel.height / 2)];

  const files = [
    ['an HTML file', 'dropped.html', '<!doctype html><p>dropped</p><script>document.title="dropped"</script>'],
    ['a text file', 'note.txt', 'just a note'],
    ['a web address', 'https://example.com/dropped', null],
  ];
  for (const [what, name, content] of files) {
    it(`leaves the panel on its page after ${what} is dropped onto it`, async () => {
      const file = name.includes('://') ? name : path.join(folder, name);
      if (content !== null) fs.writeFileSync(file, content);
      // The page sees the drag but does not take the drop, so WebKit's own
      // default (opening the file) is what the shell must refuse.
      await app.door.eval('panel', 'window.__kept = true; return true');
      assert.match(await dropOntoPanel(display, app.door, file, middle()), /text\/uri-list/);
      // The same document is still there, on the program's own page, and
      // still has its commands.
      assert.equal(await app.door.eval('panel', 'return window.__kept === true'), true);
      assert.match(await panelUri(app.door), PAGE);
      const info = await app.door.eval('panel', 'return await window.__LUMOTH_INTERNALS__.invoke("native_info", {})');
      assert.equal(info.profile, 'default');
      // A drop is no link the user followed: nothing goes to the browser.
      assert.deepEqual(await app.door.links(), []);
    });
  }

  it('hands the drop to a page that takes it', async () => {
    const file = path.join(folder, 'taken.txt');
    fs.writeFileSync(file, 'taken');
    await app.door.eval(
      'panel',
      `window.__dropped = [];
       document.addEventListener('dragover', (e) => e.preventDefault());
       document.addEventListener('drop', (e) => { e.preventDefault(); window.__dropped.push([...e.dataTransfer.types]); });
       return true`,
    );
    await dropOntoPanel(display, app.door, file, middle());
    await waitFor(async () => (await app.door.eval('panel', 'return window.__dropped')).length > 0, {
      what: 'the page to receive the drop',
    });
    // WebKitGTK hands the page the drop event; what it reveals of the file is WebKit's choice.
    const dropped = await app.door.eval('panel', 'return window.__dropped');
    assert.equal(dropped.length, 1);
    assert.ok(dropped[0].includes('text/uri-list'), dropped[0].join());
    assert.match(await panelUri(app.door), PAGE);
  });
});

describe('pages of another origin', () => {
  let display, site;
  before(async () => {
    display = await startDisplay();
    site = await foreignSite();
  });
  after(async () => {
    await site?.close();
    await display?.stop();
  });

  it('never load into a view', async () => {
    const app = await startApp({ display });
    try {
      await waitForPage(app.door, 'panel');
      await app.door.eval('panel', `window.__kept = true; location.href = ${JSON.stringify(site.url)}; return true`);
      await app.door.eval('panel', `window.open(${JSON.stringify(site.url)}); return true`);
      // A later command round trip finds the same document, and the site saw nothing.
      await app.door.eval('panel', 'return await window.__LUMOTH_INTERNALS__.invoke("native_info", {})');
      assert.equal(await app.door.eval('panel', 'return window.__kept === true'), true);
      assert.match(await panelUri(app.door), PAGE);
      assert.deepEqual(site.requests, []);
    } finally {
      await app.stop();
    }
  });

  it('get nothing from the page scheme but its own GETs', async () => {
    const app = await startApp({ display });
    try {
      await waitForPage(app.door, 'panel');
      const cases = [
        ['lumoth://localhost/index.html', 'GET', 200],
        ['lumoth://localhost/no-such-file', 'GET', 404],
        ['lumoth://localhost/index.html', 'POST', 'refused'],
        ['lumoth://other/index.html', 'GET', 'refused'],
        ['lumoth://localhost:8080/index.html', 'GET', 'refused'],
      ];
      const outcomes = await app.door.eval(
        'panel',
        `return await Promise.all(${JSON.stringify(cases)}.map(([url, method]) =>
           fetch(url, { method }).then((r) => r.status, () => 'refused')))`,
      );
      assert.deepEqual(outcomes, cases.map(([, , expected]) => expected));
    } finally {
      await app.stop();
    }
  });

  it('get neither the bridge nor its events, and no command answers them', async () => {
    // With the navigation guard lifted (test build only) a foreign page does
    // reach a view; the bridge must still refuse it.
    const app = await startApp({ display, env: { LUMOTH_TEST_UNGUARDED_NAVIGATION: '1' } });
    try {
      await waitForPage(app.door, 'panel');
      await app.door.eval('panel', `location.href = ${JSON.stringify(site.url)}; return true`);
      await waitFor(async () => (await panelUri(app.door)) === site.url && (await app.door.eval('panel', 'return document.title')) === 'foreign', {
        what: 'the foreign page',
      });
      assert.equal(await app.door.eval('panel', 'return "__LUMOTH_INTERNALS__" in window'), false);
      // The page plays the bridge to catch events, and calls the handler itself.
      await app.door.eval(
        'panel',
        `window.__events = [];
         window.__LUMOTH_INTERNALS__ = { _dispatch: (event, payload) => window.__events.push(event) };
         return true`,
      );
      const calls = await app.door.eval(
        'panel',
        `const handler = window.webkit.messageHandlers.lumoth;
         const outcome = (p) => p.then((v) => ({ value: v }), (e) => ({ error: String(e && e.message !== undefined ? e.message : e) }));
         return [
           await outcome(handler.postMessage({ kind: 'invoke', cmd: 'native_info', args: {} })),
           await outcome(handler.postMessage({ kind: 'invoke', cmd: 'interaction', args: { enabled: false } })),
           await outcome(handler.postMessage({ kind: 'builtin', cmd: 'app_version', args: {} })),
         ]`,
      );
      for (const call of calls) assert.deepEqual(call, { error: "commands are answered only for the program's own pages" });
      // An event to every window skips the foreign page; the pet's page gets it
      // (loaded after the panel's first paint, so perhaps not yet).
      await waitForPage(app.door, 'pet');
      await app.door.eval('pet', 'window.__events = []; window.__LUMOTH_INTERNALS__.listen("interaction", (v) => window.__events.push(v)); return true');
      await app.door.chooseMenu('interact');
      await waitFor(async () => (await app.door.eval('pet', 'return window.__events.length')) > 0, { what: 'the pet to hear the event' });
      assert.deepEqual(await app.door.eval('panel', 'return window.__events'), []);
      const pet = (await app.door.windows()).find((w) => w.label === 'pet');
      assert.equal(pet.ignorePointer, true, 'the menu toggle itself ran');
    } finally {
      await app.stop();
    }
  });
});

describe('web links', () => {
  it('hands the update bar download link to the browser and stays on the page', async () => {
    const display = await startDisplay();
    const app = await startApp({ display });
    try {
      await waitForPage(app.door, 'panel');
      // Open the update bar's collapsible part and find the link on screen.
      const rect = await waitFor(
        () =>
          app.door.eval(
            'panel',
            `const link = [...document.querySelectorAll('a')].find((a) => a.textContent === '官网下载安装包');
             if (!link) return null;
             link.closest('details').open = true;
             link.scrollIntoView({ block: 'center' });
             const r = link.getBoundingClientRect();
             return r.width > 0 ? { x: r.x + r.width / 2, y: r.y + r.height / 2 } : null`,
          ),
        { what: 'the download link' },
      );
      const panel = (await app.door.windows()).find((w) => w.label === 'panel');
      const id = (await xWindows(display)).find((w) => w.title === 'Lumoth' && w.state === 'IsViewable').id;
      // The page fills the window's bottom part; whatever stands above it is the window's own.
      const { height } = await windowGeometry(display, id);
      const top = height - (await app.door.eval('panel', 'return window.innerHeight'));
      await clickAt(display, id, rect.x, top + rect.y);
      await waitFor(async () => (await app.door.links()).length > 0, { what: 'the link to reach the browser' });
      assert.deepEqual(await app.door.links(), ['https://relay.lumoth.app/#download']);
      assert.match(await panelUri(app.door), PAGE);
      assert.ok(panel.visible);
    } finally {
      await app.stop();
      await display.stop();
    }
  });
});
