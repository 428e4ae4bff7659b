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

/** Starts a private X server whose one screen is `width` by `height` pixels. */
export async function startDisplay({ width = 1280, height = 800 } = {}) {
  // Xvfb picks a free display number itself and writes it once it listens, so
  // suites running side by side never share one.
  const proc = spawn('Xvfb', ['-displayfd', '1', '-screen', '0', `${width}x${height}x24`, '-nolisten', 'tcp'], {
    stdio: ['ignore', 'pipe', 'pipe'],
  });
  // Kept so that a program that cannot open the display can say what became of the server.
  let said = '';
  proc.stderr.on('data', (d) => (said = (said + d.toString()).slice(-4000)));
  const display = await new Promise((resolve, reject) => {
    let text = '';
    proc.stdout.on('data', (d) => {
      text += d.toString();
      if (text.includes('\n')) resolve(Number(text.trim()));
    });
    proc.once('exit', (code) => reject(new Error(`Xvfb ended with ${code} before it listened`)));
  });
  return {
    name: `:${display}`,
    /** What the X server has said, and how it ended if it has. */
    report() {
      const ended = proc.exitCode !== null || proc.signalCode !== null ? `ended (${proc.exitCode ?? proc.signalCode})` : 'running';
      return `Xvfb :${display} ${ended}; its output:\n${said.trim() || '(none)'}`;
    },
    async stop() {
      if (proc.exitCode !== null || proc.signalCode !== null) return;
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
  /** The web links the pages handed to the browser (recorded, not opened, in the test build). */
  links() {
    return this.value({ op: 'links' });
  }
  chooseMenu(id) {
    return this.value({ op: 'menu', id });
  }
  /** Writes to `png` what the page of window `label` paints now, drawn afresh by WebKit. */
  snapshot(label, png) {
    return this.value({ op: 'snapshot', label, png });
  }
  /** Runs `js` as an async function body in the page of window `label`. */
  eval(label, js) {
    return this.value({ op: 'eval', label, js });
  }
  close() {
    this.socket.destroy();
  }
}

let hostsFile;
function testHostsFile() {
  if (!hostsFile) {
    hostsFile = path.join(fs.mkdtempSync(path.join(os.tmpdir(), 'lumoth-hosts-')), 'hosts');
    fs.writeFileSync(hostsFile, '127.0.0.1 localhost relay.lumoth.app\n::1 localhost relay.lumoth.app\n');
  }
  return hostsFile;
}

const DEFAULT_PRELOAD = `libnss_wrapper.so ${path.join(buildDir, 'liblumoth_hosts_warmup.so')}`;

/**
 * `env` for startApp under which every fsync of the program waits 200 ms first, as on a slow disk.
 * With `fsyncLog`, the path of each file flushed is appended to that file, one a line. With `gate`,
 * every fsync also waits for as long as a file is at that path.
 */
export function slowDiskEnv({ fsyncLog, gate } = {}) {
  return {
    LD_PRELOAD: `${DEFAULT_PRELOAD} ${path.join(buildDir, 'liblumoth_slow_fsync.so')}`,
    ...(fsyncLog ? { LUMOTH_FSYNC_LOG: fsyncLog } : {}),
    ...(gate ? { LUMOTH_FSYNC_GATE: gate } : {}),
  };
}

/** Runs the test build until it ends on its own: its exit code and all it printed. */
export async function runToEnd({ display, home, args = [], env = {} }) {
  const proc = spawn(path.join(buildDir, 'lumoth-test'), args, {
    env: programEnv({ display, home, port: await freePort(), env }),
    stdio: ['ignore', 'pipe', 'pipe'],
  });
  let output = '';
  proc.stdout.on('data', (d) => (output += d));
  proc.stderr.on('data', (d) => (output += d));
  const code = await new Promise((resolve) => proc.once('exit', resolve));
  return { code, output };
}

/** The environment the program runs in: its X display, XDG folders under `home`, the test door on `port`. */
export function programEnv({ display, home, port, env = {} }) {
  const merged = {
    ...process.env,
    DISPLAY: display.name,
    HOME: home,
    XDG_CONFIG_HOME: path.join(home, 'config'),
    // The pages' website data and caches, whatever the caller's environment names.
    XDG_DATA_HOME: path.join(home, '.local/share'),
    XDG_CACHE_HOME: path.join(home, '.cache'),
    XDG_RUNTIME_DIR: home,
    LUMOTH_TEST_DOOR_PORT: String(port),
    // The update bar checks on its own: keep that on a closed loopback port.
    LUMOTH_TEST_UPDATE_ENDPOINT: 'https://127.0.0.1:1/downloads/updates/stable.json',
    // The default relay server is looked up as loopback, where nothing answers, by
    // the program and by WebKit's processes alike (WebKit preconnects a clicked link
    // before the navigation is refused). The second library loads the hosts file
    // before any thread can race nss_wrapper's first lookup.
    LD_PRELOAD: DEFAULT_PRELOAD,
    NSS_WRAPPER_HOSTS: testHostsFile(),
    ...env,
  };
  // An entry given as undefined in `env` removes that variable.
  return Object.fromEntries(Object.entries(merged).filter(([, value]) => value !== undefined));
}

/** Starts the program; `home` holds its XDG folders (a new temporary one by default). */
export async function startApp({ display, args = [], home, env = {}, retried = false } = {}) {
  home ??= fs.mkdtempSync(path.join(os.tmpdir(), 'lumoth-e2e-'));
  const config = path.join(home, 'config');
  fs.mkdirSync(config, { recursive: true });
  const port = await freePort();
  const output = [];
  const startedAt = Date.now();
  const proc = spawn(path.join(buildDir, 'lumoth-test'), args, {
    env: programEnv({ display, home, port, env }),
    stdio: ['ignore', 'pipe', 'pipe'],
  });
  proc.stdout.on('data', (d) => output.push(d.toString()));
  proc.stderr.on('data', (d) => output.push(d.toString()));
  let ended = null;
  const exited = new Promise((resolve) =>
    proc.once('exit', (code, signal) => {
      ended = { code, signal };
      resolve(ended);
    }),
  );
  let socket;
  try {
    const reached = await waitFor(
      () => {
        // The port was free when chosen, but another process may have taken it since.
        if (output.join('').includes('test door: ')) return { failed: 'the test door could not listen' };
        if (ended) return { failed: `the program ended: ${JSON.stringify(ended)}` };
        return new Promise((resolve) => {
          const s = net.connect(port, '127.0.0.1', () => resolve({ socket: s }));
          s.once('error', () => resolve(null));
        });
      },
      { what: 'the test door', timeout: 30000 },
    );
    if (reached.failed) throw new Error(reached.failed);
    socket = reached.socket;
  } catch (e) {
    if (!ended) proc.kill('SIGKILL');
    await exited;
    const tail = output.join('').slice(-2000);
    if (tail.includes('test door: ') && !retried) return startApp({ display, args, home, env, retried: true });
    const server = tail.includes('cannot open the display') ? `\n${display.report?.()}` : '';
    throw new Error(`${e.message}\nprogram output:\n${tail}${server}`);
  }
  const door = new Door(socket);
  return {
    proc,
    door,
    home,
    startedAt,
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

/**
 * Calls pet_opacity in the panel page once for each of `values`, all at once as a dragged slider
 * does, and returns once the program has taken every call (a command sent after them has been
 * answered): their saves are then handed to the file writer. With `answers`, it waits for every
 * call's answer instead and returns them in call order: 'ok' or the error's text.
 */
export function queueOpacitySaves(door, values, { answers = false } = {}) {
  return door.eval(
    'panel',
    `const invoke = window.__LUMOTH_INTERNALS__.invoke;
     const answers = ${JSON.stringify(values)}.map((value) =>
       invoke('pet_opacity', { value }).then(() => 'ok', (e) => String(e?.message ?? e)));
     await invoke('native_info', {});
     return ${answers} ? await Promise.all(answers) : null;`,
  );
}

/**
 * How many times the program has written a file called `name`, read from a slowDiskEnv `fsyncLog`:
 * each write flushes a new temporary file beside it once.
 */
export function fileWrites(fsyncLog, name) {
  const lines = fs.existsSync(fsyncLog) ? fs.readFileSync(fsyncLog, 'utf8').split('\n') : [];
  return lines.filter((line) => path.basename(line).startsWith(`${name}.tmp-`)).length;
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

/** The X window's geometry on screen: absolute top-left corner and size. */
export async function windowGeometry(display, id) {
  const { stdout } = await run('xwininfo', ['-id', String(id), '-display', display.name]);
  const field = (name) => Number(new RegExp(`${name}:\\s+(-?\\d+)`).exec(stdout)[1]);
  return { x: field('Absolute upper-left X'), y: field('Absolute upper-left Y'), width: field('Width'), height: field('Height') };
}

/** Clicks with the real pointer at (x, y) inside X window `id`. */
export async function clickAt(display, id, x, y, button = 1) {
  const origin = await windowGeometry(display, id);
  const at = [origin.x + x, origin.y + y].map((v) => String(Math.round(v)));
  await run('xdotool', ['mousemove', ...at, 'click', String(button)], { env: { ...process.env, DISPLAY: display.name } });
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

/**
 * Writes back files written moments ago (a fresh build): until then their pages are dirty in the
 * page cache and count as private dirty memory of every process that maps them.
 */
export function writeBackFiles() {
  execFileSync('sync');
}

/** Proportional set size of one process in kB; 0 when it is gone. */
export function pssKb(pid) {
  return rollupKb(pid, 'Pss');
}

/**
 * Anonymous memory of a process in kB (0 once it has ended): its own heaps.
 * Unlike PSS it does not move when other programs that share its libraries
 * start or end.
 */
export function anonymousKb(pid) {
  return rollupKb(pid, 'Anonymous');
}

function rollupKb(pid, field) {
  try {
    const text = fs.readFileSync(`/proc/${pid}/smaps_rollup`, 'utf8');
    return Number(new RegExp(`^${field}:\\s+(\\d+) kB`, 'm').exec(text)?.[1] ?? 0);
  } catch {
    return 0;
  }
}

export function processName(pid) {
  try {
    return fs.readFileSync(`/proc/${pid}/comm`, 'utf8').trim();
  } catch {
    return '?';
  }
}

/** Short role of a process of the program's tree: main, web, network or its own name. */
export function processRole(pid, mainPid) {
  if (pid === mainPid) return 'main';
  const name = processName(pid);
  if (name.startsWith('WebKitWebProc')) return 'web';
  if (name.startsWith('WebKitNetwork')) return 'network';
  return name;
}

/** The window that owns the X selection `atom` on the display, 0 when none does. */
export async function selectionOwner(display, atom) {
  const owner = [
    'import ctypes, ctypes.util, sys',
    'x = ctypes.cdll.LoadLibrary(ctypes.util.find_library("X11"))',
    'x.XOpenDisplay.restype = ctypes.c_void_p',
    'x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]',
    'x.XGetSelectionOwner.argtypes = [ctypes.c_void_p, ctypes.c_ulong]',
    'd = x.XOpenDisplay(sys.argv[1].encode())',
    'print(x.XGetSelectionOwner(d, x.XInternAtom(d, sys.argv[2].encode(), 0)))',
  ].join('\n');
  return Number((await run('python3', ['-c', owner, display.name, atom])).stdout);
}

/** Runs a compositing manager on the display, as a desktop with transparency has. */
export async function startCompositor(display) {
  const proc = spawn('xcompmgr', ['-d', display.name], { stdio: 'ignore' });
  // Ready once it owns the compositing-manager selection that GTK asks about.
  await waitFor(async () => (await selectionOwner(display, '_NET_WM_CM_S0')) !== 0, {
    what: 'xcompmgr to take the compositing selection',
  });
  return {
    async stop() {
      proc.kill('SIGTERM');
      await new Promise((r) => proc.once('exit', r));
    },
  };
}

/** Captures one X window by id (its own pixels) or, with `area`, that part of the screen as shown. */
export async function capture(display, file, { id, area } = {}) {
  const args = ['-display', display.name, '-window', id ?? 'root'];
  if (area) args.push('-crop', `${area.width}x${area.height}+${area.x}+${area.y}`, '+repage');
  await run('import', [...args, `png32:${file}`]);
  return file;
}

/** The pixels of an image file as 8-bit RGBA rows. */
export async function readPixels(file) {
  const size = await run('identify', ['-format', '%w %h', file]);
  const [width, height] = size.stdout.trim().split(' ').map(Number);
  const raw = await run('convert', [file, '-depth', '8', 'rgba:-'], { encoding: 'buffer', maxBuffer: 64 << 20 });
  return { width, height, data: raw.stdout, at: (x, y) => raw.stdout.subarray((y * width + x) * 4, (y * width + x) * 4 + 4) };
}

/**
 * Runs openbox on the display, for tests where a window manager's part matters (moves it
 * carries out, where it places windows). Ready once it has announced itself on the root window.
 */
export async function startWindowManager(display) {
  const env = { ...process.env, DISPLAY: display.name };
  const proc = spawn('openbox', ['--sm-disable'], { env, stdio: ['ignore', 'pipe', 'pipe'] });
  // Both streams, so that an openbox that ends at once says why.
  let said = '';
  for (const stream of [proc.stdout, proc.stderr]) stream.on('data', (d) => (said = (said + d.toString()).slice(-2000)));
  await waitFor(
    async () => {
      if (proc.exitCode !== null || proc.signalCode !== null) throw new Error(`openbox ended (${proc.exitCode ?? proc.signalCode}): ${said}\n${display.report()}`);
      return /window id # 0x/.test((await run('xprop', ['-root', '-display', display.name, '_NET_SUPPORTING_WM_CHECK'])).stdout);
    },
    { what: 'openbox to manage the display', timeout: 30000 },
  );
  return {
    async stop() {
      if (proc.exitCode !== null || proc.signalCode !== null) return;
      proc.kill('SIGTERM');
      await new Promise((r) => proc.once('exit', r));
    },
  };
}

/** The folder of a profile's website data in `home`. */
export const webDataFolder = (home, profile) => path.join(home, '.local/share', 'app.lumoth.desktop', profile);

/** The local storage items kept on disk in a website data folder, read from WebKit's SQLite stores. */
export async function storedWebItems(folder) {
  if (!fs.existsSync(folder)) return {};
  const stores = fs
    .readdirSync(folder, { recursive: true })
    // One SQLite file per origin: "<scheme>_<host>_0.localstorage" for the program's own
    // scheme, "localstorage.sqlite3" in WebKit's newer per-origin layout.
    .filter((name) => name.endsWith('.localstorage') || path.basename(name) === 'localstorage.sqlite3')
    .map((name) => path.join(folder, name));
  const read = [
    'import json, sqlite3, sys',
    'items = {}',
    'for store in sys.argv[1:]:',
    '    db = sqlite3.connect(store)',
    '    for key, value in db.execute("select key, value from ItemTable"):',
    '        items[key] = value.decode("utf-16-le") if isinstance(value, bytes) else value',
    '    db.close()',
    'print(json.dumps(items))',
  ].join('\n');
  return JSON.parse((await run('python3', ['-c', read, ...stores])).stdout);
}
