// Stand-ins for the update platform in tests: every operation waits until the test settles it.
import type { DownloadEvent, UpdateHandle, UpdatePlatform } from './platform';

export interface Deferred<T> {
  promise: Promise<T>;
  resolve(value: T): void;
  reject(reason: unknown): void;
}

export function deferred<T>(): Deferred<T> {
  let resolve!: (value: T) => void;
  let reject!: (reason: unknown) => void;
  const promise = new Promise<T>((res, rej) => {
    resolve = res;
    reject = rej;
  });
  return { promise, resolve, reject };
}

export interface FakeHandle extends UpdateHandle {
  downloads: Array<{ onEvent: (event: DownloadEvent) => void; done: Deferred<void> }>;
  installs: Array<Deferred<void>>;
  closed: number;
  closeFails: boolean;
}

export function fakeHandle(version = '0.9.0', notes: string | null = '修复若干问题'): FakeHandle {
  const handle: FakeHandle = {
    version,
    notes,
    rawJson: {},
    downloads: [],
    installs: [],
    closed: 0,
    closeFails: false,
    download(onEvent) {
      const done = deferred<void>();
      handle.downloads.push({ onEvent, done });
      return done.promise;
    },
    install() {
      const done = deferred<void>();
      handle.installs.push(done);
      return done.promise;
    },
    async close() {
      handle.closed += 1;
      if (handle.closeFails) throw new Error('close failed');
    },
  };
  return handle;
}

export interface FakePlatform extends UpdatePlatform {
  checks: Array<Deferred<UpdateHandle | null | 'no-channel'>>;
  restarts: number;
  restartFails: boolean;
}

export function fakePlatform(): FakePlatform {
  const platform: FakePlatform = {
    checks: [],
    restarts: 0,
    restartFails: false,
    check() {
      const answer = deferred<UpdateHandle | null | 'no-channel'>();
      platform.checks.push(answer);
      return answer.promise;
    },
    async restart() {
      platform.restarts += 1;
      if (platform.restartFails) throw new Error('restart failed');
    },
  };
  return platform;
}

/** Lets pending promise callbacks run. */
export async function flush(): Promise<void> {
  for (let i = 0; i < 10; i += 1) await Promise.resolve();
}

/** A local storage stand-in; `broken` makes every access throw. */
export function memoryStorage(initial: Record<string, string> = {}, broken = false) {
  const items = new Map(Object.entries(initial));
  const writes: Array<[string, string]> = [];
  const storage = {
    getItem(key: string) {
      if (broken) throw new Error('SecurityError');
      return items.get(key) ?? null;
    },
    setItem(key: string, value: string) {
      if (broken) throw new Error('QuotaExceededError');
      writes.push([key, value]);
      items.set(key, value);
    },
  };
  return { storage, items, writes };
}
