// One running copy per profile: a second start brings the first copy's panel
// up and ends; a copy killed outright leaves nothing that blocks the next.
import assert from 'node:assert/strict';
import { execFile, spawn } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { after, before, describe, it } from 'node:test';
import { promisify } from 'node:util';
import { buildDir, freePort, programEnv, root, startApp, startDisplay, waitFor, waitForPage, xWindows } from './harness.mjs';

const run = promisify(execFile);

async function panel(door) {
  return (await door.windows()).find((w) => w.label === 'panel');
}

/** Starts the program without waiting for it to come up; resolves with its exit. */
async function startAgain({ display, home, args }) {
  const output = [];
  const proc = spawn(path.join(buildDir, 'lumoth-test'), args, {
    env: programEnv({ display, home, port: await freePort() }),
    stdio: ['ignore', 'pipe', 'pipe'],
  });
  proc.stdout.on('data', (d) => output.push(d.toString()));
  proc.stderr.on('data', (d) => output.push(d.toString()));
  const timer = setTimeout(() => proc.kill('SIGKILL'), 20000);
  const [code] = await new Promise((resolve) => proc.once('exit', (...r) => resolve(r)));
  clearTimeout(timer);
  return { code, output: output.join('') };
}

describe('one running copy per profile', () => {
  let display, first;
  const home = fs.mkdtempSync(path.join(os.tmpdir(), 'lumoth-e2e-'));
  const args = ['--profile', 'qa-b'];
  before(async () => {
    display = await startDisplay();
    first = await startApp({ display, home, args });
    await waitForPage(first.door, 'panel');
  });
  after(async () => {
    await first?.stop();
    await display?.stop();
  });

  it('a second start shows and focuses the running copy’s hidden panel and ends with 0', async () => {
    const window = (await xWindows(display)).find((w) => w.title === 'Lumoth' && w.state === 'IsViewable');
    await run('python3', [path.join(root, 'tools/x11_close.py'), display.name, window.id]);
    await waitFor(async () => !(await panel(first.door)).visible, { what: 'the panel to hide' });

    const second = await startAgain({ display, home, args });
    assert.equal(second.code, 0, second.output);
    await waitFor(async () => {
      const p = await panel(first.door);
      return p.visible && p.active;
    }, { what: 'the first copy’s panel to come up focused' });
    // Still one copy: the first one runs on, the X server shows one panel.
    assert.equal(first.proc.exitCode, null);
    assert.equal((await xWindows(display)).filter((w) => w.title === 'Lumoth' && w.state === 'IsViewable').length, 1);
  });

  it('another profile starts a copy of its own', async () => {
    const other = await startApp({ display, home, args: ['--profile', 'qa-a'] });
    try {
      await waitForPage(other.door, 'panel');
    } finally {
      await other.stop();
    }
  });

  it('a copy killed outright does not block the next start', async () => {
    first.proc.kill('SIGKILL');
    await first.exited;
    first = null;
    // It had no chance to clean up after itself.
    assert.ok(fs.existsSync(path.join(home, 'config', 'app.lumoth.desktop', 'qa-b', 'instance.sock')));
    first = await startApp({ display, home, args });
    await waitForPage(first.door, 'panel');
    const info = await first.door.eval('panel', 'return await window.__LUMOTH_INTERNALS__.invoke("native_info", {})');
    assert.equal(info.profile, 'qa-b');
    // And it is the one that later starts reach.
    const third = await startAgain({ display, home, args });
    assert.equal(third.code, 0, third.output);
  });
});
