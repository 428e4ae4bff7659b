// One running copy per profile: a second start brings the first copy's panel
// up and ends; a copy killed outright leaves nothing that blocks the next.
import assert from 'node:assert/strict';
import { execFile, execFileSync, spawn } from 'node:child_process';
import fs from 'node:fs';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';
import { after, before, describe, it } from 'node:test';
import { promisify } from 'node:util';
import { buildDir, freePort, programEnv, root, slowDiskEnv, startApp, startDisplay, waitFor, waitForPage, xWindows } from './harness.mjs';

const run = promisify(execFile);

async function panel(door) {
  return (await door.windows()).find((w) => w.label === 'panel');
}

/** Starts the program without waiting for it to come up; resolves with its exit. */
async function startAgain({ display, home, args, env }) {
  const output = [];
  const proc = spawn(path.join(buildDir, 'lumoth-test'), args, {
    env: programEnv({ display, home, port: await freePort(), env }),
    stdio: ['ignore', 'pipe', 'pipe'],
  });
  proc.stdout.on('data', (d) => output.push(d.toString()));
  proc.stderr.on('data', (d) => output.push(d.toString()));
  const timer = setTimeout(() => proc.kill('SIGKILL'), 20000);
  const [code] = await new Promise((resolve) => proc.once('exit', (...r) => resolve(r)));
  clearTimeout(timer);
  return { code, output: output.join('') };
}

/** Hides the running copy's panel, starts the profile again and sees that start end with 0 and the panel come up focused. */
async function secondStartShowsPanel({ display, home, args, env, first }) {
  const window = (await xWindows(display)).find((w) => w.title === 'Lumoth' && w.state === 'IsViewable');
  await run('python3', [path.join(root, 'tools/x11_close.py'), display.name, window.id]);
  await waitFor(async () => !(await panel(first.door)).visible, { what: 'the panel to hide' });

  const second = await startAgain({ display, home, args, env });
  assert.equal(second.code, 0, second.output);
  await waitFor(async () => {
    const p = await panel(first.door);
    return p.visible && p.active;
  }, { what: 'the first copy’s panel to come up focused' });
}

/**
 * Keeps `count` connections to the running copy's socket open that never send
 * anything; one the copy ends is opened again at once, so they stay held.
 */
function holdIdleConnections(socketPath, count) {
  const open = new Set();
  let stopped = false;
  let failure = null;
  const connect = () =>
    new Promise((resolve) => {
      const socket = net.connect(socketPath);
      socket.once('connect', () => {
        open.add(socket);
        resolve();
      });
      socket.once('error', (e) => {
        failure ??= e;
        resolve();
      });
      socket.once('close', () => {
        open.delete(socket);
        if (!stopped) connect();
      });
    });
  return {
    ready: Promise.all(Array.from({ length: count }, connect)),
    open: () => open.size,
    failure: () => failure,
    stop() {
      stopped = true;
      for (const socket of open) socket.destroy();
    },
  };
}

