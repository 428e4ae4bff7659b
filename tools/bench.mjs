#!/usr/bin/env node
// Figures of the real program next to a bare WebKitGTK program, measured in
// one run so that a loaded machine shifts both: idle CPU of every process
// (panel open and closed, pet showing, connected to the test relay), PSS,
// start time, publish-to-render, long lists from the relay, what a relay out of
// step can put in one message (every letter ever read, a chat message citing
// 380,000 ids, a pet cared for under 380,000 keys, one text of 3.9 MB) and a
// flood of 100,000 gestures, each next to an ordinary message, five messages of
// items that fail their check next to five of items that pass, one gesture's road,
// the relay transport next to a plain Beast client, and the longest main-loop
// stall while settings and diagnostics are written on a slow disk, and the time
// a SIGTERM takes with settings saves queued on that disk.
// Each run starts the program and the bare program one after the other (the
// bare one twice: all views unaccelerated, then its pet view accelerated as
// the program's is, which is the fair floor for memory); the
// figures are medians over the runs with their spread (min–max).
//
//   node tools/bench.mjs [--runs 5] [--settle 30] [--window 10] [--gestures 30]
//                        [--only cpu,start,transport,publish,lists,reads,gesture,writes] [--threads 1]
//
// With --threads 1 the idle CPU with the panel closed is also split by thread
// (main thread, WebKit's named threads, unnamed ones together), which shows
// how much of it is the engine's own periodic work around each frame.
//
// The program runs as users run it: WEBKIT_DISABLE_COMPOSITING_MODE is left
// unset (the end-to-end harness sets it).
import { execFile, execFileSync, spawn } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import readline from 'node:readline';
import { promisify } from 'node:util';
import { buildDir, descendants, processRole, root, startApp, startDisplay, waitFor, waitForPage, writeBackFiles, xWindows } from '../tests/e2e/harness.mjs';
import { fileWriteRun, queuedSavesRun } from './bench/file-writes.mjs';
import { hostileReadsRun, relayArrivals } from './bench/hostile-reads.mjs';
import { longListRun } from './bench/long-lists.mjs';
import { benchLetter, benchLetters, benchState, relayToRender } from './bench/relay-state.mjs';
import { startTestRelay } from './test-relay.mjs';

const run = promisify(execFile);
const options = { runs: 5, settle: 30, window: 10, gestures: 30, only: 'cpu,start,transport,publish,lists,reads,gesture,writes', threads: 0 };
for (let i = 2; i < process.argv.length; i += 2) {
  const key = process.argv[i].replace(/^--/, '');
  if (!(key in options)) throw new Error(`unknown option ${process.argv[i]}`);
  options[key] = key === 'only' ? process.argv[i + 1] : Number(process.argv[i + 1]);
}
const wanted = new Set(options.only.split(','));
const TICK = Number(execFileSync('getconf', ['CLK_TCK']).toString()) || 100;
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// --- processes ---------------------------------------------------------------

function read(file) {
  try {
    return fs.readFileSync(file, 'utf8');
  } catch {
    return null;
  }
}

/** CPU seconds (user + system) in a /proc `stat` text of a process or a thread. */
function statSeconds(stat) {
  const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
  return (Number(fields[11]) + Number(fields[12])) / TICK;
}

/** CPU seconds used so far by each process of the tree. */
function cpuTimes(mainPid) {
  const times = new Map();
  for (const pid of descendants(mainPid)) {
    const stat = read(`/proc/${pid}/stat`);
    if (stat) times.set(pid, statSeconds(stat));
  }
  return times;
}

/** CPU seconds used so far by each thread of the tree, by "role/thread". */
function threadTimes(mainPid) {
  const times = new Map();
  for (const pid of descendants(mainPid)) {
    const role = processRole(pid, mainPid);
    const processName = read(`/proc/${pid}/comm`)?.trim();
    let tids = [];
    try {
      tids = fs.readdirSync(`/proc/${pid}/task`);
    } catch {
      continue;
    }
    for (const tid of tids) {
      const stat = read(`/proc/${pid}/task/${tid}/stat`);
      const name = read(`/proc/${pid}/task/${tid}/comm`)?.trim();
      if (!stat || !name) continue;
      // Threads that keep the process's name are the engine's unnamed ones (allocator scavenger, helpers).
      const thread = Number(tid) === pid ? 'main thread' : name === processName ? 'unnamed' : name;
      const key = `${role}/${thread}`;
      times.set(key, (times.get(key) ?? 0) + statSeconds(stat));
    }
  }
  return times;
}

