// The README's recipe for two copies: `make pair` runs tools/pair.sh, which
// starts the test relay and two copies already pointed at it, stands the
// second copy's windows beside the first's, keeps the rest running when one
// copy quits, starts it again when its name is typed, and ends all three when
// it is interrupted. Under a window manager, which places each copy's panel
// itself, the two panels stand apart on any screen wide enough for both, and
// the two pets apart from each other and off the panels wherever the screen
// has room (the panels moving to make it), after either copy is started again
// too.
import assert from 'node:assert/strict';
import { execFile, spawn } from 'node:child_process';
import fs from 'node:fs';
import net from 'node:net';
import path from 'node:path';
import { after, before, describe, it } from 'node:test';
import { promisify } from 'node:util';
import { buildDir, freePort, root, startDisplay, startWindowManager, waitFor, windowGeometry } from './harness.mjs';
import { placeBeside, placePanelsAndPets, placePets } from '../../tools/pair-place.mjs';

const run = promisify(execFile);

/** The program's processes (not its web processes) on this X display. */
function copiesOn(display) {
  return fs
    .readdirSync('/proc')
    .filter((p) => /^\d+$/.test(p))
    .filter((p) => {
      try {
        const argv = fs.readFileSync(`/proc/${p}/cmdline`, 'utf8').split('\0');
        return path.basename(argv[0]) === 'lumoth' && fs.readFileSync(`/proc/${p}/environ`, 'utf8').split('\0').includes(`DISPLAY=${display.name}`);
      } catch {
        return false; // gone meanwhile, or not ours to read
      }
    });
}

/** The running copies on this display by profile: { 'qa-a': pid, ... }. */
function copiesByProfile(display) {
  return Object.fromEntries(
    copiesOn(display).map((pid) => {
      const argv = fs.readFileSync(`/proc/${pid}/cmdline`, 'utf8').split('\0');
      return [argv[argv.indexOf('--profile') + 1], Number(pid)];
    }),
  );
}

/** Where the visible window titled `title` of process `pid` stands on the screen, with its X id, or null. */
async function windowOf(display, pid, title) {
  const found = await run('xdotool', ['search', '--all', '--onlyvisible', '--pid', String(pid), '--name', `^${title}$`], {
    env: { ...process.env, DISPLAY: display.name },
  }).catch(() => null);
  const id = found?.stdout.trim().split('\n')[0];
  return id ? { id, ...(await windowGeometry(display, id)) } : null;
}

const overlap = (a, b) => a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;

/** How many pixels of `[start, start + length)` the span `[from, from + size)` covers. */
const spanCovered = (from, size, start, length) => Math.max(0, Math.min(from + size, start + length) - Math.max(from, start));

/** How much of the panels a window of `size` at `at` covers, in pixels. */
const panelsCovered = (at, size, panels) =>
  panels.reduce((sum, p) => sum + spanCovered(at.x, size.width, p.x, p.width) * spanCovered(at.y, size.height, p.y, p.height), 0);

/** The least of the panels a window of `size` covers anywhere on the screen, tried at every pixel: 0 where it has room. */
function leastCovered(screen, size, panels) {
  const across = (length, screenLength, spans) => Array.from({ length: Math.max(1, screenLength - length + 1) }, (_, at) => spans.map(([start, l]) => spanCovered(at, length, start, l)));
  const xs = across(size.width, screen.width, panels.map((p) => [p.x, p.width]));
  const ys = across(size.height, screen.height, panels.map((p) => [p.y, p.height]));
  let least = Infinity;
  for (const x of xs) for (const y of ys) least = Math.min(least, x.reduce((sum, covered, i) => sum + covered * y[i], 0));
  return least;
}

/**
 * Waits until each copy shows its panel and its pet on the screen, neither
 * panel covers the other, the pets stand apart within the screen, the panels
 * where the placing rule leaves them and the pets where it puts them (so a
 * copy started again gets its places back), and each pet covers no more of the
 * panels than the least a spot on this screen allows, or none at all where
 * `clear` says the screen has room once the panels move; and until all of that
 * has held for a second, so that nothing moves them back. `said` is what the
 * recipe has said, for the failure.
 */
