// End-to-end harness: a private X server, the real program (test build, with
// its loopback control door) in temporary XDG folders, and helpers to read
// what the windows and pages show.
import { spawn, execFile, execFileSync } from 'node:child_process';
import fs from 'node:fs';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';
import readline from 'node:readline';
import { promisify } from 'node:util';

export const root = path.resolve(path.dirname(new URL(import.meta.url).pathname), '../..');
export const buildDir = process.env.LUMOTH_BUILD_DIR ?? path.join(root, 'build');
const run = promisify(execFile);

export async function waitFor(check, { timeout = 15000, interval = 100, what = 'condition' } = {}) {
  const end = Date.now() + timeout;
  let last;
  for (;;) {
    try {
      last = await check();
      if (last) return last;
    } catch (e) {
      last = e;
    }
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}: ${last instanceof Error ? last.message : JSON.stringify(last)}`);
    await new Promise((r) => setTimeout(r, interval));
  }
}

export async function freePort() {
  return new Promise((resolve, reject) => {
    const server = net.createServer();
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
    server.on('error', reject);
  });
}

export async function startDisplay() {
  let display;
  for (let n = 200 + Math.floor(Math.random() * 500); ; n++) {
    if (!fs.existsSync(`/tmp/.X11-unix/X${n}`) && !fs.existsSync(`/tmp/.X${n}-lock`)) {
      display = n;
      break;
    }
  }
  const proc = spawn('Xvfb', [`:${display}`, '-screen', '0', '1280x800x24', '-nolisten', 'tcp'], { stdio: 'ignore' });
  await waitFor(() => fs.existsSync(`/tmp/.X11-unix/X${display}`), { what: 'Xvfb' });
  return {
    name: `:${display}`,
    async stop() {
      proc.kill('SIGTERM');
      await new Promise((r) => proc.once('exit', r));
    },
  };
}

class Door {
  constructor(socket) {
    this.socket = socket;
    this.waiting = [];
    readline.createInterface({ input: socket }).on('line', (line) => this.waiting.shift()?.(JSON.parse(line)));
  }
  request(message) {
    return new Promise((resolve) => {
      this.waiting.push(resolve);
      this.socket.write(JSON.stringify(message) + '\n');
    });
  }
  async value(message) {
    const reply = await this.request(message);
    if (!reply.ok) throw new Error(reply.error);
    return reply.value;
  }
  windows() {
    return this.value({ op: 'windows' });
  }
  menus() {
    return this.value({ op: 'menus' });
  }
  chooseMenu(id) {
    return this.value({ op: 'menu', id });
  }
  /** Runs `js` as an async function body in the page of window `label`. */
  eval(label, js) {
    return this.value({ op: 'eval', label, js });
  }
  close() {
    this.socket.destroy();
  }
}

/** Starts the program; `home` holds its XDG folders (a new temporary one by default). */
export async function startApp({ display, args = [], home, env = {} } = {}) {
  home ??= fs.mkdtempSync(path.join(os.tmpdir(), 'lumoth-e2e-'));
  const config = path.join(home, 'config');
  fs.mkdirSync(config, { recursive: true });
  const port = await freePort();
  const output = [];
  // An entry given as undefined in `env` removes that variable.
  const merged = {
    ...process.env,
    DISPLAY: display.name,
    HOME: home,
    XDG_CONFIG_HOME: config,
    XDG_RUNTIME_DIR: home,
    LUMOTH_TEST_DOOR_PORT: String(port),
    WEBKIT_DISABLE_COMPOSITING_MODE: '1',
    // The update bar checks on its own: keep that on a closed loopback port.
    LUMOTH_TEST_UPDATE_ENDPOINT: 'https://127.0.0.1:1/downloads/updates/stable.json',
    ...env,
  };
  const proc = spawn(path.join(buildDir, 'lumoth-test'), args, {
    env: Object.fromEntries(Object.entries(merged).filter(([, value]) => value !== undefined)),
    stdio: ['ignore', 'pipe', 'pipe'],
  });
  proc.stdout.on('data', (d) => output.push(d.toString()));
  proc.stderr.on('data', (d) => output.push(d.toString()));
  const exited = new Promise((resolve) => proc.once('exit', (code, signal) => resolve({ code, signal })));
  const socket = await waitFor(
    () =>
      new Promise((resolve) => {
        const s = net.connect(port, '127.0.0.1', () => resolve(s));
        s.once('error', () => resolve(null));
      }),
    { what: 'the test door', timeout: 20000 },
  );
  const door = new Door(socket);
  return {
    proc,
    door,
    home,
    config: path.join(config, 'app.lumoth.desktop'),
    output: () => output.join(''),
    exited,
    async stop(signal = 'SIGTERM') {
      door.close();
      if (proc.exitCode === null && proc.signalCode === null) proc.kill(signal);
      return exited;
    },
  };
}

/** Waits until a window's page has rendered something into #root (or, for the manager, loaded). */
export async function waitForPage(door, label) {
  return waitFor(
    async () =>
      (await door.eval(
        label,
        'return location.protocol === "lumoth:" && document.readyState === "complete" && "__LUMOTH_INTERNALS__" in window',
      )) === true,
    { what: `the ${label} page` },
  );
}

/** Top-level X windows by title with their map state, read from the X server. */
export async function xWindows(display) {
  const { stdout } = await run('xwininfo', ['-root', '-tree', '-display', display.name]);
  const rows = [];
  for (const m of stdout.matchAll(/^\s+(0x[0-9a-f]+) "([^"]*)": \(.*?\)\s+(\d+)x(\d+)\+/gm)) {
    const info = await run('xwininfo', ['-id', m[1], '-display', display.name]);
    const state = /Map State: (\w+)/.exec(info.stdout)?.[1];
    rows.push({ id: m[1], title: m[2], width: Number(m[3]), height: Number(m[4]), state });
  }
  return rows;
}

export async function screenshot(display, file) {
  await run('import', ['-display', display.name, '-window', 'root', file]);
  return file;
}

/** A process and all of its descendants (the WebKit helpers are children of the program). */
export function descendants(pid) {
  const children = new Map();
  for (const line of execFileSync('ps', ['-eo', 'pid=,ppid=']).toString().trim().split('\n')) {
    const [p, pp] = line.trim().split(/\s+/).map(Number);
    if (!children.has(pp)) children.set(pp, []);
    children.get(pp).push(p);
  }
  const all = [pid];
  for (let i = 0; i < all.length; i++) all.push(...(children.get(all[i]) ?? []));
  return all;
}
