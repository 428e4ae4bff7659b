// Two real copies, each on its own X display, paired through the test relay,
// and the ways a test drives a copy's panel (its real elements, through the
// test door) and captures what its window shows.
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { promisify } from 'node:util';
import { buildDir, startApp, startDisplay, waitFor, waitForPage, xWindows } from './harness.mjs';
import { startTestRelay } from '../../tools/test-relay.mjs';

const run = promisify(execFile);
const APP_ID = 'app.lumoth.desktop';

function homeWithSettings(profile, server, home = fs.mkdtempSync(path.join(os.tmpdir(), `lumoth-${profile}-`))) {
  const folder = path.join(home, 'config', APP_ID, profile);
  fs.mkdirSync(folder, { recursive: true });
  fs.writeFileSync(path.join(folder, 'settings.json'), JSON.stringify({ server, hidden: false, opacity: 1.0, interactive: true }));
  return home;
}

// Helpers defined in the page before each driving script.
const PRELUDE = `
const all = (sel, root = document) => [...root.querySelectorAll(sel)];
const within = (scope) => (scope ? document.querySelector(scope) : document);
const label = (el) => (el.textContent ?? '').replace(/\\s+/g, ' ').trim();
const button = (text, scope) => {
  const root = within(scope);
  if (!root) return undefined;
  const list = all('button, summary', root);
  return list.find((b) => label(b) === text) ?? list.find((b) => label(b).startsWith(text));
};
const setValue = (el, value) => {
  const proto = Object.getPrototypeOf(el);
  Object.getOwnPropertyDescriptor(proto, 'value').set.call(el, value);
  el.dispatchEvent(new Event('input', { bubbles: true }));
  el.dispatchEvent(new Event('change', { bubbles: true }));
};
`;

/** One running copy, its panel and its window. */
export class Copy {
  constructor(app, profile, display) {
    this.app = app;
    this.profile = profile;
    this.display = display;
  }
  /** Runs `js` in the panel page with the driving helpers. */
  page(js) {
    return this.app.door.eval('panel', PRELUDE + js);
  }
  snapshot() {
    return this.app.door.eval('panel', 'return await window.__LUMOTH_INTERNALS__.invoke("get_snapshot", {})');
  }
  control(command) {
    return this.app.door.eval('panel', `await window.__LUMOTH_INTERNALS__.invoke("relay", { command: ${JSON.stringify(command)} }); return true;`);
  }
  async until(check, what, timeout = 15000) {
    return waitFor(
      async () => {
        const s = await this.snapshot();
        return s && check(s) ? s : null;
      },
      { what: `${this.profile}: ${what}`, timeout },
    );
  }
  /** Waits until the button with this label (within `scope`) is enabled, then clicks it. */
  async click(text, scope = null, timeout = 10000) {
    const js = `const b = button(${JSON.stringify(text)}, ${JSON.stringify(scope)});
      if (!b || b.disabled) return false;
      b.scrollIntoView({ block: 'center' });
      b.click();
      return true;`;
    return waitFor(() => this.page(js), { what: `${this.profile}: the enabled button "${text}"`, timeout });
  }
  /** Fills the text box or area found by `selector` as typing would. */
  async fill(selector, value) {
    const js = `const el = document.querySelector(${JSON.stringify(selector)});
      if (!el) return false;
      setValue(el, ${JSON.stringify(value)});
      return true;`;
    return waitFor(() => this.page(js), { what: `${this.profile}: ${selector}` });
  }
  /** The visible text of the first element matching `selector`, or null. */
  text(selector) {
    return this.page(`const el = document.querySelector(${JSON.stringify(selector)}); return el ? el.innerText : null;`);
  }
  /** Waits until the element's text holds `part` (a string or a RegExp source). */
  async untilText(selector, part, timeout = 15000) {
    return waitFor(
      async () => {
        const t = await this.text(selector);
        return t !== null && (part instanceof RegExp ? part.test(t) : t.includes(part)) ? t : null;
      },
      { what: `${this.profile}: "${part}" in ${selector}`, timeout },
    );
  }
  /** Selects a tab of the room panel. */
  async roomTab(name) {
    await this.click(name, '#room .room-tabs');
    await waitFor(() => this.page(`return button(${JSON.stringify(name)}, '#room .room-tabs')?.classList.contains('selected') === true`), {
      what: `${this.profile}: the room tab ${name}`,
    });
  }
  /** Opens a details fold of the panel. */
  async openFold(selector) {
    await waitFor(() => this.page(`const d = document.querySelector(${JSON.stringify(selector)}); if (!d) return false; if (!d.open) d.querySelector('summary').click(); return d.open;`), {
      what: `${this.profile}: the fold ${selector}`,
    });
  }
  scrollTo(selector) {
    return this.page(`const el = document.querySelector(${JSON.stringify(selector)}); el?.scrollIntoView({ block: 'start' }); return !!el;`);
  }
  /** The X id of this copy's panel window. */
  async windowId() {
    return waitFor(async () => (await xWindows(this.display)).find((w) => w.title === 'Lumoth' && w.state === 'IsViewable')?.id, {
      what: `${this.profile}: the panel window`,
    });
  }
  /** Runs xdotool on this copy's display. */
  xdotool(...args) {
    return run('xdotool', args, { env: { ...process.env, DISPLAY: this.display.name } });
  }
  /**
   * Scrolls the element found by `selector` into view and answers the panel
   * window's X id and where, in that window, the point at the fractions
   * (fx, fy) of the element's box lies (the web view sits below the menu bar).
   */
  async windowPoint(selector, fx = 0.5, fy = 0.5) {
    await waitFor(() => this.page(`const el = document.querySelector(${JSON.stringify(selector)}); el?.scrollIntoView({ block: 'center' }); return !!el;`), {
      what: `${this.profile}: ${selector}`,
    });
    const box = await this.page(`const r = document.querySelector(${JSON.stringify(selector)}).getBoundingClientRect(); return { x: r.x, y: r.y, w: r.width, h: r.height, inner: innerHeight };`);
    const win = await this.windowId();
    const { stdout } = await run('xwininfo', ['-id', win, '-display', this.display.name]);
    const top = Number(/Height: (\d+)/.exec(stdout)[1]) - box.inner;
    return { win, x: String(Math.round(box.x + box.w * fx)), y: String(Math.round(top + box.y + box.h * fy)) };
  }
  /** Captures the panel window from the X server into `file`. */
  async capture(file) {
    fs.mkdirSync(path.dirname(file), { recursive: true });
    // Let the page paint what it was just given.
    await this.page('await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))); return true;');
    await run('import', ['-display', this.display.name, '-window', await this.windowId(), file]);
    return file;
  }
}

