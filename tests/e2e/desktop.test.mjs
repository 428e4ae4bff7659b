// What the real program does on the Linux desktops it meets: a Wayland
// session with XWayland, a screen without a compositing manager, and a fresh
// account without a desktop folder.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';
import { after, before, describe, it } from 'node:test';
import { startApp, startCompositor, startDisplay, waitFor, waitForPage, xWindows } from './harness.mjs';

const NO_COMPOSITOR_NOTE = 'no compositing manager is running';

describe('the Linux desktop', () => {
  let display;
  before(async () => {
    display = await startDisplay();
  });
  after(async () => {
    await display?.stop();
  });

  it('runs on X11 in a Wayland session that has an X server, never opening the Wayland socket', async () => {
    const home = fs.mkdtempSync(path.join(os.tmpdir(), 'lumoth-wayland-'));
    // A Wayland socket that answers nothing: any client that opens it shows up here.
    const clients = [];
    const wayland = net.createServer((socket) => {
      clients.push(socket);
      socket.on('error', () => {});
    });
    await new Promise((resolve) => wayland.listen(path.join(home, 'wayland-lumoth'), resolve));
    const opened = new Promise((_, reject) =>
      wayland.once('connection', () => reject(new Error('a process of the program opened the Wayland socket'))),
    );
    const app = await startApp({ display, home, env: { WAYLAND_DISPLAY: 'wayland-lumoth', GDK_BACKEND: undefined } });
    try {
      // A client of the mute socket would wait for it forever: fail at its first connection.
      await Promise.race([waitForPage(app.door, 'panel'), opened]);
      await waitFor(async () => (await xWindows(display)).some((w) => w.title === 'Lumoth' && w.state === 'IsViewable'), {
        what: 'the panel mapped on the X server',
      });
      assert.equal(clients.length, 0, 'nothing connected to the Wayland socket');
    } finally {
      await app.stop();
      clients.forEach((s) => s.destroy());
      wayland.close();
    }
  });

  it('notes on stderr, once, that no compositing manager runs, and says nothing when one does', async () => {
    const bare = await startApp({ display });
    try {
      await waitForPage(bare.door, 'panel');
      assert.equal(bare.output().split(NO_COMPOSITOR_NOTE).length - 1, 1, bare.output());
    } finally {
      await bare.stop();
    }
    const compositor = await startCompositor(display);
    const composited = await startApp({ display });
    try {
      await waitForPage(composited.door, 'panel');
      assert.ok(!composited.output().includes(NO_COMPOSITOR_NOTE), composited.output());
    } finally {
      await composited.stop();
      await compositor.stop();
    }
    // Not a diagnostics entry.
    const log = fs.readFileSync(path.join(bare.config, 'default', 'diagnostics.json'), 'utf8');
    assert.ok(!/composit/i.test(log), log);
  });

  it('sets Latin text in the same installed face as Chinese text', async () => {
    const app = await startApp({ display });
    try {
      await waitForPage(app.door, 'panel');
      const widths = await app.door.eval(
        'panel',
        `const probe = (family) => {
           const span = document.createElement('span');
           span.textContent = 'Lumoth 0.8.4 Diagnostics 设置';
           span.style.whiteSpace = 'nowrap';
           if (family) span.style.fontFamily = family;
           document.body.append(span);
           const width = span.getBoundingClientRect().width;
           span.remove();
           return width;
         };
         return { page: probe(''), cjk: probe('"Noto Sans CJK SC"'), other: probe('"DejaVu Sans"') };`,
      );
      assert.notEqual(widths.cjk, widths.other, 'the probe tells faces apart');
      assert.equal(widths.page, widths.cjk);
    } finally {
      await app.stop();
    }
  });

  // Without a GPU render node OpenGL runs in software, where the accelerated pet rasterises more cheaply on the CPU
  // and composites more cheaply on one thread than on a rasteriser thread per core.
  const softwareGl = !fs.existsSync('/dev/dri') || !fs.readdirSync('/dev/dri').some((n) => n.startsWith('renderD'));
  for (const { name, variable, env, expected } of [
    { name: `rasterises on the CPU ${softwareGl ? 'with software OpenGL' : 'only without a GPU'}`, variable: 'WEBKIT_SKIA_ENABLE_CPU_RENDERING', env: {}, expected: softwareGl ? '1' : undefined },
    { name: 'keeps a rasterising choice the user made', variable: 'WEBKIT_SKIA_ENABLE_CPU_RENDERING', env: { WEBKIT_SKIA_ENABLE_CPU_RENDERING: '0' }, expected: '0' },
    { name: `composites without rasteriser threads ${softwareGl ? 'with software OpenGL' : 'only without a GPU'}`, variable: 'LP_NUM_THREADS', env: {}, expected: softwareGl ? '0' : undefined },
    { name: 'keeps a software OpenGL thread count the user set', variable: 'LP_NUM_THREADS', env: { LP_NUM_THREADS: '3' }, expected: '3' },
  ]) {
    it(name, async () => {
      const app = await startApp({ display, env: { WEBKIT_SKIA_ENABLE_CPU_RENDERING: undefined, LP_NUM_THREADS: undefined, ...env } });
      try {
        await waitForPage(app.door, 'pet');
        const web = fs
          .readdirSync('/proc')
          .filter((pid) => /^\d+$/.test(pid))
          .find((pid) => {
            try {
              const stat = fs.readFileSync(`/proc/${pid}/stat`, 'utf8');
              return stat.includes('(WebKitWebProces') && Number(stat.split(') ')[1].split(' ')[1]) === app.proc.pid;
            } catch {
              return false;
            }
          });
        assert.ok(web, 'the web process of the program');
        const environ = fs.readFileSync(`/proc/${web}/environ`, 'utf8').split('\0');
        const value = environ.find((v) => v.startsWith(`${variable}=`))?.split('=')[1];
        assert.equal(value, expected);
      } finally {
        await app.stop();
      }
    });
  }

  for (const { name, userDirs, folder } of [
    { name: 'the default desktop folder', userDirs: null, folder: 'Desktop' },
    { name: 'the desktop folder that the XDG user dirs name', userDirs: 'XDG_DESKTOP_DIR="$HOME/桌面"\n', folder: '桌面' },
  ]) {
    it(`exports diagnostics on a fresh account into ${name}, made for its owner only`, async () => {
      const home = fs.mkdtempSync(path.join(os.tmpdir(), 'lumoth-fresh-'));
      if (userDirs) {
        fs.mkdirSync(path.join(home, 'config'), { recursive: true });
        fs.writeFileSync(path.join(home, 'config', 'user-dirs.dirs'), userDirs);
      }
      const desktop = path.join(home, folder);
      assert.ok(!fs.existsSync(desktop));
      const app = await startApp({ display, home });
      try {
        await waitForPage(app.door, 'manager');
        const file = await app.door.eval('manager', 'return await window.__LUMOTH_INTERNALS__.invoke("diagnostic_export", {})');
        assert.equal(path.dirname(file), desktop);
        assert.match(path.basename(file), /^桌宠诊断-\d+\.json$/);
        // The start's own entry (the default relay, out of reach here, may add more).
        assert.equal(JSON.parse(fs.readFileSync(file, 'utf8')).logs[0].code, 'APP_START');
        assert.equal(fs.statSync(desktop).mode & 0o777, 0o700);
      } finally {
        await app.stop();
      }
    });
  }
});