async function standApart(display, { screen, clear, said = () => '' }) {
  let last, since;
  const apart = async () => {
    const { 'qa-a': a, 'qa-b': b } = copiesByProfile(display);
    if (!a || !b) return false;
    const [panelA, panelB, petA, petB] = await Promise.all([windowOf(display, a, 'Lumoth'), windowOf(display, b, 'Lumoth'), windowOf(display, a, '桌宠'), windowOf(display, b, '桌宠')]);
    last = { panels: { 'qa-a': panelA, 'qa-b': panelB }, pets: { 'qa-a': petA, 'qa-b': petB } };
    if (!panelA || !panelB || !petA || !petB || overlap(panelA, panelB) || overlap(petA, petB)) return false;
    if ([panelA, panelB, petA, petB].some((w) => w.x < 0 || w.x + w.width > screen.width)) return false;
    if ([petA, petB].some((w) => w.y < 0 || w.y + w.height > screen.height)) return false;
    const panels = [panelA, panelB];
    const least = [petA, petB].map((pet) => leastCovered(screen, pet, panels));
    last.petsCover = [petA, petB].map((pet) => panelsCovered(pet, pet, panels));
    last.leastCover = least;
    if (last.petsCover.some((covered, i) => covered > (clear ? 0 : least[i]))) return false;
    const placed = placePanelsAndPets({ screen, panels: { a: panelA, b: panelB }, pets: { a: petA, b: petB } });
    last.rule = placed;
    const at = (w, { x, y }) => w.x === x && w.y === y;
    return at(panelA, placed.panels.a) && at(panelB, placed.panels.b) && at(petA, placed.pets.a) && at(petB, placed.pets.b);
  };
  return waitFor(
    async () => {
      if (!(await apart())) since = undefined;
      else since ??= Date.now();
      return since !== undefined && Date.now() - since >= 1000;
    },
    { what: "both copies' panels apart and their pets apart and off the panels", timeout: 30000 },
  ).catch((e) => {
    throw new Error(`${e.message}; last seen ${JSON.stringify(last)}; the recipe said:\n${said().slice(-3000)}`);
  });
}

const portOpen = (port) =>
  new Promise((resolve) => {
    const s = net.connect(port, '127.0.0.1', () => {
      s.destroy();
      resolve(true);
    });
    s.once('error', () => resolve(false));
  });

/** Waits until the processes `pids` have ended: the next run's copies take the same profiles. */
const copiesEnded = (pids) => waitFor(() => pids.every((p) => !fs.existsSync(`/proc/${p}`)), { what: 'the copies ended' });

/** Runs the recipe on `display` with the relay on `port`: its process, what it says (gathered in `output`) and its end. */
function startRecipe(display, port) {
  const output = [];
  const proc = spawn(path.join(root, 'tools/pair.sh'), [buildDir], {
    env: { ...process.env, DISPLAY: display.name, LUMOTH_PAIR_PORT: String(port), WEBKIT_DISABLE_COMPOSITING_MODE: '1' },
    stdio: ['pipe', 'pipe', 'pipe'],
  });
  proc.stdout.on('data', (d) => output.push(d.toString()));
  proc.stderr.on('data', (d) => output.push(d.toString()));
  return { proc, output, exited: new Promise((resolve) => proc.once('exit', resolve)) };
}

describe('make pair', () => {
  const screen = { width: 1280, height: 800 };
  let display, proc, output, port, exited;
  before(async () => {
    display = await startDisplay(screen);
    port = await freePort();
    ({ proc, output, exited } = startRecipe(display, port));
  });
  after(async () => {
    const copies = display ? copiesOn(display) : [];
    if (proc.exitCode === null && proc.signalCode === null) proc.kill('SIGTERM');
    await exited;
    await copiesEnded(copies);
    await display?.stop();
  });

  it('starts the relay and two copies that connect to it with complete settings', async () => {
    await waitFor(() => /user-1 connected[\s\S]*user-2 connected/.test(output.join('')), { what: 'both copies on the relay', timeout: 30000 });
    for (const profile of ['qa-a', 'qa-b']) {
      const file = path.join(buildDir, 'pair/config/app.lumoth.desktop', profile, 'settings.json');
      assert.deepEqual(JSON.parse(fs.readFileSync(file, 'utf8')), { server: `http://127.0.0.1:${port}`, hidden: false, opacity: 1, interactive: true });
    }
  });

  it("stands qa-b's panel beside qa-a's and the pets apart", async () => {
    await standApart(display, { screen, clear: false, said: () => output.join('') });
  });

  it('keeps the relay and qa-a running when qa-b quits, which the relay knew as user-2', async () => {
    const { 'qa-a': a, 'qa-b': b } = copiesByProfile(display);
    process.kill(b, 'SIGTERM');
    await waitFor(() => /user-2 left/.test(output.join('')) && /qa-b has ended.*Type qa-b and Enter to start it again/.test(output.join('')), {
      what: 'the end of qa-b and how to start it again',
    });
    assert.ok(!/user-1 left/.test(output.join('')), 'qa-a stays on the relay');
    assert.ok(await portOpen(port), 'the relay keeps listening');
    assert.deepEqual(Object.keys(copiesByProfile(display)), ['qa-a']);
    assert.ok(fs.existsSync(`/proc/${a}`), 'qa-a keeps running');
  });

  it('starts qa-b again, as user-2 and beside qa-a, when its name is typed', async () => {
    proc.stdin.write('qa-b\n');
    await waitFor(() => (output.join('').match(/user-2 connected/g) ?? []).length === 2, { what: 'qa-b back on the relay', timeout: 30000 });
    await standApart(display, { screen, clear: false, said: () => output.join('') });
  });

  it('ends the relay and both copies when interrupted', async () => {
    const copies = copiesOn(display);
    assert.equal(copies.length, 2);
    proc.kill('SIGINT');
    await exited;
    await waitFor(async () => !(await portOpen(port)), { what: 'the relay gone' });
    await copiesEnded(copies);
  });
});