/**
 * Starts the relay, two displays and two copies, and pairs them (unless
 * `paired` is false: then the test pairs them itself; `trace` goes to the
 * relay). With `sharedHome` both copies run as one user, in one home, as
 * two profiles on one computer do. `name` names
 * the folder of this suite's captures under build/e2e-artifacts; they are kept
 * when a test failed (or LUMOTH_E2E_KEEP is set) and removed otherwise.
 */
export async function startPair(name, { paired = true, trace = null, sharedHome = false } = {}) {
  const relay = await startTestRelay({ port: 0, trace });
  const artifacts = path.join(buildDir, 'e2e-artifacts', name);
  fs.rmSync(artifacts, { recursive: true, force: true });
  const copies = [];
  const displays = [];
  const home = sharedHome ? fs.mkdtempSync(path.join(os.tmpdir(), 'lumoth-pair-')) : undefined;
  /** Starts the copy of `profile` in `home` and waits until the relay has it connected. */
  async function startCopy(profile, display, home) {
    const present = new Set(relay.users.filter((u) => u.socket).map((u) => u.id));
    const app = await startApp({ display, args: ['--profile', profile], home });
    await waitForPage(app.door, 'panel');
    const copy = new Copy(app, profile, display);
    const user = await waitFor(() => relay.users.find((u) => u.socket && !present.has(u.id)), { what: `${profile} on the relay`, timeout: 20000 });
    copy.id = user.id;
    await copy.until((s) => s.connected, 'connected');
    return copy;
  }
  for (const profile of ['qa-a', 'qa-b']) {
    const display = await startDisplay();
    displays.push(display);
    copies.push(await startCopy(profile, display, homeWithSettings(profile, relay.url, home)));
  }
  const [a, b] = copies;
  if (paired) {
    await a.control({ op: 'pair.create' });
    const { code } = await a.until((s) => s.code, 'a pairing code');
    await b.control({ op: 'pair.request', code });
    const { request } = await a.until((s) => s.request?.role === 'owner', 'the pending request');
    await a.control({ op: 'pair.confirm', requestId: request.id });
    for (const c of copies) await c.until((s) => s.paired && s.peerOnline && s.room, 'paired with a room');
  }
  let failed = false;
  return {
    relay,
    a,
    b,
    /** Where a capture of this suite goes. */
    shot: (file) => path.join(artifacts, file),
    /**
     * Quits both copies through their quit menu entries and starts them again
     * in the same homes, first to leave first to come back (the test relay
     * takes them for the same users so); resolves once both are paired again.
     */
    async restart() {
      for (const c of copies) {
        await c.app.door.chooseMenu('quit').catch(() => undefined);
        assert.deepEqual(await c.app.exited, { code: 0, signal: null }, `${c.profile} quits`);
      }
      for (const [i, c] of copies.entries()) {
        const again = await startCopy(c.profile, c.display, c.app.home);
        assert.equal(again.id, c.id, `${c.profile} is the same user on the relay`);
        copies[i].app = again.app;
      }
      for (const c of copies) await c.until((s) => s.paired && s.peerOnline && s.room, 'paired again');
    },
    /** Marks the run as failed, so its captures stay. */
    failed() {
      failed = true;
    },
    async stop() {
      for (const c of copies) await c.app.stop();
      for (const d of displays) await d.stop();
      await relay.close();
      if (!failed && !process.env.LUMOTH_E2E_KEEP) fs.rmSync(artifacts, { recursive: true, force: true });
    },
  };
}

/** Runs a test body; when it throws, keeps the captures and adds both windows as they are. */
export function watched(pair, body) {
  return async (t) => {
    try {
      await body(t);
    } catch (e) {
      const p = pair();
      p.failed();
      const name = t.name.replace(/[^\w\u4e00-\u9fff]+/g, '-').slice(0, 60);
      for (const copy of [p.a, p.b]) await copy.capture(p.shot(`failed-${name}-${copy.profile}.png`)).catch(() => undefined);
      throw e;
    }
  };
}

export { assert, waitFor };