/** Percent of one core per role (and, if asked, per thread) over `seconds`. */
async function idleCpu(mainPid, seconds, { threads = false } = {}) {
  const before = cpuTimes(mainPid);
  const threadsBefore = threads ? threadTimes(mainPid) : null;
  const started = process.hrtime.bigint();
  await sleep(seconds * 1000);
  const after = cpuTimes(mainPid);
  const threadsAfter = threads ? threadTimes(mainPid) : null;
  const elapsed = Number(process.hrtime.bigint() - started) / 1e9;
  const byRole = {};
  let total = 0;
  for (const [pid, t] of after) {
    const used = t - (before.get(pid) ?? 0);
    const r = processRole(pid, mainPid);
    byRole[r] = (byRole[r] ?? 0) + (100 * used) / elapsed;
    total += (100 * used) / elapsed;
  }
  const byThread = {};
  for (const [key, t] of threadsAfter ?? []) byThread[key] = (100 * (t - (threadsBefore.get(key) ?? 0))) / elapsed;
  return { total, byRole, byThread };
}

/**
 * PSS in MB per role and in total, the private memory (USS) and its dirty
 * part. PSS splits library pages with every other process that maps them,
 * and USS counts a library page as private while no other process on the
 * machine maps it: both move with what else runs (other WebKit programs
 * above all; seen here as 141–201 MB PSS and 109–190 MB USS for the same
 * program). The dirty private memory (heaps, JavaScript, images, the
 * relocated parts of libraries) is the program's own and does not move.
 */
function pss(mainPid) {
  const byRole = {};
  let total = 0;
  let unique = 0;
  let dirty = 0;
  for (const pid of descendants(mainPid)) {
    const rollup = read(`/proc/${pid}/smaps_rollup`) ?? '';
    const field = (name) => Number(new RegExp(`^${name}:\\s+(\\d+) kB`, 'm').exec(rollup)?.[1] ?? 0) / 1024;
    const r = processRole(pid, mainPid);
    byRole[r] = (byRole[r] ?? 0) + field('Pss');
    total += field('Pss');
    unique += field('Private_Clean') + field('Private_Dirty');
    dirty += field('Private_Dirty') + field('Swap');
  }
  return { total, unique, dirty, byRole };
}

// --- the two programs --------------------------------------------------------

function homeWithSettings(server) {
  const home = fs.mkdtempSync(path.join(os.tmpdir(), 'lumoth-bench-'));
  const folder = path.join(home, 'config', 'app.lumoth.desktop', 'default');
  fs.mkdirSync(folder, { recursive: true });
  fs.writeFileSync(path.join(folder, 'settings.json'), JSON.stringify({ server, hidden: false, opacity: 1, interactive: true }));
  return home;
}

async function paintTime(door, label) {
  return waitFor(
    () =>
      door.eval(
        label,
        `const p = performance.getEntriesByType('paint').find((e) => e.name === 'first-paint' || e.name === 'first-contentful-paint');
         return p ? performance.timeOrigin + p.startTime : null;`,
      ),
    { what: `first paint of ${label}`, timeout: 20000 },
  );
}

async function startProgram(display, relay) {
  const started = Date.now();
  const app = await startApp({ display, home: homeWithSettings(relay.url), env: { WEBKIT_DISABLE_COMPOSITING_MODE: undefined } });
  for (const label of ['manager', 'panel', 'pet']) await waitForPage(app.door, label);
  const panelPaint = (await paintTime(app.door, 'panel')) - started;
  const petPaint = (await paintTime(app.door, 'pet')) - started;
  await waitFor(async () => (await app.door.windows()).find((w) => w.label === 'pet')?.mapped, { what: 'pet shown' });
  return { app, pid: app.proc.pid, started, panelPaint, petPaint };
}

