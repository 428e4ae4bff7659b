// What every browser check shares: the page built and served on 127.0.0.1,
// Debian's Chromium driven headless, a small pass/fail tally, and a stand-in for
// the window shell's internals.
import { createServer } from 'node:http';
import { existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, statSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { extname, join, normalize } from 'node:path';
import { fileURLToPath } from 'node:url';
import { build } from 'vite';
import { chromium } from 'playwright-core';

export const webDir = fileURLToPath(new URL('..', import.meta.url));

const types = { '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css', '.png': 'image/png' };

/**
 * Builds the page (or a harness page: `input` is an HTML file under web/, or `root` a
 * folder with its own index.html), serves it and starts Chromium. `page` is the path
 * of the page to open, relative to the server's root.
 */
export async function openBrowserCheck({ name, input, root, page = '/index.html' }) {
  const shots = process.argv[2] ?? '/tmp/lumoth-screens';
  mkdirSync(shots, { recursive: true });

  const outDir = mkdtempSync(join(tmpdir(), `lumoth-${name}-`));
  await build({
    root: root ?? webDir,
    configFile: join(webDir, 'vite.config.ts'),
    logLevel: 'warn',
    build: { outDir, emptyOutDir: true, ...(input ? { rollupOptions: { input: join(webDir, input) } } : {}) },
  });

  const server = createServer((req, res) => {
    const url = new URL(req.url, 'http://127.0.0.1');
    const file = normalize(join(outDir, decodeURIComponent(url.pathname === '/' ? '/index.html' : url.pathname)));
    if (!file.startsWith(outDir) || !existsSync(file) || !statSync(file).isFile()) {
      res.writeHead(404).end();
      return;
    }
    res.writeHead(200, { 'content-type': types[extname(file)] ?? 'application/octet-stream' }).end(readFileSync(file));
  });
  await new Promise((r) => server.listen(0, '127.0.0.1', r));
  const base = `http://127.0.0.1:${server.address().port}${page}`;

  const browser = await chromium.launch({
    executablePath: '/usr/bin/chromium',
    // The checks reach only the page server on 127.0.0.1. Chromium's own services
    // (sign-in, component and autofill servers) would look up Google hosts: every
    // other name fails without a look-up, whichever feature asks for it, and no
    // proxy is searched for. (A --disable-features here would replace
    // Playwright's own list rather than add to it.)
    args: [
      '--headless',
      '--no-sandbox',
      '--disable-gpu',
      '--no-first-run',
      '--disable-background-networking',
      '--disable-component-update',
      '--disable-sync',
      '--disable-domain-reliability',
      '--no-pings',
      '--no-proxy-server',
      '--host-resolver-rules=MAP * ~NOTFOUND, EXCLUDE 127.0.0.1',
    ],
  });

  let passed = 0;
  let failed = 0;
  async function check(label, fn) {
    try {
      await fn();
      passed++;
      console.log(`ok   ${label}`);
    } catch (e) {
      failed++;
      console.log(`FAIL ${label}: ${e instanceof Error ? e.message : e}`);
    }
  }

  async function finish() {
    await browser.close();
    server.close();
    rmSync(outDir, { recursive: true, force: true });
    console.log(`screenshots in ${shots}`);
    console.log(`${passed} passed, ${failed} failed`);
    process.exit(failed ? 1 : 0);
  }

  /**
   * A new page in a context of its own (`context`: viewport and the like) that collects page
   * errors and failed requests, with the stand-in shell when `shell` is given. Resolves once
   * `ready` shows and, unless `fonts` is false, the fonts have loaded.
   */
  async function openPage(query, { ready, context: options = {}, shell, fonts = true }) {
    const context = await browser.newContext({ deviceScaleFactor: 1, ...options });
    const page = await context.newPage();
    const errors = [];
    page.on('pageerror', (e) => errors.push(e.message));
    page.on('requestfailed', (r) => errors.push(`request failed: ${r.url()}`));
    if (shell) await page.addInitScript(fakeShellScript, shell);
    await page.goto(`${base}${query}`, { waitUntil: 'load' });
    await page.waitForSelector(ready);
    if (fonts) await page.evaluate(() => document.fonts.ready);
    return { page, context, errors };
  }

  return { shots, base, browser, check, finish, openPage };
}

/** Where the first element `selector` matches stands on the page. */
export const box = async (page, selector) => page.locator(selector).first().boundingBox();

export function expect(cond, text) {
  if (!cond) throw new Error(text);
}

export const near = (a, b, tolerance = 0.6) => Math.abs(a - b) < tolerance;

/**
 * Waits until `fn`, run in the page on every animation frame, returns a truthy value (which it
 * then returns); fails naming `what` after `timeout` ms. Focus set by an effect after paint,
 * a call made after a frame and a snapshot taken in are all waited for this way, never slept on.
 */
export async function waitUntil(page, what, fn, arg, timeout = 5000) {
  try {
    return await (await page.waitForFunction(fn, arg, { timeout })).jsonValue();
  } catch {
    throw new Error(`timed out after ${timeout} ms waiting for ${what}`);
  }
}

/**
 * What `sample` (run in the page) gives on every animation frame for `ms` ms of the page's
 * own clock: for checks that something does not change, which no condition can end sooner.
 */
export async function observeFor(page, ms, sample, arg) {
  return page.evaluate(
    async ({ ms, src, arg }) => {
      const fn = (0, eval)(`(${src})`);
      const seen = [];
      const start = performance.now();
      while (performance.now() - start < ms) {
        seen.push(fn(arg));
        await new Promise((r) => requestAnimationFrame(r));
      }
      return seen;
    },
    { ms, src: sample.toString(), arg },
  );
}

/** Waits until the element's `data-frame` has taken `count` different values (a sprite that moves). */
export async function framesAdvance(page, selector, count, timeout = 5000) {
  await page.evaluate(() => (window.__framesSeen = new Set()));
  return waitUntil(
    page,
    `${count} frames of ${selector}`,
    ({ selector, count }) => {
      window.__framesSeen.add(document.querySelector(selector)?.getAttribute('data-frame'));
      return window.__framesSeen.size >= count;
    },
    { selector, count },
    timeout,
  );
}

/** Waits until no finite animation or transition of the page is still running. */
export const animationsDone = (page) =>
  waitUntil(page, 'the running animations to end', () =>
    document.getAnimations().every((a) => a.playState !== 'running' || a.effect?.getTiming().iterations === Infinity),
  );

/**
 * A stand-in for the window shell's internals, for `page.addInitScript`: answers
 * native_info and get_snapshot, records every command in window.__calls, lets the test
 * emit events through window.__emit, fails pet_menu while window.__menuFails is set, gives
 * the key marker at once, and seeds local storage with `drafts` on the first load only (a
 * reload must find what the page itself stored).
 */
export function fakeShellScript({ nativeInfo, snapshot, drafts }) {
  if (drafts && !sessionStorage.getItem('seeded')) {
    for (const [k, v] of Object.entries(drafts)) localStorage.setItem(k, v);
    sessionStorage.setItem('seeded', '1');
  }
  window.__calls = [];
  const handlers = new Map();
  let next = 1;
  window.__emit = (event, payload) => {
    for (const [e, h] of [...handlers.values()]) if (e === event) h(payload);
  };
  window.__LUMOTH_INTERNALS__ = {
    invoke: async (cmd, args) => {
      window.__calls.push({ cmd, args });
      if (cmd === 'native_info') return nativeInfo;
      if (cmd === 'get_snapshot') return snapshot;
      if (cmd === 'pet_menu' && window.__menuFails) throw '无法弹出菜单';
      return null;
    },
    builtin: async (cmd, args) => {
      // The shell's key marker, behind every key the page has been given: here they all are already.
      if (cmd === 'window_key_marker') {
        for (const type of ['keydown', 'keyup']) {
          window.dispatchEvent(new KeyboardEvent(type, { key: args.key, ctrlKey: true, altKey: true, shiftKey: true, cancelable: true }));
        }
      }
      return null;
    },
    listen: (event, handler) => {
      const id = next++;
      handlers.set(id, [event, handler]);
      return id;
    },
    unlisten: (id) => handlers.delete(id),
  };
}
