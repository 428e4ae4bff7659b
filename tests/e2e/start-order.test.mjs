// The start: the panel's page loads first and paints before the hidden
// windows' pages start loading, since all three share one web process; the
// hidden ones still load, every window carries the program's icon, and a
// set-up step that fails (it runs once the main loop has started) still ends
// the program with its reason.
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { promisify } from 'node:util';
import { after, before, describe, it } from 'node:test';
import { runToEnd, startApp, startDisplay, waitFor, waitForPage, xWindows } from './harness.mjs';

const run = promisify(execFile);
// How long the hidden pages wait for the panel's first paint at most.
const LATER_PAGES_DEADLINE_MS = 1000;

/** Epoch times of the page's navigation start and of its first paint (null before it). */
const TIMES = `const p = performance.getEntriesByType('paint')[0];
  return [performance.timeOrigin, p ? performance.timeOrigin + p.startTime : null];`;

describe('start order', () => {
  let display, app;
  before(async () => {
    display = await startDisplay();
    app = await startApp({ display });
  });
  after(async () => {
    await app?.stop();
    await display?.stop();
  });

  it('loads the manager and pet pages only after the panel has painted, and then loads them', async () => {
    for (const label of ['panel', 'manager', 'pet']) await waitForPage(app.door, label);
    const [, panelPaint] = await waitFor(async () => {
      const times = await app.door.eval('panel', TIMES);
      return times[1] ? times : null;
    }, { what: "the panel's first paint" });
    // A panel slower to paint than the deadline (a loaded machine) lets them start anyway.
    const deadline = app.startedAt + LATER_PAGES_DEADLINE_MS;
    for (const label of ['manager', 'pet']) {
      const [navigation] = await app.door.eval(label, TIMES);
      assert.ok(
        navigation >= Math.min(panelPaint, deadline),
        `${label} started at ${navigation}, before the panel painted at ${panelPaint} and before the deadline at ${deadline}`,
      );
    }
    // The deferred pages do their work: the manager page shows the pet.
    await waitFor(async () => (await xWindows(display)).some((w) => w.title === '桌宠' && w.state === 'IsViewable'), {
      what: 'the pet shown by the manager page',
    });
  });

  it('gives every window the program icon at sizes a window manager picks from', async () => {
    const rows = await xWindows(display);
    for (const title of ['联机管理', 'Lumoth', '桌宠']) {
      // GTK gives a window's title to more than one X window (the panel's title bar has its own).
      const iconSizes = [];
      for (const window of rows.filter((w) => w.title === title)) {
        const { stdout } = await run('xprop', ['-display', display.name, '-id', window.id, '_NET_WM_ICON'], {
          maxBuffer: 64 << 20,
        });
        const sizes = [...stdout.matchAll(/Icon \((\d+) x (\d+)\)/g)].map((m) => [Number(m[1]), Number(m[2])]);
        if (sizes.length) iconSizes.push(sizes);
      }
      assert.equal(iconSizes.length, 1, `${title}: one window with an icon, got ${JSON.stringify(iconSizes)}`);
      const [sizes] = iconSizes;
      assert.ok(sizes.every(([w, h]) => w === h), `${title}: ${JSON.stringify(sizes)}`);
      assert.ok(Math.max(...sizes.map(([w]) => w)) >= 64, `${title}: ${JSON.stringify(sizes)}`);
      assert.ok(sizes.some(([w]) => w <= 32), `${title}: ${JSON.stringify(sizes)}`);
    }
  });
});

describe('a failing set-up step', () => {
  // A limit only so that a program that never ends fails the test instead of hanging the run.
  it('ends the program with the start failure and its reason', { timeout: 120000 }, async () => {
    const display = await startDisplay();
    const home = fs.mkdtempSync(path.join(os.tmpdir(), 'lumoth-e2e-'));
    fs.mkdirSync(path.join(home, 'config'), { recursive: true });
    try {
      // The test build fails its set-up on request, after every real step has run.
      const env = { LUMOTH_TEST_SETUP_FAILURE: 'the step asked to fail' };
      const { code, output } = await runToEnd({ display, home, env });
      assert.equal(code, 101, output);
      assert.match(output, /运行桌宠失败: set-up failed: the step asked to fail/);
    } finally {
      await display.stop();
    }
  });
});