async function startBare(display, args = []) {
  const started = Date.now();
  const proc = spawn(path.join(buildDir, 'lumoth_bare_webview'), args, {
    env: { ...process.env, DISPLAY: display.name },
    stdio: ['ignore', 'pipe', 'inherit'],
  });
  const paints = {};
  readline.createInterface({ input: proc.stdout }).on('line', (line) => {
    const [word, label, at] = line.split(' ');
    if (word === 'paint') paints[label] = Number(at);
  });
  await waitFor(() => paints.panel && paints.pet, { what: 'bare first paints', timeout: 20000 });
  return {
    pid: proc.pid,
    started,
    panelPaint: paints.panel - started,
    petPaint: paints.pet - started,
    async stop() {
      const exited = new Promise((r) => proc.once('exit', r));
      proc.kill('SIGTERM');
      await exited;
    },
  };
}

async function closePanel(display) {
  const panel = (await xWindows(display)).find((w) => w.title === 'Lumoth' && w.state === 'IsViewable');
  if (!panel) throw new Error('no panel window to close');
  await run('python3', [path.join(root, 'tools/x11_close.py'), display.name, panel.id]);
  await waitFor(async () => !(await xWindows(display)).some((w) => w.title === 'Lumoth' && w.state === 'IsViewable'), {
    what: 'panel closed',
  });
}

/** How often the pet's X window is repainted, from the X server's damage reports. */
async function petRepaints(display, id, seconds) {
  const { stdout } = await run('python3', [path.join(root, 'tools/x11_repaints.py'), display.name, id, String(seconds)]);
  const [, count, over, pixels] = stdout.trim().split(' ').map(Number);
  return { perSecond: count / over, pixels };
}

// --- figures -----------------------------------------------------------------

const figures = new Map(); // name -> { values: [], unit }
function record(name, value, unit) {
  if (!figures.has(name)) figures.set(name, { values: [], unit });
  figures.get(name).values.push(value);
}
const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  return s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2;
};
const digits = (x) => (Math.abs(x) >= 100 ? x.toFixed(0) : Math.abs(x) >= 10 ? x.toFixed(1) : x.toFixed(2));
function line(name) {
  const f = figures.get(name);
  if (!f) return;
  const v = f.values;
  console.log(
    `${name.padEnd(44)} median ${digits(median(v)).padStart(7)} ${f.unit.padEnd(5)} spread ${digits(Math.min(...v))}–${digits(Math.max(...v))} (n=${v.length})`,
  );
}

/** Settles the bare program, records its memory and the program's ratios to it. */
async function bareMemory(bare, name, pssRatio, ussRatio, dirtyRatio) {
  await sleep(Math.max(0, bare.started + options.settle * 1000 - Date.now()));
  const memory = pss(bare.pid);
  record(`memory: PSS, ${name}`, memory.total, 'MB');
  record(`memory: USS, ${name}`, memory.unique, 'MB');
  record(`memory: private dirty, ${name}`, memory.dirty, 'MB');
  for (const [r, mb] of Object.entries(memory.byRole)) record(`memory: PSS, ${name} ${r}`, mb, 'MB');
  record(pssRatio, figures.get('memory: PSS, program').values.at(-1) / memory.total, '×');
  record(ussRatio, figures.get('memory: USS, program').values.at(-1) / memory.unique, '×');
  record(dirtyRatio, figures.get('memory: private dirty, program').values.at(-1) / memory.dirty, '×');
}

