// The status icon can always be reached: an AppIndicator where a
// status-notifier host answers, else an icon docked in the X system tray.
import assert from 'node:assert/strict';
import { execFile, spawn } from 'node:child_process';
import path from 'node:path';
import readline from 'node:readline';
import { after, afterEach, before, describe, it } from 'node:test';
import { promisify } from 'node:util';
import { clickAt, root, selectionOwner, startApp, startDisplay, waitFor, waitForPage, xWindows } from './harness.mjs';

const run = promisify(execFile);

/** Starts `command` and collects its output lines; `stop` ends it and resolves once it has exited. */
function helper(command, args, env) {
  const proc = spawn(command, args, { env: { ...process.env, ...env }, stdio: ['ignore', 'pipe', 'ignore'] });
  const lines = [];
  readline.createInterface({ input: proc.stdout }).on('line', (l) => lines.push(l));
  const exited = new Promise((resolve) => proc.once('exit', resolve));
  return {
    lines,
    /** How it ended (its exit code or signal), or null while it runs. */
    ended: () => proc.exitCode ?? proc.signalCode,
    // A tray that is still going holds the X system tray's selection, and
    // the next test's tray then gives up.
    stop() {
      proc.kill();
      return exited;
    },
  };
}

/** The ids of the windows above `id`, up to (not with) the root, as the X server has them. */
async function ancestors(display, id) {
  const chain = [];
  for (let current = id; ; ) {
    const { stdout } = await run('xwininfo', ['-children', '-id', current, '-display', display.name]);
    const parent = /Parent window id: (0x[0-9a-f]+)(.*)/.exec(stdout);
    if (!parent || parent[2].includes('the root window')) return chain;
    chain.push(Number(parent[1]));
    current = parent[1];
  }
}

describe('status icon', () => {
  let display, tray, trayWindow, bus, app;
  before(async () => {
    display = await startDisplay();
  });
  afterEach(async () => {
    await app?.stop();
    await tray?.stop();
    await bus?.stop();
    app = tray = bus = null;
  });
  after(async () => {
    await display?.stop();
  });

  async function startTray() {
    // The X server lets go of the last test's tray selection only once it has
    // seen that tray's connection close, which can come after the tray's exit.
    await waitFor(async () => (await selectionOwner(display, '_NET_SYSTEM_TRAY_S0')) === 0, {
      what: "the last tray's selection to be free",
    });
    tray = helper('trayer', ['--edge', 'top', '--align', 'left', '--widthtype', 'request', '--height', '32', '--SetDockType', 'false'], {
      DISPLAY: display.name,
    });
    trayWindow = await waitFor(async () => {
      if (tray.ended() !== null) throw new Error(`the tray ended (${tray.ended()}) before it showed`);
      const { stdout } = await run('xwininfo', ['-root', '-tree', '-display', display.name]);
      const found = /(0x[0-9a-f]+) "panel": \("panel" "trayer"\)/.exec(stdout);
      return found && Number(found[1]);
    }, { what: 'the system tray' });
  }

  async function startBus() {
    bus = helper('dbus-daemon', ['--session', '--nofork', '--print-address=1']);
    return waitFor(() => bus.lines[0], { what: 'the session bus' });
  }

  async function dockedIcon(tooltip = 'Lumoth') {
    const icon = await waitFor(async () => {
      const { trayIcon } = await app.door.menus();
      return trayIcon.embedded && trayIcon;
    }, { what: 'the icon to dock' });
    assert.equal(icon.tooltip, tooltip);
    // The X server has the icon's window inside the tray's.
    assert.ok((await ancestors(display, `0x${icon.window.toString(16)}`)).includes(trayWindow));
    return icon;
  }

  it('docks in the X system tray when there is no session bus, and its menu brings the panel back', async () => {
    await startTray();
    app = await startApp({ display, env: { DBUS_SESSION_BUS_ADDRESS: 'unix:path=/nonexistent/bus' } });
    await waitForPage(app.door, 'panel');
    const icon = await dockedIcon();
    const panel = (await xWindows(display)).find((w) => w.title === 'Lumoth' && w.state === 'IsViewable');
    await run('python3', [path.join(root, 'tools/x11_close.py'), display.name, panel.id]);
    await waitFor(async () => !(await app.door.windows()).find((w) => w.label === 'panel').visible, { what: 'the panel to hide' });
    // A real click on the docked icon opens its menu; "打开互动面板" is the first entry.
    await clickAt(display, icon.window, 8, 8, 3);
    await waitFor(async () => (await app.door.menus()).statusMenuShown, { what: 'the status menu' });
    for (const key of ['Down', 'Return']) await run('xdotool', ['key', key], { env: { ...process.env, DISPLAY: display.name } });
    await waitFor(async () => (await app.door.windows()).find((w) => w.label === 'panel').visible, { what: 'the panel to come back' });
  });

  // Two copies' icons side by side: each names its profile unless it is the default one.
  const PROFILES = [
    { args: [], title: 'Lumoth' },
    { args: ['--profile', 'qa-b'], title: 'Lumoth · qa-b' },
  ];

  for (const { args, title } of PROFILES) {
    it(`docks in the X system tray when the session bus has no status-notifier host, as "${title}"`, async () => {
      const address = await startBus();
      await startTray();
      app = await startApp({ display, args, env: { DBUS_SESSION_BUS_ADDRESS: address } });
      await waitForPage(app.door, 'panel');
      await dockedIcon(title);
    });
  }

  for (const { args, title } of PROFILES) {
    it(`registers with a status-notifier host as "${title}" and leaves the tray alone`, async () => {
      const address = await startBus();
      const watcher = helper('/usr/bin/python3', [path.join(root, 'tools/sni_watcher.py')], { DBUS_SESSION_BUS_ADDRESS: address });
      try {
        await waitFor(() => watcher.lines.includes('ready'), { what: 'the status-notifier watcher' });
        await startTray();
        app = await startApp({ display, args, env: { DBUS_SESSION_BUS_ADDRESS: address } });
        await waitForPage(app.door, 'panel');
        await waitFor(() => watcher.lines.some((l) => /^(item|error) /.test(l)), {
          what: 'the indicator to register',
        });
        assert.ok(watcher.lines.includes(`item ${title}`), watcher.lines.join('\n'));
        const { trayIcon } = await app.door.menus();
        assert.equal(trayIcon.visible, false);
        assert.equal(trayIcon.embedded, false);
      } finally {
        await watcher.stop();
      }
    });
  }
});
