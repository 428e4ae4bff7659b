// Dragging the pet and clicking it under a window manager, with the real
// pointer: the page hands each drag to the window, openbox carries the window
// until the button is released, and the page never sees that release.
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { after, before, describe, it } from 'node:test';
import { promisify } from 'node:util';
import { root, startApp, startDisplay, startWindowManager, waitFor, waitForPage, windowGeometry, xWindows } from './harness.mjs';
import { startTestRelay } from '../../tools/test-relay.mjs';

const run = promisify(execFile);
const PROFILE = 'qa-a';

// Each drag from where the last one left the pet; together they bring it back.
const DRAGS = [
  { dx: -150, dy: 0 },
  { dx: 0, dy: -150 },
  { dx: 150, dy: 0 },
  { dx: 0, dy: 150 },
];
// Pointer steps from the press to the drag's end; the first is past the page's 6-pixel threshold.
const STEPS = 10;

describe('the pet under a window manager', () => {
  let relay, display, wm, app, pet;
  const xdo = (...args) => run('xdotool', args.map(String), { env: { ...process.env, DISPLAY: display.name } });
  const dom = (js) => app.door.eval('pet', js);
  const panelVisible = async () => (await app.door.windows()).find((w) => w.label === 'panel').visible;

  /** The middle of the pet's figure on the screen, away from its badges and buttons. */
  async function figureCentre() {
    const at = await windowGeometry(display, pet.id);
    const r = await dom('const r = document.querySelector(".pet-art").getBoundingClientRect(); return { x: r.x + r.width / 2, y: r.y + r.height / 2 };');
    return { at, x: Math.round(at.x + r.x), y: Math.round(at.y + r.y) };
  }

  /** Moves the pointer a pixel to and fro until the pet's page sees it: the window manager has let go of it. */
  async function pointerBackOnPage(x, y) {
    const before = await dom('return window.__petPointerMoves');
    let wiggle = 0;
    await waitFor(
      async () => {
        await xdo('mousemove', x + (++wiggle % 2), y);
        return (await dom('return window.__petPointerMoves')) > before;
      },
      { what: 'the pointer back on the pet page' },
    );
  }

  /** Presses on the figure, moves the pointer by (dx, dy) and releases; the pet must follow it. */
  async function drag(what, dx, dy) {
    const { at: from, x, y } = await figureCentre();
    await xdo('mousemove', '--sync', x, y);
    await xdo('mousedown', 1);
    try {
      let step = 0;
      await waitFor(
        async () => {
          // Past the end, to and fro by a pixel: motion for the window manager once it holds the pointer.
          step++;
          const share = Math.min(step, STEPS) / STEPS;
          const wiggle = step > STEPS ? step % 2 : 0;
          await xdo('mousemove', Math.round(x + dx * share) + wiggle, Math.round(y + dy * share));
          const now = await windowGeometry(display, pet.id);
          return now.x !== from.x || now.y !== from.y;
        },
        { what: `${what} to move the pet`, timeout: 10000 },
      );
      await xdo('mousemove', x + dx, y + dy);
      await waitFor(
        async () => {
          const now = await windowGeometry(display, pet.id);
          return now.x === from.x + dx && now.y === from.y + dy;
        },
        { what: `${what} to bring the pet ${dx},${dy} from ${from.x},${from.y}` },
      );
    } finally {
      await xdo('mouseup', 1);
    }
    await pointerBackOnPage(x + dx, y + dy);
  }

  before(async () => {
    relay = await startTestRelay({ port: 0 });
    display = await startDisplay();
    wm = await startWindowManager(display);
    const home = fs.mkdtempSync(path.join(os.tmpdir(), 'lumoth-drag-'));
    const folder = path.join(home, 'config', 'app.lumoth.desktop', PROFILE);
    fs.mkdirSync(folder, { recursive: true });
    fs.writeFileSync(path.join(folder, 'settings.json'), JSON.stringify({ server: relay.url, hidden: false, opacity: 1.0, interactive: true }));
    app = await startApp({ display, args: ['--profile', PROFILE], home });
    await waitForPage(app.door, 'pet');
    pet = await waitFor(async () => (await xWindows(display)).find((w) => w.title === '桌宠' && w.state === 'IsViewable'), {
      what: 'the pet window on the screen',
    });
    await waitFor(() => dom('return !!document.querySelector(".pet-window.interactive .pet-art")'), { what: 'the interactive pet' });
    await dom('window.__petPointerMoves = 0; document.addEventListener("pointermove", () => window.__petPointerMoves++, true); return true;');
  });

  after(async () => {
    await app?.stop();
    await wm?.stop();
    await display?.stop();
    await relay?.close();
  });

  it('moves the pet on every drag, one after another', async () => {
    for (const [n, { dx, dy }] of DRAGS.entries()) await drag(`drag ${n + 1}`, dx, dy);
  });

  it('opens the panel on a plain click after a drag', async () => {
    const panel = (await xWindows(display)).find((w) => w.title === 'Lumoth' && w.state === 'IsViewable');
    await run('python3', [path.join(root, 'tools/x11_close.py'), display.name, panel.id]);
    await waitFor(async () => !(await panelVisible()), { what: 'the panel to hide' });
    await drag('the drag before the click', -60, -60);
    const { at, x, y } = await figureCentre();
    await xdo('mousemove', '--sync', x, y);
    await xdo('click', 1);
    await waitFor(panelVisible, { what: 'the click to open the panel' });
    assert.deepEqual(await windowGeometry(display, pet.id), at, 'a click does not move the pet');
  });
});