async function desktopRun(display, relay, n) {
  const program = await startProgram(display, relay);
  try {
    if (wanted.has('start')) {
      record('start: panel first paint, program', program.panelPaint, 'ms');
      record('start: pet first paint, program', program.petPaint, 'ms');
    }
    await waitFor(() => relay.users.some((u) => u.socket), { what: 'connected to the test relay' });
    const settleUntil = program.started + options.settle * 1000;
    await sleep(Math.max(0, settleUntil - Date.now()));
    const memory = pss(program.pid);
    record('memory: PSS, program', memory.total, 'MB');
    record('memory: USS, program', memory.unique, 'MB');
    record('memory: private dirty, program', memory.dirty, 'MB');
    for (const [r, mb] of Object.entries(memory.byRole)) record(`memory: PSS, program ${r}`, mb, 'MB');
    if (wanted.has('cpu')) {
      const open = await idleCpu(program.pid, options.window);
      record('cpu: panel open, program', open.total, '%');
      for (const [r, pct] of Object.entries(open.byRole)) record(`cpu: panel open, program ${r}`, pct, '%');
      await closePanel(display);
      await sleep(2000);
      const pet = (await xWindows(display)).find((w) => w.title === '桌宠' && w.state === 'IsViewable');
      if (!pet) throw new Error('no pet window');
      const [closed, repaints] = await Promise.all([
        idleCpu(program.pid, options.window, { threads: Boolean(options.threads) }),
        petRepaints(display, pet.id, options.window),
      ]);
      for (const [thread, pct] of Object.entries(closed.byThread)) record(`cpu: panel closed, thread ${thread}`, pct, '%');
      record('cpu: panel closed, pet repaints per second', repaints.perSecond, '/s');
      record('cpu: panel closed, pet pixels per repaint', repaints.pixels, 'px');
      record('cpu: panel closed, program', closed.total, '%');
      for (const [r, pct] of Object.entries(closed.byRole)) record(`cpu: panel closed, program ${r}`, pct, '%');
    }
  } finally {
    await program.app.stop();
  }

  const bare = await startBare(display);
  try {
    if (wanted.has('start')) {
      record('start: panel first paint, bare', bare.panelPaint, 'ms');
      record('start: pet first paint, bare', bare.petPaint, 'ms');
      record('start: panel ratio (goal ≤ 1.3)', program.panelPaint / bare.panelPaint, '×');
      record('start: pet ratio (goal ≤ 1.5)', program.petPaint / bare.petPaint, '×');
    }
    await bareMemory(bare, 'bare', 'memory: PSS ratio (goal ≤ 1.15)', 'memory: USS ratio', 'memory: private dirty ratio');
    if (wanted.has('cpu')) record('cpu: bare', (await idleCpu(bare.pid, options.window)).total, '%');
  } finally {
    await bare.stop();
  }

  // The same floor with the pet view accelerated as the program's is: the
  // fair floor for the program's rendering mode.
  const accelerated = await startBare(display, ['--accelerated-pet']);
  try {
    await bareMemory(
      accelerated,
      'bare accelerated pet',
      'memory: PSS ratio, accelerated-pet bare (goal ≤ 1.15)',
      'memory: USS ratio, accelerated-pet bare',
      'memory: private dirty ratio, accelerated-pet bare',
    );
  } finally {
    await accelerated.stop();
  }
  console.error(`run ${n + 1} of ${options.runs} done`);
}

// Publish to render, as the relay makes the program publish: a paired state
// whose room holds `count` chat messages (more than a relay keeps for a pair
// is a relay out of step, and the program keeps only its newest) beside 100
// days and 200 letters, then one more letter arrives while all that is stored.
const BENCH_LETTERS = 200;

async function publishRuns(display, relay) {
  const program = await startProgram(display, relay);
  const user = (await waitFor(() => relay.users.find((u) => u.socket), { what: 'the program on the relay' })).id;
  try {
    for (let n = 0; n < options.runs; n++) {
      for (const count of [10, 1000, 10000]) {
        // Each measure starts from the same paired room with one message.
        await relayToRender(program.app, relay, user, benchState(user, 1));
        await relayToRender(program.app, relay, user, benchLetters(BENCH_LETTERS));
        const label = `${String(count).padStart(5)} chat messages`;
        const state = await relayToRender(program.app, relay, user, benchState(user, count));
        record(`publish: ${label} arrive, panel's page has the event`, state.event, 'ms');
        record(`publish: ${label} arrive, panel settled`, state.last, 'ms');
        const letter = await relayToRender(program.app, relay, user, { type: 'action.received', action: benchLetter() });
        record(`publish: ${label} stored, a letter arrives, panel settled (goal ≤ 50)`, letter.last, 'ms');
      }
    }
  } finally {
    await program.app.stop();
  }
}

