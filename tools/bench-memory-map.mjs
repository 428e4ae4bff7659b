#!/usr/bin/env node
// Where the program's own memory lives, next to the bare WebKitGTK program
// with its pet view accelerated (the floor tools/bench.mjs compares with):
// the private dirty memory of each process by mapping (the malloc heap,
// anonymous mappings, the relocated parts of each library, shared memory),
// after the same settle time. Dirty private pages are the process's own:
// unlike PSS and USS they do not move with other programs on the machine.
//
//   node tools/bench-memory-map.mjs [--settle 30] [--rows 12]
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { buildDir, descendants, processRole, startApp, startDisplay, waitFor, waitForPage, writeBackFiles } from '../tests/e2e/harness.mjs';
import { startTestRelay } from './test-relay.mjs';

const options = { settle: 30, rows: 12 };
for (let i = 2; i < process.argv.length; i += 2) {
  const key = process.argv[i].replace(/^--/, '');
  if (!(key in options)) throw new Error(`unknown option ${process.argv[i]}`);
  options[key] = Number(process.argv[i + 1]);
}
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

/** The group a mapping counts under: its library, its kind, or anonymous. */
function group(name) {
  if (!name) return 'anonymous';
  if (name.startsWith('[') || name.startsWith('/dev/')) return name;
  if (name.startsWith('/memfd:')) return 'shared memory';
  if (name.includes('.so')) return path.basename(name).replace(/\.so.*/, '');
  return path.basename(name);
}

/** Private dirty kB of one process by group, and in total. */
function dirtyByGroup(pid) {
  const groups = new Map();
  let current = null;
  for (const line of fs.readFileSync(`/proc/${pid}/smaps`, 'utf8').split('\n')) {
    const mapping = /^[0-9a-f]+-[0-9a-f]+ \S+ \S+ \S+ \S+\s*(.*)$/.exec(line);
    if (mapping) {
      current = group(mapping[1].trim());
      continue;
    }
    const dirty = /^(?:Private_Dirty|Swap):\s+(\d+) kB/.exec(line);
    if (dirty && current) groups.set(current, (groups.get(current) ?? 0) + Number(dirty[1]));
  }
  return groups;
}

/** Role -> (group -> kB) over the process and its WebKit processes. */
function snapshot(mainPid) {
  const roles = new Map();
  for (const pid of descendants(mainPid)) {
    try {
      roles.set(processRole(pid, mainPid), dirtyByGroup(pid));
    } catch {
      // The process ended between the listing and the read.
    }
  }
  return roles;
}

const mb = (kb) => (kb / 1024).toFixed(1).padStart(6);
const sum = (groups) => [...groups.values()].reduce((a, b) => a + b, 0);

function print(program, floor) {
  let programTotal = 0;
  let floorTotal = 0;
  for (const r of ['main', 'network', 'web']) {
    const mine = program.get(r) ?? new Map();
    const bare = floor.get(r) ?? new Map();
    programTotal += sum(mine);
    floorTotal += sum(bare);
    console.log(`${r.padEnd(34)} program ${mb(sum(mine))} MB  bare ${mb(sum(bare))} MB  extra ${mb(sum(mine) - sum(bare))} MB`);
    const names = [...new Set([...mine.keys(), ...bare.keys()])];
    names.sort((a, b) => (mine.get(b) ?? 0) - (mine.get(a) ?? 0));
    for (const name of names.slice(0, options.rows)) {
      const [m, b] = [mine.get(name) ?? 0, bare.get(name) ?? 0];
      console.log(`  ${name.slice(0, 32).padEnd(32)} program ${mb(m)} MB  bare ${mb(b)} MB  extra ${mb(m - b)} MB`);
    }
  }
  console.log(`${'total'.padEnd(34)} program ${mb(programTotal)} MB  bare ${mb(floorTotal)} MB  ratio ${(programTotal / floorTotal).toFixed(2)} ×`);
}

writeBackFiles();
const relay = await startTestRelay({ port: 0 });
const display = await startDisplay();
try {
  const home = fs.mkdtempSync(path.join(os.tmpdir(), 'lumoth-bench-'));
  const folder = path.join(home, 'config', 'app.lumoth.desktop', 'default');
  fs.mkdirSync(folder, { recursive: true });
  fs.writeFileSync(path.join(folder, 'settings.json'), JSON.stringify({ server: relay.url, hidden: false, opacity: 1, interactive: true }));
  let started = Date.now();
  // As users run it: compositing left on (the end-to-end harness turns it off).
  const app = await startApp({ display, home, env: { WEBKIT_DISABLE_COMPOSITING_MODE: undefined } });
  let program;
  try {
    for (const label of ['manager', 'panel', 'pet']) await waitForPage(app.door, label);
    await waitFor(() => relay.users.some((u) => u.socket), { what: 'connected to the test relay' });
    await sleep(Math.max(0, started + options.settle * 1000 - Date.now()));
    program = snapshot(app.proc.pid);
  } finally {
    await app.stop();
  }
  started = Date.now();
  const bare = spawn(path.join(buildDir, 'lumoth_bare_webview'), ['--accelerated-pet'], {
    env: { ...process.env, DISPLAY: display.name },
    stdio: 'ignore',
  });
  await sleep(options.settle * 1000);
  const floor = snapshot(bare.pid);
  const exited = new Promise((r) => bare.once('exit', r));
  bare.kill('SIGTERM');
  await exited;
  console.log(`private dirty memory after ${options.settle} s, program and bare program with its pet view accelerated`);
  print(program, floor);
} finally {
  await display.stop();
  await relay.close();
}
process.exit(0);
