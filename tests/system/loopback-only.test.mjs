// The loopback watch that the page, end-to-end and system tests run under:
// it passes loopback traffic and fails a run that tries anything else. The
// attempts run in a network namespace of their own with only loopback (when
// the tests may make one), so that nothing leaves the machine.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { describe, it } from 'node:test';

const root = path.resolve(path.dirname(new URL(import.meta.url).pathname), '../..');
const watch = path.join(root, 'tools/loopback-only.sh');
// A namespace of its own, with loopback up.
const isolation = ['unshare', '-n', 'sh', '-c', 'ip link set lo up && exec "$@"', 'sh'];
const isolated = spawnSync(isolation[0], [...isolation.slice(1), 'true']).status === 0;

const udp = (family, send) =>
  `const s = require('dgram').createSocket('${family}'); s.on('error', () => {}); ${send}; ` +
  'setTimeout(() => process.exit(0), 300);';
const tcp = (host, port) => `require('net').connect(${port}, '${host}').on('error', () => {}); setTimeout(() => process.exit(0), 300);`;

function watched(script) {
  const command = [process.execPath, '-e', script];
  return spawnSync(watch, isolated ? [...isolation, ...command] : command, { encoding: 'utf8' });
}

describe('the loopback watch', () => {
  const rows = [
    { name: 'a TCP connect to 127.0.0.1', script: tcp('127.0.0.1', 1), passes: true },
    { name: 'a datagram to ::1', script: udp('udp6', "s.send('x', 9, '::1')"), passes: true },
    { name: 'a datagram to 127.0.0.2 on a connected socket', script: udp('udp4', "s.connect(9, '127.0.0.2', () => s.send('x'))"), passes: true },
    { name: 'a UDP connect outside that sends nothing', script: udp('udp6', "s.connect(443, '2001:4860:4860::8888')"), passes: true },
    { name: 'a TCP connect to 192.0.2.1', script: tcp('192.0.2.1', 9), passes: false },
    { name: 'a datagram to 192.0.2.1', script: udp('udp4', "s.send('x', 9, '192.0.2.1')"), passes: false },
    { name: 'a datagram to 2001:db8::1', script: udp('udp6', "s.send('x', 9, '2001:db8::1')"), passes: false },
    { name: 'a name look-up', script: "require('dns').lookup('example.invalid', () => {}); setTimeout(() => process.exit(0), 300);", passes: false },
    { name: 'a name server on loopback', script: udp('udp4', "s.send('x', 53, '127.0.0.53')"), passes: false },
    {
      name: 'a child process reaching out',
      script: `require('child_process').spawnSync(process.execPath, ['-e', ${JSON.stringify(tcp('192.0.2.1', 9))}])`,
      passes: false,
    },
  ];
  for (const row of rows) {
    it(`${row.passes ? 'passes' : 'fails'} ${row.name}`, () => {
      const run = watched(row.script);
      assert.equal(run.status === 0, row.passes, `${row.name}: status ${run.status}\n${run.stderr}`);
      if (!row.passes) assert.match(run.stderr, /beyond loopback/);
    });
  }

  it("keeps the command's own exit status", () => {
    assert.equal(watched('process.exit(3)').status, 3);
  });

  // strace can give up on its own and let go of every process; the command
  // then goes on unwatched. Here the command ends its tracer itself.
  const endTracer =
    "const fs = require('fs'); const tracer = Number(/TracerPid:\\s+(\\d+)/.exec(fs.readFileSync('/proc/self/status', 'utf8'))[1]); " +
    'if (tracer) process.kill(tracer, "SIGKILL"); setTimeout(() => {}, 300);';

  it('runs the command again, watched, when the watch ended before it did', () => {
    const marker = path.join(fs.mkdtempSync(path.join(os.tmpdir(), 'loopback-only-')), 'first');
    const run = watched(`if (!require('fs').existsSync(${JSON.stringify(marker)})) { require('fs').writeFileSync(${JSON.stringify(marker)}, ''); ${endTracer} }`);
    assert.equal(run.status, 0, run.stderr);
    assert.match(run.stderr, /running it again/);
  });

  it('fails when the watch ends before the command twice', () => {
    const run = watched(endTracer);
    assert.equal(run.status, 1, run.stderr);
    assert.match(run.stderr, /again$/m);
  });
});