describe("make pair's rule for standing a window beside the other copy's", () => {
  // Panels 580 wide, pets 240; `side` is where this window would go.
  const cases = [
    { name: 'room on the wanted side', screen: 1280, side: 'right', width: 580, other: { x: 0, width: 580 }, want: { x: 600, otherX: 0 } },
    { name: 'room on the wanted left side', screen: 1280, side: 'left', width: 580, other: { x: 600, width: 580 }, want: { x: 0, otherX: 600 } },
    { name: 'room only on the other side', screen: 1600, side: 'right', width: 580, other: { x: 1000, width: 580 }, want: { x: 400, otherX: 1000 } },
    { name: 'a pet left of a pet where the program puts it', screen: 1600, side: 'left', width: 240, other: { x: 1330, width: 240 }, want: { x: 1070, otherX: 1330 } },
    { name: 'a pet back to the right of the other', screen: 1600, side: 'right', width: 240, other: { x: 1070, width: 240 }, want: { x: 1330, otherX: 1070 } },
    { name: 'right up to the edge', screen: 1180, side: 'right', width: 580, other: { x: 0, width: 580 }, want: { x: 600, otherX: 0 } },
    { name: 'left up to the edge', screen: 1180, side: 'left', width: 580, other: { x: 600, width: 580 }, want: { x: 0, otherX: 600 } },
    { name: 'a centred panel on 1600: both move, centred', screen: 1600, side: 'right', width: 580, other: { x: 510, width: 580 }, want: { x: 810, otherX: 210 } },
    { name: 'a centred panel on 1600, this one to its left', screen: 1600, side: 'left', width: 580, other: { x: 510, width: 580 }, want: { x: 210, otherX: 810 } },
    { name: 'a centred panel on 1280: both move, centred', screen: 1280, side: 'right', width: 580, other: { x: 350, width: 580 }, want: { x: 650, otherX: 50 } },
    { name: 'panels of different widths', screen: 1280, side: 'right', width: 500, other: { x: 300, width: 700 }, want: { x: 750, otherX: 30 } },
    { name: 'one pixel short of room: the gap shrinks', screen: 1179, side: 'right', width: 580, other: { x: 300, width: 580 }, want: { x: 599, otherX: 0 } },
    { name: 'no gap left: edge to edge', screen: 1160, side: 'left', width: 580, other: { x: 300, width: 580 }, want: { x: 0, otherX: 580 } },
    { name: 'too narrow for both: both keep to the screen', screen: 1000, side: 'right', width: 580, other: { x: 200, width: 580 }, want: { x: 420, otherX: 0 } },
    { name: 'too narrow for both, this one to the left', screen: 1000, side: 'left', width: 580, other: { x: 200, width: 580 }, want: { x: 0, otherX: 420 } },
    { name: 'the other partly off the screen', screen: 1280, side: 'right', width: 580, other: { x: -100, width: 580 }, want: { x: 500, otherX: -100 } },
    { name: 'the other off the right edge', screen: 1280, side: 'right', width: 580, other: { x: 1000, width: 580 }, want: { x: 400, otherX: 1000 } },
  ];
  for (const { name, want, ...given } of cases) {
    it(name, () => {
      const got = placeBeside(given);
      assert.deepEqual(got, want);
      const mine = { x: got.x, width: given.width };
      const theirs = { x: got.otherX, width: given.other.width };
      if (mine.width + theirs.width <= given.screen) {
        assert.ok(mine.x + mine.width <= theirs.x || theirs.x + theirs.width <= mine.x, 'the two stand apart');
      }
    });
  }
});

