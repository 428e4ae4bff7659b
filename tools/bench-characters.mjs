#!/usr/bin/env node
// The web process's memory while sprite-sheet characters are on the screen,
// which the idle benchmark (no partner, the default cloud figure) never shows:
// paired with a partner who wears the cool cat, so the pet and the panel's
// partner card draw its sheet, and with a shared house cat adopted and its
// room tab open, so the panel draws that sheet too. Prints the private dirty
// memory of each process after the settle time; with --shots DIR it also
// captures the pet and the panel windows there (idle, then during a hug and
// a feed) for comparing what the user sees between two builds.
//
//   node tools/bench-characters.mjs [--runs 3] [--settle 30] [--shots DIR] [--still 1]
//
// --still 1 asks GTK for no animations, so the pages honour reduced motion:
// every sprite rests on its first frame and captures are repeatable.
import { execFile } from 'node:child_process';
import { randomUUID } from 'node:crypto';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { promisify } from 'node:util';
import { descendants, processRole, startApp, startDisplay, waitFor, waitForPage, writeBackFiles, xWindows } from '../tests/e2e/harness.mjs';
import { AUTH, Client } from '../tests/e2e/relay-client.mjs';
import { startTestRelay } from './test-relay.mjs';

const run = promisify(execFile);
const options = { runs: 3, settle: 30, shots: '', still: 0 };
for (let i = 2; i < process.argv.length; i += 2) {
  const key = process.argv[i].replace(/^--/, '');
  if (!(key in options)) throw new Error(`unknown option ${process.argv[i]}`);
  options[key] = typeof options[key] === 'number' ? Number(process.argv[i + 1]) : process.argv[i + 1];
}
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const PROFILE = 'qa-a';

function homeWithSettings(server) {
  const home = fs.mkdtempSync(path.join(os.tmpdir(), 'lumoth-characters-'));
  const folder = path.join(home, 'config', 'app.lumoth.desktop', PROFILE);
  fs.mkdirSync(folder, { recursive: true });
  fs.writeFileSync(path.join(folder, 'settings.json'), JSON.stringify({ server, hidden: false, opacity: 1, interactive: true }));
  if (options.still) {
    fs.mkdirSync(path.join(home, 'config', 'gtk-3.0'), { recursive: true });
    fs.writeFileSync(path.join(home, 'config', 'gtk-3.0', 'settings.ini'), '[Settings]\ngtk-enable-animations=false\n');
  }
  return home;
}

/** Private dirty kB of one process. */
function dirtyKb(pid) {
  let kb = 0;
  for (const m of fs.readFileSync(`/proc/${pid}/smaps_rollup`, 'utf8').matchAll(/^(?:Private_Dirty|Swap):\s+(\d+) kB/gm)) kb += Number(m[1]);
  return kb;
}

function byRole(mainPid) {
  const roles = {};
  for (const pid of descendants(mainPid)) {
    try {
      roles[processRole(pid, mainPid)] = dirtyKb(pid);
    } catch {
      // The process ended between the listing and the read.
    }
  }
  return roles;
}

const relayCommand = (door, command) =>
  door.eval('panel', `await window.__LUMOTH_INTERNALS__.invoke("relay", { command: ${JSON.stringify(command)} }); return true;`);

async function windowId(display, title) {
  return waitFor(async () => (await xWindows(display)).find((w) => w.title === title && w.state === 'IsViewable')?.id, { what: `the window ${title}` });
}

async function shoot(app, display, name) {
  for (const label of ['pet', 'panel']) {
    await app.door.eval(label, 'await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))); return true;');
  }
  await sleep(300);
  for (const [label, title] of [['pet', '桌宠'], ['panel', 'Lumoth']]) {
    await run('import', ['-display', display.name, '-window', await windowId(display, title), `png32:${path.join(options.shots, `${name}-${label}.png`)}`]);
  }
}

