// The main loop while the program writes its files on a slow disk: every
// fsync waits 200 ms (build/liblumoth_slow_fsync.so, preloaded). The panel
// saves settings and the manager records diagnostics one after another
// while a second connection to the test door asks the main loop for a
// trivial answer over and over; the longest of those round trips is the
// longest the main loop stood still. The same pings for as long again with
// no writes give the floor that the machine's load sets. The answers of the
// saves and records come only once their file is on disk, so they take the
// disk's time. Then, on the same disk, the time from SIGTERM to the end of
// the process with N settings saves queued at once (a dragged opacity
// slider), and how many writes of settings.json those saves took.
import fs from 'node:fs';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';
import readline from 'node:readline';
import { fileWrites, queueOpacitySaves, slowDiskEnv, startApp, waitForPage } from '../../tests/e2e/harness.mjs';

const WRITES = 10;
const QUEUED_SAVES = [5, 20, 60];

/** Round trips to the main loop through the test door, back to back, until stopped. */
function mainLoopPings(port) {
  const socket = net.connect(port, '127.0.0.1');
  const times = [];
  let stopping = false;
  let sentAt = 0;
  const ended = new Promise((resolve) => {
    const send = () => {
      if (stopping) {
        socket.destroy();
        resolve(times);
        return;
      }
      sentAt = performance.now();
      socket.write('{"op":"links"}\n');
    };
    readline.createInterface({ input: socket }).on('line', () => {
      times.push(performance.now() - sentAt);
      send();
    });
    socket.once('connect', send);
  });
  let from = 0;
  return {
    /** The round trips since the last call. */
    lap() {
      const lap = times.slice(from);
      from = times.length;
      return lap;
    },
    stop() {
      stopping = true;
      return ended;
    },
  };
}

/** Calls `command` WRITES times in the page of `label`, one after another; the time each answer took (ms). */
function answerTimes(app, label, command, args) {
  return app.door.eval(
    label,
    `const times = [];
     for (let i = 0; i < ${WRITES}; i++) {
       const started = performance.now();
       await window.__LUMOTH_INTERNALS__.invoke(${JSON.stringify(command)}, ${args});
       times.push(performance.now() - started);
     }
     return times;`,
  );
}

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
// Not Math.max(...xs): a few seconds of idle round trips are more arguments than the stack holds.
const longest = (xs) => xs.reduce((a, b) => Math.max(a, b), -Infinity);

/** One run: records the figures under "writes: …". */
export async function fileWriteRun(display, record) {
  const app = await startApp({ display, env: slowDiskEnv() });
  try {
    for (const label of ['manager', 'panel']) await waitForPage(app.door, label);
    const pings = mainLoopPings(app.door.socket.remotePort);
    const started = performance.now();
    const saves = await answerTimes(app, 'panel', 'interaction', '{ enabled: i % 2 === 1 }');
    const duringSaves = pings.lap();
    const records = await answerTimes(app, 'manager', 'diagnostic_record', '{ code: "NETWORK_ERROR" }');
    const writing = performance.now() - started;
    await pings.stop();
    const duringRecords = pings.lap();
    const idlePings = mainLoopPings(app.door.socket.remotePort);
    await new Promise((resolve) => setTimeout(resolve, writing));
    const idle = await idlePings.stop();
    record('writes: longest stall, settings saves', longest(duringSaves), 'ms');
    record('writes: longest stall, diagnostics records', longest(duringRecords), 'ms');
    record('writes: longest stall, no writes', longest(idle), 'ms');
    record('writes: median main-loop round trip', median([...duringSaves, ...duringRecords]), 'ms');
    record('writes: settings save answered after', median(saves), 'ms');
    record('writes: diagnostics record answered after', median(records), 'ms');
  } finally {
    await app.stop();
  }
}

/** Records, for each N of QUEUED_SAVES, the time from SIGTERM to exit with N saves queued and the writes they took. */
export async function queuedSavesRun(display, record) {
  for (const saves of QUEUED_SAVES) {
    const fsyncLog = path.join(fs.mkdtempSync(path.join(os.tmpdir(), 'lumoth-bench-fsyncs-')), 'fsyncs');
    const app = await startApp({ display, env: slowDiskEnv({ fsyncLog }) });
    let started;
    try {
      await waitForPage(app.door, 'panel');
      await queueOpacitySaves(app.door, Array.from({ length: saves }, (_, i) => (31 + i) / 100));
      started = performance.now();
    } finally {
      await app.stop('SIGTERM');
    }
    const n = String(saves).padStart(2);
    record(`writes: SIGTERM to exit, ${n} queued saves`, (performance.now() - started) / 1000, 's');
    record(`writes: settings.json writes for ${n} saves`, fileWrites(fsyncLog, 'settings.json'), '');
  }
}