describe("make pair's rule for standing both pets off the panels", () => {
  // The panels where the panel rule leaves them (580 by 826 where the screen is
  // tall enough, as openbox shows them), the pets 240 by 250 unless a row says.
  const pet = { width: 240, height: 250 };
  const panel = (x, y, height = 826) => ({ x, y, width: 580, height });
  const cases = [
    { name: 'room beside: each pet outside its own panel, bottom-aligned', screen: { width: 1920, height: 1080 }, panels: { a: panel(370, 127), b: panel(970, 127) }, want: { a: { x: 110, y: 703 }, b: { x: 1570, y: 703 } } },
    { name: 'room only below the panels', screen: { width: 1300, height: 1200 }, panels: { a: panel(50, 0), b: panel(650, 0) }, want: { a: { x: 0, y: 846 }, b: { x: 1060, y: 846 } } },
    { name: 'room only above the panels', screen: { width: 1300, height: 1200 }, panels: { a: panel(50, 374), b: panel(650, 374) }, want: { a: { x: 0, y: 104 }, b: { x: 1060, y: 104 } } },
    { name: "room on qa-b's side only: one pet above the other", screen: { width: 1600, height: 1000 }, panels: { a: panel(0, 87), b: panel(600, 87) }, want: { a: { x: 1200, y: 393 }, b: { x: 1200, y: 663 } } },
    { name: 'room only between the panels: each pet on its own side', screen: { width: 1800, height: 1000 }, panels: { a: panel(0, 87), b: panel(1220, 87) }, want: { a: { x: 600, y: 663 }, b: { x: 960, y: 663 } } },
    { name: 'pets of different sizes', screen: { width: 1920, height: 1080 }, panels: { a: panel(370, 127), b: panel(970, 127) }, pets: { a: { width: 200, height: 300 }, b: { width: 300, height: 200 } }, want: { a: { x: 150, y: 653 }, b: { x: 1570, y: 753 } } },
    { name: "qa-a's panel partly off the screen: both pets beside qa-b's", screen: { width: 1920, height: 1080 }, panels: { a: panel(-100, 127), b: panel(500, 127) }, want: { a: { x: 1100, y: 433 }, b: { x: 1100, y: 703 } } },
    { name: "no room on 1600×1000: the bottom corners, over the panels' outer edges only", screen: { width: 1600, height: 1000 }, panels: { a: panel(210, 87), b: panel(810, 87) }, want: { a: { x: 0, y: 750 }, b: { x: 1360, y: 750 } } },
    { name: 'no room on 1280×800, panels from the left edge: both over the narrowest strip', screen: { width: 1280, height: 800 }, panels: { a: panel(0, 0, 800), b: panel(600, 0, 800) }, want: { a: { x: 1040, y: 280 }, b: { x: 1040, y: 550 } } },
    { name: 'no room on 1280×800, panels centred: each at the edge by its own panel', screen: { width: 1280, height: 800 }, panels: { a: panel(50, 0, 800), b: panel(650, 0, 800) }, want: { a: { x: 0, y: 550 }, b: { x: 1040, y: 550 } } },
    { name: 'just room for both pets: side by side without a gap', screen: { width: 480, height: 250 }, panels: { a: { x: 0, y: 0, width: 200, height: 250 }, b: { x: 280, y: 0, width: 200, height: 250 } }, want: { a: { x: 0, y: 0 }, b: { x: 240, y: 0 } } },
    { name: 'a screen smaller than a pet: top left corners on the screen', screen: { width: 200, height: 200 }, panels: { a: { x: 0, y: 0, width: 100, height: 200 }, b: { x: 100, y: 0, width: 100, height: 200 } }, want: { a: { x: 0, y: 0 }, b: { x: 0, y: 0 } } },
  ];
  for (const { name, want, pets = { a: pet, b: pet }, ...given } of cases) {
    it(name, () => {
      const got = placePets({ ...given, pets });
      assert.deepEqual(got, want);
      for (const id of ['a', 'b']) {
        const fits = pets[id].width <= given.screen.width && pets[id].height <= given.screen.height;
        if (fits) assert.ok(got[id].x >= 0 && got[id].y >= 0 && got[id].x + pets[id].width <= given.screen.width && got[id].y + pets[id].height <= given.screen.height, 'the pet keeps to the screen');
      }
    });
  }
});

