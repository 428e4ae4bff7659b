// The README's recipe for two copies: `make pair` runs tools/pair.sh, which
// starts the test relay and two copies already pointed at it, and ends all
// three when it is interrupted.
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import net from 'node:net';
import path from 'node:path';
import { after, before, describe, it } from 'node:test';
import { buildDir, freePort, root, startDisplay, waitFor } from './harness.mjs';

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
      stdio: ['ignore', 'pipe', 'pipe'],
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

  it('ends the relay and both copies when interrupted', async () => {
    const copies = copiesOn(display);
    assert.equal(copies.length, 2);
    proc.kill('SIGINT');
    await exited;
    await waitFor(async () => !(await portOpen(port)), { what: 'the relay gone' });
    await waitFor(() => copies.every((p) => !fs.existsSync(`/proc/${p}`)), { what: 'the copies ended' });
  });
});
