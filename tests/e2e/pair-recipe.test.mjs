// The README's recipe for two copies: `make pair` runs tools/pair.sh, which
// starts the test relay and two copies already pointed at it, stands the
// second copy's windows beside the first's, keeps the rest running when one
// copy quits, starts it again when its name is typed, and ends all three when
// it is interrupted.
import assert from 'node:assert/strict';
import { execFile, spawn } from 'node:child_process';
import fs from 'node:fs';
import net from 'node:net';
import path from 'node:path';
import { after, before, describe, it } from 'node:test';
import { promisify } from 'node:util';
import { buildDir, freePort, root, startDisplay, waitFor, windowGeometry } from './harness.mjs';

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

/** Where the visible window titled `title` of process `pid` stands on the screen, or null. */
async function windowOf(display, pid, title) {
  const found = await run('xdotool', ['search', '--all', '--onlyvisible', '--pid', String(pid), '--name', `^${title}$`], {
    env: { ...process.env, DISPLAY: display.name },
  }).catch(() => null);
  const id = found?.stdout.trim().split('\n')[0];
  return id ? windowGeometry(display, id) : null;
}

const overlap = (a, b) => a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;

/** Waits until each copy shows its panel and its pet, and neither covers the other copy's. */
async function standApart(display) {
  return waitFor(
    async () => {
      const { 'qa-a': a, 'qa-b': b } = copiesByProfile(display);
      if (!a || !b) return false;
      for (const title of ['Lumoth', '桌宠']) {
        const [mine, theirs] = await Promise.all([windowOf(display, a, title), windowOf(display, b, title)]);
        if (!mine || !theirs || overlap(mine, theirs)) return false;
      }
      return true;
    },
    { what: "qa-b's panel and pet beside qa-a's", timeout: 30000 },
  );
}

const portOpen = (port) =>
  new Promise((resolve) => {
    const s = net.connect(port, '127.0.0.1', () => {
      s.destroy();
      resolve(true);
    });
    s.once('error', () => resolve(false));
  });

describe('make pair', () => {
  let display, proc, output, port, exited;
  before(async () => {
    display = await startDisplay();
    port = await freePort();
    output = [];
    proc = spawn(path.join(root, 'tools/pair.sh'), [buildDir], {
      env: { ...process.env, DISPLAY: display.name, LUMOTH_PAIR_PORT: String(port), WEBKIT_DISABLE_COMPOSITING_MODE: '1' },
      stdio: ['pipe', 'pipe', 'pipe'],
    });
    proc.stdout.on('data', (d) => output.push(d.toString()));
    proc.stderr.on('data', (d) => output.push(d.toString()));
    exited = new Promise((resolve) => proc.once('exit', resolve));
  });
  after(async () => {
    if (proc.exitCode === null && proc.signalCode === null) proc.kill('SIGTERM');
    await exited;
    await display?.stop();
  });

  it('starts the relay and two copies that connect to it with complete settings', async () => {
    await waitFor(() => /user-1 connected[\s\S]*user-2 connected/.test(output.join('')), { what: 'both copies on the relay', timeout: 30000 });
    for (const profile of ['qa-a', 'qa-b']) {
      const file = path.join(buildDir, 'pair/config/app.lumoth.desktop', profile, 'settings.json');
      assert.deepEqual(JSON.parse(fs.readFileSync(file, 'utf8')), { server: `http://127.0.0.1:${port}`, hidden: false, opacity: 1, interactive: true });
    }
  });

  it("stands qa-b's panel and pet beside qa-a's", async () => {
    await standApart(display);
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
    await standApart(display);
  });

  it('ends the relay and both copies when interrupted', async () => {
    const copies = copiesOn(display);
    assert.equal(copies.length, 2);
    proc.kill('SIGINT');
    await exited;
    await waitFor(async () => !(await portOpen(port)), { what: 'the relay gone' });
    await waitFor(() => copies.every((p) => !fs.existsSync(`/proc/${p}`)), { what: 'the copies ended' });
  });
});