describe("make pair's rule for moving both panels to make room for the pets", () => {
  // Panels 580 by 826 (580 by 800 on a screen 800 high), as openbox shows them,
  // where the panel rule leaves them; pets 240 by 250.
  const pet = { width: 240, height: 250 };
  const panel = (x, y, height = 826) => ({ x, y, width: 580, height });
  const cases = [
    { name: 'room beside as they stand: nothing moves', screen: { width: 1920, height: 1080 }, panels: { a: panel(370, 127), b: panel(970, 127) }, want: { panels: { a: { x: 370, y: 127 }, b: { x: 970, y: 127 } }, pets: { a: { x: 110, y: 703 }, b: { x: 1570, y: 703 } } } },
    { name: "1920×1080 as openbox and the panel rule leave them: nothing moves, the pets by qa-a's panel", screen: { width: 1920, height: 1080 }, panels: { a: panel(670, 127), b: panel(1270, 127) }, want: { panels: { a: { x: 670, y: 127 }, b: { x: 1270, y: 127 } }, pets: { a: { x: 410, y: 703 }, b: { x: 410, y: 433 } } } },
    { name: '1600×1000 centred with 210 px either side: both move 50 left, the pets one above the other at the right', screen: { width: 1600, height: 1000 }, panels: { a: panel(210, 87), b: panel(810, 87) }, want: { panels: { a: { x: 160, y: 87 }, b: { x: 760, y: 87 } }, pets: { a: { x: 1360, y: 393 }, b: { x: 1360, y: 663 } } } },
    { name: '1600×1000 where the rule left them: nothing moves, so a copy started again gets the same places', screen: { width: 1600, height: 1000 }, panels: { a: panel(160, 87), b: panel(760, 87) }, want: { panels: { a: { x: 160, y: 87 }, b: { x: 760, y: 87 } }, pets: { a: { x: 1360, y: 393 }, b: { x: 1360, y: 663 } } } },
    { name: '1600×1000 nearer to room on the left: both move 30 right, the pets at the left', screen: { width: 1600, height: 1000 }, panels: { a: panel(230, 87), b: panel(830, 87) }, want: { panels: { a: { x: 260, y: 87 }, b: { x: 860, y: 87 } }, pets: { a: { x: 0, y: 663 }, b: { x: 0, y: 393 } } } },
    { name: 'just room for the panels and a column of pets: the panels to the left edge', screen: { width: 1440, height: 1000 }, panels: { a: panel(130, 87), b: panel(730, 87) }, want: { panels: { a: { x: 0, y: 87 }, b: { x: 600, y: 87 } }, pets: { a: { x: 1200, y: 393 }, b: { x: 1200, y: 663 } } } },
    { name: "1600×1000 with a pet's width left of the panels: the pets fit there without the gap, nothing moves", screen: { width: 1600, height: 1000 }, panels: { a: panel(240, 87), b: panel(840, 87) }, want: { panels: { a: { x: 240, y: 87 }, b: { x: 840, y: 87 } }, pets: { a: { x: 0, y: 750 }, b: { x: 0, y: 0 } } } },
    { name: 'one pixel short of room for the column with the gap: the panels to the right edge, the gap one pixel less', screen: { width: 1439, height: 1000 }, panels: { a: panel(130, 87), b: panel(730, 87) }, want: { panels: { a: { x: 259, y: 87 }, b: { x: 859, y: 87 } }, pets: { a: { x: 0, y: 750 }, b: { x: 0, y: 0 } } } },
    { name: 'room below only once the panels move up', screen: { width: 1300, height: 1200 }, panels: { a: panel(50, 187), b: panel(650, 187) }, want: { panels: { a: { x: 50, y: 104 }, b: { x: 650, y: 104 } }, pets: { a: { x: 0, y: 950 }, b: { x: 1060, y: 950 } } } },
    { name: 'no room on 1280×800 even moving: nothing moves, the pets over the least', screen: { width: 1280, height: 800 }, panels: { a: panel(50, 0, 800), b: panel(650, 0, 800) }, want: { panels: { a: { x: 50, y: 0 }, b: { x: 650, y: 0 } }, pets: { a: { x: 0, y: 550 }, b: { x: 1040, y: 550 } } } },
    { name: 'no room on 1280×800 even moving, panels from the left edge: nothing moves', screen: { width: 1280, height: 800 }, panels: { a: panel(0, 0, 800), b: panel(600, 0, 800) }, want: { panels: { a: { x: 0, y: 0 }, b: { x: 600, y: 0 } }, pets: { a: { x: 1040, y: 280 }, b: { x: 1040, y: 550 } } } },
  ];
  for (const { name, want, ...given } of cases) {
    it(name, () => {
      const got = placePanelsAndPets({ ...given, pets: { a: pet, b: pet } });
      assert.deepEqual(got, want);
      const { a, b } = given.panels;
      assert.deepEqual([got.panels.b.x - got.panels.a.x, got.panels.b.y - got.panels.a.y], [b.x - a.x, b.y - a.y], 'the panels keep their order and distance');
      assert.deepEqual(got.pets, placePets({ ...given, panels: { a: { ...a, ...got.panels.a }, b: { ...b, ...got.panels.b } }, pets: { a: pet, b: pet } }), 'the pets go where they would for the panels so placed');
      if (got.panels.a.x !== a.x || got.panels.a.y !== a.y) {
        const windows = [{ ...a, ...got.panels.a }, { ...b, ...got.panels.b }];
        assert.ok(windows.every((w) => w.x >= 0 && w.y >= 0 && w.x + w.width <= given.screen.width && w.y + w.height <= given.screen.height), 'moved panels keep to the screen');
        for (const p of [got.pets.a, got.pets.b]) assert.ok(windows.every((w) => !overlap({ ...pet, ...p }, w)), 'moved panels leave the pets clear');
      }
    });
  }
});

