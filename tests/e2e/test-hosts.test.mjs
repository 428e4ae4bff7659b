// The programs' environment keeps the default relay's name on loopback, also when
// a process's first lookups come from several threads at once, as GLib's resolver
// makes them in WebKit's network process.
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import os from 'node:os';
import { describe, it } from 'node:test';
import { promisify } from 'node:util';
import { programEnv } from './harness.mjs';

const run = promisify(execFile);

// Eight threads make the process's first lookups together, IPv4 and IPv6 alternating.
const lookups = `
import socket, threading
found = [None] * 8
def look(i):
    family = socket.AF_INET6 if i % 2 else socket.AF_INET
    try:
        found[i] = socket.getaddrinfo('relay.lumoth.app', 443, family, socket.SOCK_STREAM, 0, socket.AI_ADDRCONFIG)[0][4][0]
    except OSError as error:
        found[i] = type(error).__name__
threads = [threading.Thread(target=look, args=(i,)) for i in range(8)]
for t in threads: t.start()
for t in threads: t.join()
print(' '.join(found))
`;

describe('the test hosts file', () => {
  it('answers first lookups made from several threads at once with loopback', async () => {
    const env = programEnv({ display: { name: ':0' }, home: os.tmpdir(), port: 0 });
    const answers = [];
    // Without the warm-up about one start in six misses the file and asks real DNS.
    for (let i = 0; i < 24; i++) {
      const { stdout } = await run('python3', ['-c', lookups], { env });
      answers.push(stdout.trim());
    }
    const expected = '127.0.0.1 ::1 127.0.0.1 ::1 127.0.0.1 ::1 127.0.0.1 ::1';
    assert.deepEqual(answers.filter((answer) => answer !== expected), []);
  });
});