async function listRuns(display, relay) {
  for (let n = 0; n < options.runs; n++) {
    const program = await startProgram(display, relay);
    try {
      const user = (await waitFor(() => relay.users.find((u) => u.socket), { what: 'the program on the relay' })).id;
      await longListRun(program, relay, user, record);
    } finally {
      await program.app.stop();
    }
  }
}

async function readsRuns(display, relay, arrivals) {
  const start = async () => {
    // The relay takes the new program for the user the last one was.
    await waitFor(() => !relay.users.some((u) => u.socket), { what: 'the last program off the relay' });
    const program = await startProgram(display, relay);
    const user = (await waitFor(() => relay.users.find((u) => u.socket), { what: 'the program on the relay' })).id;
    return { program, user };
  };
  for (let n = 0; n < options.runs; n++) await hostileReadsRun(start, relay, record, idleCpu, arrivals);
}

// One gesture's road between two paired copies, hop by hop: its own script,
// which prints its figures itself.
async function gestureRuns() {
  await new Promise((resolve, reject) => {
    const child = spawn('node', [path.join(root, 'tools/bench/gesture-road.mjs'), String(options.gestures)], {
      stdio: 'inherit',
      env: { ...process.env, LUMOTH_BUILD_DIR: buildDir },
    });
    child.once('exit', (code) => (code === 0 ? resolve() : reject(new Error(`gesture road ended with ${code}`))));
  });
}

async function transportRuns() {
  for (let i = 0; i < options.runs; i++) {
    const { stdout } = await run(path.join(buildDir, 'lumoth_relay_bench'), [], { maxBuffer: 1 << 20 });
    for (const m of stdout.matchAll(/^figure (\S+) (\S+) (\S+)$/gm)) record(`transport: ${m[1].replaceAll('_', ' ')}`, Number(m[2]), m[3]);
  }
}

writeBackFiles();
console.log(`bench: ${options.runs} runs, settle ${options.settle} s, window ${options.window} s, ${os.cpus().length} cores, load ${os.loadavg().map((x) => x.toFixed(1)).join(' ')}`);
/** Runs `part` with its own test relay (given `relayOptions`) and X display, and ends both. */
async function withRelayAndDisplay(part, relayOptions = {}) {
  const relay = await startTestRelay({ port: 0, ...relayOptions });
  const display = await startDisplay();
  try {
    await part(display, relay);
  } finally {
    await display.stop();
    await relay.close();
  }
}

if (wanted.has('cpu') || wanted.has('start')) {
  await withRelayAndDisplay(async (display, relay) => {
    for (let n = 0; n < options.runs; n++) await desktopRun(display, relay, n);
  });
}
if (wanted.has('publish')) await withRelayAndDisplay(publishRuns);
if (wanted.has('lists')) await withRelayAndDisplay(listRuns);
if (wanted.has('reads')) {
  const arrivals = relayArrivals();
  await withRelayAndDisplay((display, relay) => readsRuns(display, relay, arrivals), { trace: arrivals.trace });
}
if (wanted.has('gesture')) await gestureRuns();
if (wanted.has('transport')) await transportRuns();
if (wanted.has('writes')) {
  const display = await startDisplay();
  try {
    for (let n = 0; n < options.runs; n++) {
      await fileWriteRun(display, record);
      await queuedSavesRun(display, record);
    }
  } finally {
    await display.stop();
  }
}

// Threads that never used a tick in any window say nothing.
const idleThread = (name) => name.startsWith('cpu: panel closed, thread ') && figures.get(name).values.every((v) => v === 0);
for (const name of [...figures.keys()].sort()) if (!idleThread(name)) line(name);
console.log(`load after: ${os.loadavg().map((x) => x.toFixed(1)).join(' ')}`);
process.exit(0);