/** Makes a folder refuse new files: immutable for root, whom mode bits do not stop. Returns the undo. */
function makeReadOnly(folder) {
  if (process.getuid() === 0) {
    execFileSync('chattr', ['+i', folder]);
    return () => execFileSync('chattr', ['-i', folder]);
  }
  fs.chmodSync(folder, 0o555);
  return () => fs.chmodSync(folder, 0o755);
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
    await secondStartShowsPanel({ display, home, args, first });
    // Still one copy: the first one runs on, the X server shows one panel.
    assert.equal(first.proc.exitCode, null);
    assert.equal((await xWindows(display)).filter((w) => w.title === 'Lumoth' && w.state === 'IsViewable').length, 1);
  });

  it('idle connections held open do not hold up a second start', async () => {
    // A copy that served one connection at a time, each with its own wait,
    // would never reach the real request queued behind these.
    const idle = holdIdleConnections(path.join(first.config, 'qa-b', 'instance.sock'), 4);
    try {
      await idle.ready;
      assert.equal(idle.failure(), null);
      await secondStartShowsPanel({ display, home, args, first });
      assert.equal(idle.failure(), null);
      assert.ok(idle.open() > 0);
    } finally {
      idle.stop();
    }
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

describe('a start while the running copy quits', () => {
  let display;
  before(async () => {
    display = await startDisplay();
  });
  after(async () => {
    await display?.stop();
  });

  it('ends with the new start as the one running copy, its panel up and the last save read', async () => {
    // While the gate file is there every fsync of the quitting copy waits, so
    // the next start meets it inside its last write however slow the start.
    const gate = path.join(os.tmpdir(), `lumoth-fsync-gate-${process.pid}`);
    fs.writeFileSync(gate, '');
    const old = await startApp({ display, env: slowDiskEnv({ gate }) });
    let next;
    try {
      await waitForPage(old.door, 'panel');
      // Each choice has handed its save to the writer when the door answers:
      // one being written and six queued behind it, the last one click-through.
      for (let i = 0; i < 7; i++) await old.door.chooseMenu('interact');
      old.door.close();
      old.proc.kill('SIGTERM');
      const starting = startApp({ display, home: old.home, env: slowDiskEnv() });
      // Long enough for the start to reach the profile; far within its patience.
      await new Promise((resolve) => setTimeout(resolve, 1500));
      assert.equal(old.proc.exitCode, null, 'the quitting copy ended inside its write');
      fs.rmSync(gate);
      next = await starting;
      assert.deepEqual(await old.exited, { code: 0, signal: null });
      await waitForPage(next.door, 'panel');
      await waitFor(async () => (await panel(next.door)).visible, { what: 'the new copy’s panel' });
      assert.equal(next.proc.exitCode, null);
      assert.equal((await xWindows(display)).filter((w) => w.title === 'Lumoth' && w.state === 'IsViewable').length, 1);
      // It started once the quitting copy's saves were all on disk.
      const info = await next.door.eval('panel', 'return await window.__LUMOTH_INTERNALS__.invoke("native_info", {})');
      assert.equal(info.interactive, false);
    } finally {
      fs.rmSync(gate, { force: true });
      await next?.stop();
      await old.stop();
    }
  });
});

describe('a profile folder the lock cannot sit in', () => {
  let display;
  before(async () => {
    display = await startDisplay();
  });
  after(async () => {
    await display?.stop();
  });
  const args = ['--profile', 'qa-a'];

  it('a read-only profile folder starts, and hands off through the runtime folder', async () => {
    const home = fs.mkdtempSync(path.join(os.tmpdir(), 'lumoth-e2e-'));
    const folder = path.join(home, 'config', 'app.lumoth.desktop', 'qa-a');
    fs.mkdirSync(folder, { recursive: true });
    const undo = makeReadOnly(folder);
    let first;
    try {
      // The case is real: nothing can be made in the folder.
      assert.throws(() => fs.writeFileSync(path.join(folder, 'probe'), ''));
      first = await startApp({ display, home, args });
      await waitForPage(first.door, 'panel');
      // Neither the lock nor the start-up record could be written, and the start completed.
      assert.deepEqual(fs.readdirSync(folder), []);
      assert.doesNotMatch(first.output(), /one-copy lock/);
      assert.equal(fs.readdirSync(home).filter((name) => name.endsWith('.sock')).length, 1);
      await secondStartShowsPanel({ display, home, args, first });
    } finally {
      await first?.stop();
      undo();
    }
  });

  it('a profile path too long for a socket address still hands off', async () => {
    const home = fs.mkdtempSync(path.join(os.tmpdir(), 'lumoth-e2e-'));
    const config = path.join(home, 'a'.repeat(60), 'config');
    const socket = path.join(config, 'app.lumoth.desktop', 'qa-a', 'instance.sock');
    assert.ok(Buffer.byteLength(socket) > 108);
    const env = { XDG_CONFIG_HOME: config };
    const first = await startApp({ display, home, args, env });
    try {
      await waitForPage(first.door, 'panel');
      assert.ok(fs.existsSync(socket));
      await secondStartShowsPanel({ display, home, args, env, first });
    } finally {
      await first.stop();
    }
  });
});

describe('a runtime folder that cannot be written', () => {
  let display;
  before(async () => {
    display = await startDisplay();
  });
  after(async () => {
    await display?.stop();
  });

  /** A home whose runtime folder refuses new files; `cacheReadOnly` makes its cache folder do the same. */
  function readOnlyRuntime({ cacheReadOnly = false } = {}) {
    const home = fs.mkdtempSync(path.join(os.tmpdir(), 'lumoth-e2e-'));
    const runtime = path.join(home, 'runtime');
    const cache = path.join(home, 'cache');
    fs.mkdirSync(runtime);
    fs.mkdirSync(cache);
    const undo = [makeReadOnly(runtime)];
    if (cacheReadOnly) undo.push(makeReadOnly(cache));
    return { home, runtime, cache, env: { XDG_RUNTIME_DIR: runtime, XDG_CACHE_HOME: cache }, undo: () => undo.forEach((u) => u()) };
  }

  it('starts with the status icon’s picture in the cache folder', async () => {
    const { home, runtime, cache, env, undo } = readOnlyRuntime();
    let app;
    try {
      // The case is real: nothing can be made in the runtime folder.
      assert.throws(() => fs.mkdirSync(path.join(runtime, 'probe')));
      app = await startApp({ display, home, env });
      await waitForPage(app.door, 'panel');
      const menus = await app.door.menus();
      assert.equal(menus.statusIcon, true);
      const picture = path.join(cache, 'app.lumoth.desktop', 'status-icon.png');
      assert.equal(menus.statusIconName, picture);
      // A whole PNG file: its signature, and its end chunk last.
      const bytes = fs.readFileSync(picture);
      assert.equal(bytes.subarray(1, 4).toString(), 'PNG');
      assert.equal(bytes.subarray(-8, -4).toString(), 'IEND');
      assert.deepEqual(fs.readdirSync(runtime), []);
      assert.doesNotMatch(app.output(), /status icon/);
    } finally {
      await app?.stop();
      undo();
    }
  });

  it('starts without the picture’s file, saying so once, when no folder takes it', async () => {
    const { home, runtime, cache, env, undo } = readOnlyRuntime({ cacheReadOnly: true });
    let app;
    try {
      for (const folder of [runtime, cache]) assert.throws(() => fs.mkdirSync(path.join(folder, 'probe')));
      app = await startApp({ display, home, env });
      await waitForPage(app.door, 'panel');
      const menus = await app.door.menus();
      assert.equal(menus.statusIcon, true);
      assert.equal(menus.trayIcon.tooltip, 'Lumoth');
      // The indicator names the icon by its theme name instead of a file.
      assert.equal(menus.statusIconName, 'app.lumoth.Lumoth');
      assert.equal(app.output().match(/status icon/g)?.length, 1, app.output());
    } finally {
      await app?.stop();
      undo();
    }
  });
});