async function once(display, index) {
  // A relay of its own each run: the pair and the pet of the run before are gone.
  const relay = await startTestRelay({ port: 0 });
  const app = await startApp({ display, args: ['--profile', PROFILE], home: homeWithSettings(relay.url), env: { WEBKIT_DISABLE_COMPOSITING_MODE: undefined } });
  let partner;
  try {
    for (const label of ['manager', 'panel', 'pet']) await waitForPage(app.door, label);
    await waitFor(() => relay.users.some((u) => u.socket), { what: 'the program on the relay', timeout: 20000 });
    // The partner's copy, played by a script on the relay.
    partner = await Client.open(relay, { ...AUTH, platform: 'linux-x86_64' });
    await partner.next('result', (m) => m.rid === 'auth' && m.ok);
    await partner.request({ op: 'pair.create' });
    const { code } = await partner.next('pair.code');
    await relayCommand(app.door, { op: 'pair.request', code });
    const { request } = await partner.next('pair.pending', (m) => m.request.role === 'owner');
    await partner.request({ op: 'pair.confirm', requestId: request.id });
    await partner.request({ op: 'profile.set', profile: { avatar: 'cool-cat', nickname: '小猫', color: 'sage', mood: 'normal', activity: 'free' }, duration: 60 });
    await waitFor(() => app.door.eval('panel', 'return !!document.querySelector("#room .room-tabs")'), { what: 'the room' });
    await partner.request({ op: 'pet.adopt', kind: 'cat', name: '团团' });
    await waitFor(async () => (await app.door.eval('panel', 'return await window.__LUMOTH_INTERNALS__.invoke("get_snapshot", {})'))?.room?.pet, {
      what: 'the proposed pet',
    });
    await relayCommand(app.door, { op: 'pet.respond', accept: true });
    await waitFor(
      () =>
        app.door.eval(
          'panel',
          `const tab = [...document.querySelectorAll('#room .room-tabs button')].find((b) => b.textContent.trim() === '宠物');
           if (!tab) return false;
           if (!tab.classList.contains('selected')) tab.click();
           const home = document.querySelector('#room .pet-home .animal-sprite');
           home?.scrollIntoView({ block: 'center' });
           return !!home && !!document.querySelector('.cool-cat');`,
        ),
      { what: 'the shared pet and the cool cat in the panel' },
    );
    await waitFor(() => app.door.eval('pet', 'return !!document.querySelector(".cool-cat .cat-sprite")'), { what: 'the cool cat on the pet' });
    await sleep(options.settle * 1000);
    const roles = byRole(app.proc.pid);
    const images = {};
    for (const label of ['panel', 'pet']) {
      images[label] = await app.door.eval(label, `return [...document.querySelectorAll('image, img')].map((e) => e.getAttribute('href') ?? e.getAttribute('src'))`);
    }
    if (options.shots && index === 0) {
      fs.mkdirSync(options.shots, { recursive: true });
      await shoot(app, display, 'idle');
      await partner.request({ op: 'action.send', id: randomUUID(), kind: 'hug' });
      await waitFor(() => app.door.eval('pet', 'return !!document.querySelector(".theatre-hug.phase-1")'), { what: 'the hug' });
      await shoot(app, display, 'hug');
      // A care plays on the sprite's clock, which stands still without animations.
      if (!options.still) {
        await partner.request({ op: 'pet.care', kind: 'feed' });
        await waitFor(() => app.door.eval('panel', 'return document.querySelector("#room .pet-home .animal-sprite")?.dataset.pose === "feed"'), {
          what: 'the feed',
        });
        await shoot(app, display, 'feed');
      }
    }
    return { roles, images };
  } finally {
    partner?.close();
    await app.stop();
    await relay.close();
  }
}

writeBackFiles();
const display = await startDisplay();
try {
  const results = [];
  for (let i = 0; i < options.runs; i++) {
    const r = await once(display, i);
    results.push(r);
    console.log(`run ${i + 1}: ${Object.entries(r.roles).map(([role, kb]) => `${role} ${(kb / 1024).toFixed(1)} MB`).join(', ')}`);
    if (i === 0) console.log(`images: ${JSON.stringify(r.images)}`);
  }
  for (const role of Object.keys(results[0].roles)) {
    const values = results.map((r) => (r.roles[role] ?? 0) / 1024).sort((a, b) => a - b);
    const median = values[Math.floor(values.length / 2)];
    console.log(`${role.padEnd(10)} private dirty median ${median.toFixed(1)} MB, range ${values[0].toFixed(1)}–${values.at(-1).toFixed(1)} MB`);
  }
} finally {
  await display.stop();
}
process.exit(0);