// Under a window manager each copy's panel is placed where the window manager
// likes (openbox centres it on an empty screen where it fits), not where the
// recipe left it. 1920×1080 has room for both pets beside the panels;
// 1600×1000 has room once the panels move (the two panels and a column of pets
// beside them take 1440 px); 1280×800 has none even then, the panels taking
// the full height and leaving less than a pet's width and the gap beside them.
for (const { clear, ...screen } of [
  { width: 1920, height: 1080, clear: true },
  { width: 1600, height: 1000, clear: true },
  { width: 1280, height: 800, clear: false },
]) {
  describe(`make pair on a ${screen.width}×${screen.height} screen under a window manager`, () => {
    let display, wm, proc, output, exited;
    const said = () => output.join('');
    const times = (text) => (said().match(new RegExp(text, 'g')) ?? []).length;

    /**
     * Ends copy `profile` and starts it again by its name, as a user would,
     * while the other copy's panel stands in the middle of the screen (where
     * the window manager puts a lone panel, or the user dragged it).
     */
    async function startAgain(profile) {
      const [ended, started] = [times(`${profile} has ended`), times(`${profile} started again`)];
      process.kill(copiesByProfile(display)[profile], 'SIGTERM');
      await waitFor(() => times(`${profile} has ended`) > ended, { what: `the end of ${profile}` });
      const [other] = Object.values(copiesByProfile(display));
      const panel = await waitFor(() => windowOf(display, other, 'Lumoth'), { what: "the other copy's panel" });
      const middle = Math.floor((screen.width - panel.width) / 2);
      await run('xdotool', ['windowmove', '--sync', panel.id, String(middle), String(panel.y)], { env: { ...process.env, DISPLAY: display.name } });
      await waitFor(async () => (await windowOf(display, other, 'Lumoth'))?.x === middle, { what: "the other copy's panel in the middle" });
      proc.stdin.write(`${profile}\n`);
      await waitFor(() => times(`${profile} started again`) > started, { what: `${profile} started again`, timeout: 90000 });
    }

    before(async () => {
      display = await startDisplay(screen);
      wm = await startWindowManager(display);
      ({ proc, output, exited } = startRecipe(display, await freePort()));
    });
    after(async () => {
      const copies = display ? copiesOn(display) : [];
      if (proc.exitCode === null && proc.signalCode === null) proc.kill('SIGINT');
      await exited;
      await copiesEnded(copies);
      await wm?.stop();
      await display?.stop();
    });

    it('stands the two panels apart and the two pets apart and off them', async () => {
      await waitFor(() => said().includes('Pair them in the panels'), { what: 'both copies started', timeout: 90000 });
      await standApart(display, { screen, clear, said });
    });

    it('keeps them so after qa-a is started again', async () => {
      await startAgain('qa-a');
      await standApart(display, { screen, clear, said });
    });

    it('keeps them so after qa-b is started again', async () => {
      await startAgain('qa-b');
      await standApart(display, { screen, clear, said });
    });
  });
}
